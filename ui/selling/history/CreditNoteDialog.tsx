// A credit note for part of a sale that stays valid: units handed back, or a receipt issued for
// the wrong amount. The dialog keeps what was typed when the service refuses it.
import { useId, useState } from 'react';
import { formatMoney } from '../../core/money';
import { PesoInput } from '../../core/PesoInput';
import { errorMessage } from '../../core/session';
import { Dialog } from '../Dialog';
import { type CreditNoteBody, emitCreditNote, type SaleDetail } from './api';
import { lineCredit, paidForLine } from './voidPlan';

export const CREDIT_NOTE_FAILED = 'Error al emitir nota de crédito.';
const REASON_MAX = 200;
const SII_REASON_MAX = 90;

type Kind = 'partial_return' | 'amount_correction';

export interface CreditNoteDialogProps {
  sale: SaleDetail;
  /** The company issues credit notes by hand: the form is shown but cannot be sent. */
  disabled: boolean;
  onIssued: (folio: number | string) => void;
  onClose: () => void;
}

/** The credit note's body, or null while the form is not complete. */
export function creditNoteBody(
  sale: Pick<SaleDetail, 'items' | 'total'>,
  kind: Kind,
  reason: string,
  units: Record<number, number>,
  correctTotal: number | null,
): CreditNoteBody | null {
  const why = reason.trim();
  if (why === '') return null;
  if (kind === 'partial_return') {
    const items = sale.items
      .filter((item) => (units[item.id] ?? 0) > 0)
      .map((item) => ({ sale_item_id: item.id, return_quantity: units[item.id] }));
    return items.length > 0 ? { kind, reason: why, items } : null;
  }
  if (correctTotal === null || correctTotal < 0 || sale.total - correctTotal <= 0) return null;
  return { kind, reason: why, corrected_total: correctTotal };
}

export function CreditNoteDialog({ sale, disabled, onIssued, onClose }: CreditNoteDialogProps) {
  const ids = useId();
  const [kind, setKind] = useState<Kind>('partial_return');
  const [reason, setReason] = useState('');
  const [units, setUnits] = useState<Record<number, number>>({});
  const [correctTotal, setCorrectTotal] = useState<number | null>(sale.total);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const body = creditNoteBody(sale, kind, reason, units, correctTotal);
  const creditTotal = sale.items.reduce((sum, item) => sum + lineCredit(item, units[item.id] ?? 0), 0);
  const difference = correctTotal === null ? 0 : sale.total - correctTotal;

  const send = async () => {
    if (!body || disabled || sending) return;
    setSending(true);
    setError(null);
    try {
      const { folio } = await emitCreditNote(sale.id, body);
      onIssued(folio);
    } catch (e) {
      setError(errorMessage(e, CREDIT_NOTE_FAILED));
      setSending(false);
    }
  };

  const step = (itemId: number, delta: number, max: number) =>
    setUnits((current) => ({ ...current, [itemId]: Math.min(max, Math.max(0, (current[itemId] ?? 0) + delta)) }));

  return (
    <Dialog title="Devolución parcial o ajuste" onClose={onClose} className="history-credit-note">
      <p>
        Venta #{sale.sale_number} · Total {formatMoney(sale.total)} — emite una nota de crédito al SII por la parte
        devuelta o corregida. La venta sigue vigente.
      </p>
      {disabled && (
        <p className="history-warning">
          Esta empresa no tiene folios de nota de crédito (tipo 61) en Quelmora. Las NC se emiten{' '}
          <strong>a mano en el portal del SII</strong> y luego se registran en{' '}
          <strong>Ventas → Pendientes de NC</strong>. Por eso este formulario está deshabilitado.
        </p>
      )}
      <fieldset disabled={disabled || sending} className="history-fieldset">
        <legend>¿Qué pasó?</legend>
        <label>
          <input
            type="radio"
            name={`${ids}-kind`}
            checked={kind === 'partial_return'}
            onChange={() => setKind('partial_return')}
          />{' '}
          Devolución parcial <span className="history-muted">El cliente devolvió algunos productos</span>
        </label>
        <label>
          <input
            type="radio"
            name={`${ids}-kind`}
            checked={kind === 'amount_correction'}
            onChange={() => setKind('amount_correction')}
          />{' '}
          Corrección de monto{' '}
          <span className="history-muted">La boleta salió con un monto incorrecto, sin devolución</span>
        </label>
        <label htmlFor={`${ids}-reason`}>Motivo</label>
        <input
          id={`${ids}-reason`}
          value={reason}
          required
          onChange={(event) => setReason(event.target.value.slice(0, REASON_MAX))}
        />
        <p className="history-muted">
          El SII solo recibe los primeros 90 caracteres.{' '}
          <span className={reason.length > SII_REASON_MAX ? 'history-warning' : undefined}>
            {reason.length}/{REASON_MAX}
          </span>
        </p>
        {kind === 'partial_return' ? (
          <div>
            <h3>Productos a devolver</h3>
            <ul className="history-items">
              {sale.items.map((item) => {
                const count = units[item.id] ?? 0;
                const paid = paidForLine(item);
                return (
                  <li key={item.id}>
                    <span>{item.product_name}</span>
                    <span className="history-muted">
                      Vendido: {item.quantity} × {formatMoney(item.unit_price)}
                    </span>
                    <span className="history-stepper">
                      <button
                        type="button"
                        aria-label={`Devolver una unidad menos de ${item.product_name}`}
                        onClick={() => step(item.id, -1, item.quantity)}
                      >
                        −
                      </button>
                      <output aria-label={`Unidades a devolver de ${item.product_name}`}>{count}</output>
                      <button
                        type="button"
                        aria-label={`Devolver una unidad más de ${item.product_name}`}
                        onClick={() => step(item.id, 1, item.quantity)}
                      >
                        +
                      </button>
                    </span>
                    <span>{formatMoney(lineCredit(item, count))}</span>
                    {paid !== item.line_total && (
                      <span className="history-muted">
                        Con el descuento de la venta se pagaron {formatMoney(paid)} por esta línea — la nota de crédito
                        va por ese monto.
                      </span>
                    )}
                  </li>
                );
              })}
            </ul>
            <p>
              Total NC <strong data-testid="credit-total">{formatMoney(creditTotal)}</strong>
            </p>
          </div>
        ) : (
          <div>
            <h3>¿Cuál era el monto correcto?</h3>
            <p>Boleta original {formatMoney(sale.total)}</p>
            <PesoInput
              label="Monto correcto"
              value={correctTotal}
              onChange={setCorrectTotal}
              placeholder="Ej: 200.000"
            />
            <p>
              Diferencia (NC) <strong>{difference > 0 ? formatMoney(difference) : '—'}</strong>
            </p>
            {correctTotal !== null && difference <= 0 && (
              <p className="history-warning">
                El monto correcto debe ser <strong>menor</strong> que la boleta original. Si el monto correcto es mayor,
                se necesita una Nota de Débito (tipo 56), no NC tipo 61. Esa función todavía no está implementada.
              </p>
            )}
          </div>
        )}
      </fieldset>
      {error && (
        <p className="history-error" role="alert">
          {error}
        </p>
      )}
      <div className="sales-dialog__actions">
        <button type="button" onClick={onClose}>
          Cancelar
        </button>
        <button type="button" disabled={!body || disabled || sending} onClick={() => void send()}>
          {sending ? 'Emitiendo…' : 'Emitir nota de crédito'}
        </button>
      </div>
    </Dialog>
  );
}
