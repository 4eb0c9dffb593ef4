// Closing the drawer: the count (one total or bill by bill) against what the service expected, the
// card check, what the closer has to say, and the card sales still awaiting their payment.
import { useEffect, useId, useRef, useState } from 'react';
import { Link } from 'react-router';
import { formatTime } from '../core/dates';
import { IdempotencyKeeper } from '../core/idempotency';
import { formatMoney } from '../core/money';
import { PesoInput } from '../core/PesoInput';
import { errorMessage } from '../core/session';
import { Dialog } from '../selling/Dialog';
import {
  type CashSession,
  closeCashSession,
  getCashTerminalReport,
  listCashPendingSales,
  type PendingSale,
  type PosCheck,
  type TerminalReport,
} from './api';
import { CardCheckBlock } from './CardCheckBlock';
import { cardCheck } from './cardCheck';
import { closeBodyWithoutKey } from './closeBody';
import {
  anyDenominationTyped,
  canClose,
  closeButtonLabel,
  countDifference,
  DENOMINATIONS,
  type DenominationCounts,
  denominationTotal,
  differenceTexts,
} from './closeCount';
import type { PersonChoice } from './movementBody';
import { NOBODY, PersonPicker } from './PersonPicker';

export const CLOSE_FAILED = 'No se pudo cerrar.';

const METHOD_LABELS: Record<string, string> = {
  cash: 'Efectivo',
  card: 'Tarjeta',
  transfer: 'Transferencia',
  mixed: 'Pago mixto',
};

export interface ClosedCash {
  sessionId: number;
  counted: number;
  check: PosCheck | null;
}

export interface CloseDialogProps {
  session: CashSession;
  branchId: number;
  sharedAccount: boolean;
  onClosed: (closed: ClosedCash) => void;
  onClose: () => void;
}

const NO_COUNTS: DenominationCounts = {};

function salesCount(n: number): string {
  return n === 1 ? ' · 1 venta' : ` · ${n} ventas`;
}

export function CloseDialog({ session, branchId, sharedAccount, onClosed, onClose }: CloseDialogProps) {
  const notesId = useId();
  const stats = session.stats ?? {};
  // A blind session hides the expected amount from the cashier until the close is stored: then
  // the count is declared without a difference to show, and the service judges it.
  const expectedKnown = typeof stats.expected_amount === 'number';
  const expected = stats.expected_amount ?? 0;
  const cardSales = stats.card_sales_total ?? 0;
  const hasCardSales = cardSales > 0;
  const tolerance = session.tolerance_amount ?? 0;

  const [pending, setPending] = useState<PendingSale[]>([]);
  const [report, setReport] = useState<TerminalReport | null>(null);
  const [checking, setChecking] = useState(true);
  const [showDetail, setShowDetail] = useState(false);
  const [byBill, setByBill] = useState(false);
  const [total, setTotal] = useState<number | null>(null);
  const [counts, setCounts] = useState<DenominationCounts>(NO_COUNTS);
  const [notes, setNotes] = useState('');
  const [reviewTicked, setReviewTicked] = useState(false);
  const [closer, setCloser] = useState<PersonChoice>(NOBODY);
  const [paperTotal, setPaperTotal] = useState<number | null>(null);
  const [postponed, setPostponed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const keys = useRef(new IdempotencyKeeper());

  useEffect(() => {
    let live = true;
    Promise.all([
      listCashPendingSales(session.id).catch(() => [] as PendingSale[]),
      getCashTerminalReport(session.id).catch(() => null),
    ]).then(([sales, terminal]) => {
      if (!live) return;
      setPending(Array.isArray(sales) ? sales : []);
      setReport(terminal && typeof terminal === 'object' ? terminal : null);
      setChecking(false);
    });
    return () => {
      live = false;
    };
  }, [session.id]);

  const hasValue = byBill ? anyDenominationTyped(counts) : total !== null;
  const counted = byBill ? denominationTotal(counts) : total;
  const difference =
    hasValue && counted !== null && expectedKnown ? countDifference(counted, expected, tolerance) : null;
  const above = difference?.size === 'above';
  const hidden = (session.blind_close === true && !hasValue) || !expectedKnown;
  const check = cardCheck(cardSales, report, postponed ? null : paperTotal);
  const ready = canClose({
    hasValue,
    counted,
    differenceSize: difference?.size ?? null,
    notes,
    sharedAccount,
    closerName: closer.name,
  });

  async function close() {
    if (!ready || busy || counted === null) return;
    setBusy(true);
    setError(null);
    const body = closeBodyWithoutKey({
      counted,
      byBill,
      counts,
      notes,
      closer: sharedAccount ? closer : NOBODY,
      differenceSize: difference?.size ?? 'zero',
      reviewTicked,
      hasCardSales,
      report,
      paperTotal: postponed ? null : paperTotal,
      check: check.check,
    });
    try {
      await closeCashSession(session.id, keys.current.withKey(body));
      keys.current.settle();
      onClosed({ sessionId: session.id, counted, check: body.pos_check });
    } catch (failure) {
      setError(errorMessage(failure, CLOSE_FAILED));
      setBusy(false);
    }
  }

  const setCount = (denomination: number, text: string) => {
    const digits = text.replace(/\D/g, '').slice(0, 6);
    setCounts((now) => ({ ...now, [String(denomination)]: digits === '' ? null : Number(digits) }));
  };

  const texts = difference && counted !== null ? differenceTexts(difference, counted, expected) : null;
  const mixed = pending.some((sale) => sale.payment_method === 'mixed');

  return (
    <Dialog title="Cerrar caja" onClose={onClose} className="cash-dialog--wide">
      <form
        onSubmit={(event) => {
          event.preventDefault();
          void close();
        }}
      >
        <p className="cash-muted">Cuenta el efectivo del cajón. La tarjeta no entra.</p>

        {hidden ? (
          <p className="cash-note">
            Cuenta primero y escribe el total. El resultado del cuadre aparece después, cuando declares lo contado.
          </p>
        ) : (
          <div className="cash-expected">
            <p className="cash-line">
              <span>Esperado en el cajón</span> <strong>{formatMoney(expected)}</strong>
            </p>
            <button
              type="button"
              className="cash-button cash-button--link"
              aria-expanded={showDetail}
              onClick={() => setShowDetail((shown) => !shown)}
            >
              {showDetail ? 'Ocultar el detalle' : 'Ver de dónde sale'}
            </button>
            {showDetail && (
              <ul className="cash-breakdown">
                <li>
                  <span>Inicial declarado</span> <span>{formatMoney(session.opening_amount ?? 0)}</span>
                </li>
                <li>
                  <span>
                    + Ventas en efectivo
                    {(stats.cash_sales_count ?? 0) > 0 ? salesCount(stats.cash_sales_count ?? 0) : ''}
                  </span>{' '}
                  <span>{formatMoney(stats.cash_sales_total ?? 0)}</span>
                </li>
                {(stats.deposits_total ?? 0) > 0 && (
                  <li>
                    <span>+ Entró efectivo</span> <span>{formatMoney(stats.deposits_total ?? 0)}</span>
                  </li>
                )}
                {(stats.withdrawals_total ?? 0) > 0 && (
                  <li>
                    <span>− Salió efectivo</span> <span>{formatMoney(stats.withdrawals_total ?? 0)}</span>
                  </li>
                )}
              </ul>
            )}
          </div>
        )}

        <fieldset className="cash-count">
          <legend>¿Cuánto hay en el cajón?</legend>
          {byBill ? (
            <>
              <div className="cash-bills">
                {DENOMINATIONS.map((denomination) => (
                  <label key={denomination} className="cash-bill">
                    <span>{formatMoney(denomination)}</span>
                    <input
                      inputMode="numeric"
                      autoComplete="off"
                      value={counts[String(denomination)] ?? ''}
                      onChange={(event) => setCount(denomination, event.currentTarget.value)}
                    />
                  </label>
                ))}
              </div>
              <p className="cash-line">
                <span>Total contado</span> <strong>{formatMoney(denominationTotal(counts))}</strong>
              </p>
              <button type="button" className="cash-button cash-button--link" onClick={() => setByBill(false)}>
                Escribir el total
              </button>
            </>
          ) : (
            <>
              <PesoInput
                label="¿Cuánto hay en el cajón?"
                hideLabel
                placeholder="Ej: 80.000"
                value={total}
                onChange={setTotal}
              />
              <button type="button" className="cash-button cash-button--link" onClick={() => setByBill(true)}>
                Contar por billete
              </button>
            </>
          )}
        </fieldset>

        {texts && (
          <div className={`cash-note cash-note--${difference?.size === 'zero' ? 'ok' : 'warn'}`} role="status">
            <p>{texts.headline}</p>
            {texts.detail && <p>{texts.detail}</p>}
          </div>
        )}

        {hasCardSales && (
          <CardCheckBlock
            loading={checking}
            report={report}
            result={check}
            cardSales={cardSales}
            paperTotal={paperTotal}
            onPaperTotal={setPaperTotal}
            postponed={postponed}
            onPostpone={() => {
              setPaperTotal(null);
              setPostponed(true);
            }}
          />
        )}

        <label className="cash-field" htmlFor={notesId}>
          <span>{above ? '¿Qué pasó? · necesario para cerrar' : '¿Pasó algo que haya que saber?'}</span>
          <textarea
            id={notesId}
            rows={2}
            value={notes}
            required={above}
            placeholder={above ? 'Ej: le di mal el vuelto a una clienta.' : 'Si no pasó nada, déjalo vacío.'}
            onChange={(event) => setNotes(event.currentTarget.value)}
          />
        </label>
        <label className="cash-check">
          <input
            type="checkbox"
            checked={above || reviewTicked}
            disabled={above}
            onChange={(event) => setReviewTicked(event.currentTarget.checked)}
          />
          <span>Dejarlo marcado para revisar mañana</span>
        </label>
        {above && <p className="cash-muted">Una diferencia de este tamaño se revisa siempre.</p>}

        {sharedAccount && (
          <>
            <PersonPicker
              branchId={branchId}
              label="¿Quién está cerrando la caja?"
              value={closer}
              onChange={setCloser}
            />
            <p className="cash-muted">
              Queda en el histórico de cierres. Esta caja la usan varias personas, así que el nombre de la cuenta no
              alcanza para saber quién cuadró.
            </p>
          </>
        )}

        {pending.length > 0 && (
          <section className="cash-pending" aria-label="Cobros en revisión">
            <p>
              <strong>
                {pending.length === 1 ? '1 cobro sigue en revisión' : `${pending.length} cobros siguen en revisión`}
              </strong>
            </p>
            <p>
              Todavía no se sabe si fueron aprobados. <strong>Puedes cerrar la caja igual</strong> — Quelmora los sigue
              consultando y no los va a marcar como rechazados. Estos montos no entran en el cuadre de hoy porque son
              con tarjeta.
            </p>
            {mixed && (
              <p>
                Ojo: hay ventas pagadas <strong>en parte con efectivo</strong>. Ese dinero no está sumado en el
                esperado, así que si te sobra plata en el cajón puede ser por eso — anótalo en el motivo.
              </p>
            )}
            <ul>
              {pending.map((sale) => (
                <li key={sale.id}>
                  <span>
                    Venta #{sale.sale_number} · {formatMoney(sale.total)}
                  </span>
                  <span className="cash-muted">
                    {METHOD_LABELS[sale.payment_method] ?? sale.payment_method} · {formatTime(sale.created_at)}
                  </span>
                  <Link to={`/ventas?sale_id=${encodeURIComponent(String(sale.id))}`}>Abrir en Ventas</Link>
                </li>
              ))}
            </ul>
          </section>
        )}

        {error && (
          <p className="cash-error" role="alert">
            {error}
          </p>
        )}
        <div className="sales-dialog__actions">
          <button type="button" className="cash-button" onClick={onClose}>
            Cancelar
          </button>
          <button type="submit" className="cash-button cash-button--primary" disabled={busy || !ready}>
            {closeButtonLabel(pending.length, busy)}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
