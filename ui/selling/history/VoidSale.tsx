// Cancelling a whole sale: the question that fits the sale's cash, the void itself with a key kept
// across retries of the same decision, and the owner's authorisation when the service asks for it.
import { useRef, useState } from 'react';
import { getAuthErrorReason } from '../../core/api';
import { OwnerAuthorizationDialog } from '../../core/authorization';
import { IdempotencyKeeper } from '../../core/idempotency';
import { formatMoney } from '../../core/money';
import { errorMessage } from '../../core/session';
import { Dialog } from '../Dialog';
import { type CancelSaleAnswer, cancelSale, getCurrentCashSession, type SaleDetail } from './api';
import { cashPaid, voidQuestion } from './voidPlan';

export const VOID_FAILED = 'No se pudo cancelar la venta.';

type Step =
  | { kind: 'closed' }
  | { kind: 'asking' }
  | { kind: 'ask-refund' }
  | { kind: 'confirm' }
  | { kind: 'authorize'; refund: boolean };

export interface VoidSale {
  /** Opens the question for this sale. */
  start: () => void;
  busy: boolean;
  /** The dialogs, while one is open; the screen places them. */
  dialogs: React.ReactNode;
}

export function useVoidSale(
  sale: SaleDetail,
  manualCreditNotes: boolean,
  onVoided: (answer: CancelSaleAnswer) => void,
  onFailed: (message: string) => void,
): VoidSale {
  const [step, setStep] = useState<Step>({ kind: 'closed' });
  const [busy, setBusy] = useState(false);
  // One key per sale and decision: a retry after a lost answer is the same void for the service.
  const keeper = useRef(new IdempotencyKeeper());
  const keeperSale = useRef(sale.id);
  const approved = useRef<CancelSaleAnswer | null>(null);
  if (keeperSale.current !== sale.id) {
    keeperSale.current = sale.id;
    keeper.current = new IdempotencyKeeper();
  }

  const send = (refund: boolean, authorization: { authorization_pin?: string; authorization_token?: string } = {}) =>
    cancelSale(sale.id, { ...keeper.current.withKey({ refund }), ...authorization });

  const finished = (answer: CancelSaleAnswer) => {
    keeper.current.settle();
    setStep({ kind: 'closed' });
    onVoided(answer);
  };

  const run = async (refund: boolean) => {
    // The decision is taken: the dialog closes before the request goes out.
    setStep({ kind: 'closed' });
    setBusy(true);
    try {
      finished(await send(refund));
    } catch (error) {
      const reason = getAuthErrorReason(error);
      if (reason === 'owner_authorization_required' || reason === 'owner_pin_not_configured') {
        setStep({ kind: 'authorize', refund });
      } else {
        onFailed(errorMessage(error, VOID_FAILED));
      }
    } finally {
      setBusy(false);
    }
  };

  const start = async () => {
    if (cashPaid(sale) <= 0) {
      setStep({ kind: 'confirm' });
      return;
    }
    setStep({ kind: 'asking' });
    let openedAt: string | null = null;
    try {
      const session = sale.branch_id ? await getCurrentCashSession(sale.branch_id) : null;
      openedAt = typeof session?.opened_at === 'string' ? session.opened_at : null;
    } catch {
      openedAt = null;
    }
    setStep({ kind: voidQuestion(sale, openedAt) });
  };

  let dialogs: React.ReactNode = null;
  const close = () => setStep({ kind: 'closed' });
  if (step.kind === 'ask-refund') {
    dialogs = (
      <Dialog title={`Cancelar venta completa #${sale.sale_number}`} onClose={close}>
        <p>
          Esta venta es de un turno de caja anterior y se pagó {formatMoney(cashPaid(sale))} en efectivo. El stock
          vuelve a su sucursal{manualCreditNotes ? '' : ' y, si tenía boleta DTE, se emite nota de crédito'}.
          ¿Devolviste el dinero al cliente?
        </p>
        {manualCreditNotes && (
          <p>
            Si tenía boleta DTE, la nota de crédito se emite a mano en el portal del SII (queda en Pendientes de NC).
          </p>
        )}
        <div className="history-choices">
          <button type="button" className="history-choice" onClick={() => void run(true)}>
            <strong>Sí, devolví el dinero</strong>
            <span>
              Registra la salida de efectivo en la caja de hoy e imprime el comprobante. Necesita caja abierta.
            </span>
          </button>
          <button type="button" className="history-choice" onClick={() => void run(false)}>
            <strong>No, sin devolución de efectivo</strong>
            <span>Solo cancela la venta (por ejemplo si das nota de crédito o cambio por otro producto).</span>
          </button>
        </div>
        <div className="sales-dialog__actions">
          <button type="button" onClick={close}>
            Volver
          </button>
        </div>
      </Dialog>
    );
  } else if (step.kind === 'confirm') {
    dialogs = (
      <Dialog title="Cancelar venta completa" onClose={close}>
        <p>
          Vas a cancelar <strong>toda</strong> la venta #{sale.sale_number} por {formatMoney(sale.total)}. Los productos
          vuelven al stock de su sucursal.
        </p>
        {manualCreditNotes ? (
          <p>
            Si la venta tenía boleta DTE, la nota de crédito que la anula ante el SII <strong>se emite a mano</strong>{' '}
            en el portal del SII (queda en Pendientes de NC).
          </p>
        ) : (
          <p>
            Si la venta tenía boleta DTE emitida, se emite automáticamente una nota de crédito al SII para anularla.
          </p>
        )}
        <div className="sales-dialog__actions">
          <button type="button" onClick={close}>
            Volver
          </button>
          <button type="button" className="history-danger" onClick={() => void run(false)}>
            Sí, cancelar toda la venta
          </button>
        </div>
      </Dialog>
    );
  } else if (step.kind === 'authorize') {
    const { refund } = step;
    dialogs = (
      <OwnerAuthorizationDialog
        actionType="cancel_sale"
        actionRefId={sale.id}
        refund={refund}
        amount={sale.total}
        runWithPin={async (pin) => {
          approved.current = await send(refund, { authorization_pin: pin });
        }}
        runWithToken={async (token) => {
          approved.current = await send(refund, { authorization_token: token });
        }}
        onDone={() => {
          const answer = approved.current;
          approved.current = null;
          if (answer) finished(answer);
          else close();
        }}
        onClose={close}
      />
    );
  }

  return { start: () => void start(), busy: busy || step.kind === 'asking', dialogs };
}
