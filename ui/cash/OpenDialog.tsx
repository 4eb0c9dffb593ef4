// Opening the drawer: the amount the last close left is proposed for a yes-or-no look at the
// drawer; a different count is declared, and the difference reaches the owner.
import { useEffect, useId, useRef, useState } from 'react';
import { formatDateTime } from '../core/dates';
import { IdempotencyKeeper } from '../core/idempotency';
import { formatMoney } from '../core/money';
import { PesoInput } from '../core/PesoInput';
import { errorMessage } from '../core/session';
import { trimmedOrNull } from '../core/text';
import { Dialog } from '../selling/Dialog';
import { getCashOpeningSuggestion, type OpeningSuggestion, openCashSession } from './api';

export const OPEN_FAILED = 'No se pudo abrir caja.';

/** What the count says against what the last close left. */
export function openingDifferenceText(counted: number, expected: number): string {
  const difference = counted - expected;
  if (difference === 0) return '✓ Coincide con el cierre anterior.';
  return `${difference > 0 ? 'Sobran' : 'Faltan'} ${formatMoney(Math.abs(difference))} respecto de lo que quedó al cerrar. Queda registrado y se le avisa al dueño. Escribe abajo qué pasó, si lo sabes.`;
}

type View = { kind: 'loading' } | { kind: 'confirm' } | { kind: 'count' };

export interface OpenDialogProps {
  branchId: number;
  onOpened: () => void;
  onClose: () => void;
}

export function OpenDialog({ branchId, onOpened, onClose }: OpenDialogProps) {
  const notesId = useId();
  const [view, setView] = useState<View>({ kind: 'loading' });
  const [suggestion, setSuggestion] = useState<OpeningSuggestion | null>(null);
  const [amount, setAmount] = useState<number | null>(null);
  const [notes, setNotes] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const keys = useRef(new IdempotencyKeeper());

  useEffect(() => {
    let live = true;
    getCashOpeningSuggestion(branchId).then(
      (answer) => {
        if (!live) return;
        setSuggestion(answer);
        const expected = typeof answer?.expected_amount === 'number' ? answer.expected_amount : null;
        if (expected !== null && answer.previous_is_stale !== true) setView({ kind: 'confirm' });
        else {
          setAmount(expected);
          setView({ kind: 'count' });
        }
      },
      () => live && setView({ kind: 'count' }),
    );
    return () => {
      live = false;
    };
  }, [branchId]);

  const expected = typeof suggestion?.expected_amount === 'number' ? suggestion.expected_amount : null;

  async function open(openingAmount: number, confirmed: boolean, openingNotes: string | null) {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await openCashSession(
        keys.current.withKey({ branch_id: branchId, opening_amount: openingAmount, notes: openingNotes, confirmed }),
      );
      keys.current.settle();
      onOpened();
    } catch (failure) {
      setError(errorMessage(failure, OPEN_FAILED));
      setBusy(false);
    }
  }

  const failure = error && (
    <p className="cash-error" role="alert">
      {error}
    </p>
  );

  if (view.kind === 'loading') {
    return (
      <Dialog title="Abrir caja" onClose={onClose}>
        <p role="status">Revisando el cierre anterior…</p>
        <div className="sales-dialog__actions">
          <button type="button" className="cash-button" onClick={onClose}>
            Cancelar
          </button>
        </div>
      </Dialog>
    );
  }

  if (view.kind === 'confirm' && expected !== null) {
    const closedAt = suggestion?.previous_closed_at;
    const closedBy = suggestion?.previous_closed_by_name?.trim();
    return (
      <Dialog title="Abrir caja" onClose={onClose}>
        <p>{closedAt ? `Al cerrar el ${formatDateTime(closedAt)} quedaron` : 'En el cierre anterior quedaron'}</p>
        <p className="cash-amount cash-amount--big">{formatMoney(expected)}</p>
        {closedBy && <p className="cash-muted">Cerró {closedBy}</p>}
        <p>Mira el cajón. ¿Está esa cantidad?</p>
        {failure}
        <div className="sales-dialog__actions cash-actions--stacked">
          <button
            type="button"
            className="cash-button"
            disabled={busy}
            onClick={() => {
              setAmount(null);
              setError(null);
              setView({ kind: 'count' });
            }}
          >
            No, hay otra cantidad
          </button>
          <button
            type="button"
            className="cash-button cash-button--primary"
            disabled={busy}
            onClick={() => void open(expected, true, null)}
          >
            {busy ? 'Abriendo…' : 'Sí, está. Abrir caja'}
          </button>
        </div>
      </Dialog>
    );
  }

  const difference = expected !== null && amount !== null ? amount - expected : 0;
  return (
    <Dialog title="Abrir caja" onClose={onClose}>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (amount !== null && amount >= 0) void open(amount, false, trimmedOrNull(notes));
        }}
      >
        <p>
          {expected === null
            ? 'Es la primera apertura de esta caja. Cuenta el efectivo que hay y decláralo.'
            : 'Cuenta el efectivo que hay en el cajón y escribe cuánto encontraste.'}
        </p>
        {expected !== null && (
          <p className="cash-line">
            <span>Debería haber (cierre anterior)</span> <strong>{formatMoney(expected)}</strong>
          </p>
        )}
        <PesoInput label="Efectivo contado (CLP)" placeholder="Ej: 50.000" value={amount} onChange={setAmount} />
        {expected !== null && amount !== null && (
          <p className={difference === 0 ? 'cash-note cash-note--ok' : 'cash-note cash-note--warn'} role="status">
            {openingDifferenceText(amount, expected)}
          </p>
        )}
        <label className="cash-field" htmlFor={notesId}>
          <span>{difference !== 0 ? 'Qué pasó con la diferencia' : 'Notas (opcional)'}</span>
          <input
            id={notesId}
            value={notes}
            placeholder={difference !== 0 ? 'Ej: se sacaron $20.000 anoche para el flete' : 'Ej: Turno mañana'}
            onChange={(event) => setNotes(event.currentTarget.value)}
          />
        </label>
        {failure}
        <div className="sales-dialog__actions">
          <button type="button" className="cash-button" onClick={onClose}>
            Cancelar
          </button>
          <button
            type="submit"
            className="cash-button cash-button--primary"
            disabled={busy || amount === null || amount < 0}
          >
            {busy ? 'Abriendo…' : 'Abrir caja'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
