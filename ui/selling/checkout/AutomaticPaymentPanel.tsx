// A sale charged on the driven terminal: the charge panel runs the terminal, and an approval
// confirms the sale with its voucher.
import { formatMoney } from '../../core/money';
import { Dialog } from '../Dialog';
import { TerminalChargePanel } from '../terminals/TerminalChargePanel';
import type { CardTerminalProvider, ChargeEnding, TerminalVoucher } from '../terminals/types';
import type { WaitingAction } from './PaymentWaitingPanel';
import type { Sale } from './types';
import { automaticSubtitle, itemCountText, RETRY_APPROVED, rejectLabel, saleCharge } from './waiting';

export interface AutomaticPaymentPanelProps {
  sale: Sale;
  provider: CardTerminalProvider;
  attemptKey: string;
  running: WaitingAction;
  error: string | null;
  /** An approval whose registration failed: retried with the same voucher. */
  approvedVoucher: TerminalVoucher | null | undefined;
  /** The terminal panel was closed by the seller and the sale's rejection is still to be recorded. */
  terminalClosed: boolean;
  onApprovalKnown: (voucher: TerminalVoucher) => void;
  onApproved: (voucher: TerminalVoucher | null) => void;
  onFailed: (how: ChargeEnding) => void;
  onLeavePending: () => void;
  onRetryConfirm: () => void;
  onRetryReject: () => void;
}

export function AutomaticPaymentPanel({
  sale,
  provider,
  attemptKey,
  running,
  error,
  approvedVoucher,
  terminalClosed,
  onApprovalKnown,
  onApproved,
  onFailed,
  onLeavePending,
  onRetryConfirm,
  onRetryReject,
}: AutomaticPaymentPanelProps) {
  const charge = saleCharge(sale);
  const retryingApproval = approvedVoucher !== undefined && running === null && error !== null;
  return (
    // The terminal may hold the charge: the panel closes only through its own choices.
    <Dialog title="Esperando confirmación del pago" onClose={() => undefined} className="checkout-waiting">
      <p className="checkout-hint">{automaticSubtitle(provider.id)}</p>
      <div className="checkout-waiting__summary">
        <strong>Venta #{sale.sale_number}</strong>
        <span className="checkout-waiting__amount">{formatMoney(charge.amountToCharge)}</span>
        <span>{itemCountText(sale)} · Tarjeta</span>
        {charge.split && <span>Solo la parte en tarjeta · total de la venta {formatMoney(sale.total)}</span>}
      </div>
      {!terminalClosed && (
        <TerminalChargePanel
          key={sale.id}
          provider={provider}
          amountClp={charge.amountToCharge}
          ticketNumber={String(sale.sale_number)}
          branchId={sale.branch_id ?? null}
          attemptKey={attemptKey}
          onApprovalKnown={onApprovalKnown}
          onApproved={onApproved}
          onFailed={onFailed}
          onLeavePending={onLeavePending}
          registering={running === 'confirm'}
        />
      )}
      {error && (
        <p className="checkout-error" role="alert">
          {error}
        </p>
      )}
      {retryingApproval && (
        <div className="checkout-actions">
          <button type="button" className="checkout-primary" onClick={onRetryConfirm}>
            {RETRY_APPROVED}
          </button>
        </div>
      )}
      {terminalClosed && (
        <div className="checkout-actions">
          <button type="button" disabled={running !== null} onClick={onRetryReject}>
            {running === 'reject' ? 'Procesando…' : rejectLabel(charge)}
          </button>
        </div>
      )}
    </Dialog>
  );
}
