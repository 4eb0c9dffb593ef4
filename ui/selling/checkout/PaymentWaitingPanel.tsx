// A created sale waiting for its payment: the seller confirms it once the money is in, or rejects it.
import { formatMoney } from '../../core/money';
import { Dialog } from '../Dialog';
import type { Sale } from './types';
import {
  confirmLabel,
  itemCountText,
  manualSubtitle,
  manualTitle,
  methodSummary,
  rejectLabel,
  saleCharge,
} from './waiting';

export type WaitingAction = 'confirm' | 'reject' | null;

export interface PaymentWaitingPanelProps {
  sale: Sale;
  /** The request running, if any; both buttons wait for it. */
  running: WaitingAction;
  error: string | null;
  onConfirm: () => void;
  onReject: () => void;
}

/** The manual mode: the money is taken outside Quelmora (drawer, stand-alone terminal, bank). */
export function PaymentWaitingPanel({ sale, running, error, onConfirm, onReject }: PaymentWaitingPanelProps) {
  const charge = saleCharge(sale);
  const busy = running !== null;
  return (
    // The sale exists already: the panel closes only by confirming or rejecting it.
    <Dialog title={manualTitle(charge)} onClose={() => undefined} className="checkout-waiting">
      <p className="checkout-hint">{manualSubtitle(sale, charge)}</p>
      <div className="checkout-waiting__summary">
        <strong>Venta #{sale.sale_number}</strong>
        <span className="checkout-waiting__amount">{formatMoney(sale.total)}</span>
        <span>
          {itemCountText(sale)} · {methodSummary(charge)}
        </span>
      </div>
      <p className="checkout-important">
        <strong>Importante:</strong> la boleta SII todavía no se emitió. Se emite cuando confirmes el pago. Si rechazas,
        no queda registro de boleta y puedes rehacer la venta con otro método.
      </p>
      {error && (
        <p className="checkout-error" role="alert">
          {error}
        </p>
      )}
      <div className="checkout-actions">
        <button type="button" disabled={busy} onClick={onReject}>
          {running === 'reject' ? 'Procesando…' : rejectLabel(charge)}
        </button>
        <button type="button" className="checkout-primary" disabled={busy} onClick={onConfirm}>
          {running === 'confirm' ? 'Procesando…' : `${confirmLabel(charge)} ${formatMoney(sale.total)}`}
        </button>
      </div>
    </Dialog>
  );
}
