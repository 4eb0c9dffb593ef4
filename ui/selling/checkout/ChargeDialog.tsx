// "Cobrar": how the customer pays, in one or several lines, with the change worked out.
import { useState } from 'react';
import { formatMoney } from '../../core/money';
import { PesoInput } from '../../core/PesoInput';
import { Dialog } from '../Dialog';
import {
  addPaymentLine,
  changeLineMethod,
  initialPaymentLines,
  normalisePayments,
  paymentSummary,
  removePaymentLine,
  setLineAmount,
  squareLastLine,
} from './payments';
import { METHOD_LABELS, type PaymentLine, type PaymentMethod } from './types';

export const OVER_WARNING =
  'La tarjeta y la transferencia se cobran justas: no pueden superar el total. El vuelto sale solo del efectivo.';

export interface ChargeDialogProps {
  total: number;
  submitting: boolean;
  error: string | null;
  /** Receives the lines as they are recorded. */
  onConfirm: (payments: PaymentLine[]) => void;
  onClose: () => void;
}

const METHODS: PaymentMethod[] = ['cash', 'card', 'transfer'];

function SummaryRow({ lines, total }: { lines: PaymentLine[]; total: number }) {
  const summary = paymentSummary(lines, total);
  const { state } = summary;
  return (
    <>
      <dl className="checkout-summary">
        <dt>Acumulado</dt>
        <dd>{formatMoney(summary.collected)}</dd>
        {state.kind === 'change' && (
          <>
            <dt>Vuelto</dt>
            <dd>{formatMoney(state.amount)}</dd>
          </>
        )}
        {state.kind === 'over' && (
          <>
            <dt>Tarjeta/transf. se pasa</dt>
            <dd>{formatMoney(state.amount)}</dd>
          </>
        )}
        {state.kind === 'exact' && (
          <>
            <dt>Listo</dt>
            <dd>✓</dd>
          </>
        )}
        {state.kind === 'missing' && (
          <>
            <dt>Falta</dt>
            <dd>{formatMoney(state.amount)}</dd>
          </>
        )}
      </dl>
      {state.kind === 'over' && (
        <p className="checkout-error" role="alert">
          {OVER_WARNING}
        </p>
      )}
    </>
  );
}

export function ChargeDialog({ total, submitting, error, onConfirm, onClose }: ChargeDialogProps) {
  const [lines, setLines] = useState<PaymentLine[]>(() => initialPaymentLines(total));
  const { canConfirm } = paymentSummary(lines, total);

  return (
    <Dialog title="Cobrar" onClose={() => (submitting ? undefined : onClose())} className="checkout-charge">
      <p className="checkout-charge__total">{formatMoney(total)}</p>
      <p className="checkout-hint">
        Si el cliente paga con un solo método, deja una línea. Si paga con dos (ej. parte en efectivo, parte en
        tarjeta), agrega otra línea con + Agregar método.
      </p>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (canConfirm && !submitting) onConfirm(normalisePayments(lines, total));
        }}
      >
        {lines.map((line, index) => (
          <div key={line.id} className="checkout-payment-line">
            <label className="checkout-field">
              <span>Método {index + 1}</span>
              <select
                value={line.method}
                onChange={(event) =>
                  setLines(changeLineMethod(lines, line.id, event.currentTarget.value as PaymentMethod, total))
                }
              >
                {METHODS.map((method) => (
                  <option key={method} value={method}>
                    {METHOD_LABELS[method]}
                  </option>
                ))}
              </select>
            </label>
            <PesoInput
              label={`Monto ${index + 1}`}
              value={line.amount}
              onChange={(amount) => setLines(setLineAmount(lines, line.id, amount))}
            />
            {lines.length > 1 ? (
              <button
                type="button"
                className="checkout-link-button"
                onClick={() => setLines(removePaymentLine(lines, line.id))}
              >
                Quitar
              </button>
            ) : (
              <span />
            )}
          </div>
        ))}
        <div className="checkout-switch">
          <button type="button" className="checkout-link-button" onClick={() => setLines(addPaymentLine(lines, total))}>
            + Agregar método
          </button>
          {lines.length > 1 && (
            <button
              type="button"
              className="checkout-link-button"
              onClick={() => setLines(squareLastLine(lines, total))}
            >
              Cuadrar última línea con el resto
            </button>
          )}
        </div>
        <SummaryRow lines={lines} total={total} />
        {error && (
          <p className="checkout-error" role="alert">
            {error}
          </p>
        )}
        <div className="checkout-actions">
          <button type="button" disabled={submitting} onClick={onClose}>
            {submitting ? 'Procesando…' : 'Cancelar'}
          </button>
          <button type="submit" className="checkout-primary" disabled={submitting || !canConfirm}>
            {submitting ? 'Procesando…' : 'Confirmar cobro'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
