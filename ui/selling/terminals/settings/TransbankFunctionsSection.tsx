// "Funciones del terminal": the USB terminal's administrative functions, for certifying the
// integration. The void ("Anulación") only undoes the charge on the terminal, so it is an owner's
// tool and says afterwards that the sale itself is voided from the sales history.
import { useId, useState } from 'react';
import { useSession } from '../../../core/session';
import {
  ADMIN_FUNCTIONS,
  type AdminFunction,
  type AdminFunctionId,
  adminFunction,
  outcomeLine,
  runAdminFunction,
} from '../transbank/adminFunctions';

export const VOID_DONE_NOTE =
  'La anulación quedó hecha en el terminal, pero la venta sigue registrada en Quelmora: anúlala también desde el historial de ventas (Ventas).';

interface Shown {
  line: string;
  ok: boolean;
  note: string | null;
}

export function TransbankFunctionsSection() {
  const { user } = useSession();
  const owner = user?.role === 'owner';
  const operationId = useId();
  const [running, setRunning] = useState<AdminFunctionId | null>(null);
  const [shown, setShown] = useState<Shown | null>(null);
  const [operation, setOperation] = useState('');

  const run = async (fn: AdminFunction) => {
    if (running) return;
    setRunning(fn.id);
    setShown(null);
    try {
      const outcome = await runAdminFunction(fn, operation);
      const voided = fn.id === 'refund' && outcome.ok;
      setShown({ line: outcomeLine(fn, outcome), ok: outcome.ok, note: voided ? VOID_DONE_NOTE : null });
      // A done void is not left ready to be sent twice; a failed one keeps what was typed.
      if (voided) setOperation('');
    } finally {
      setRunning(null);
    }
  };

  return (
    <section className="paydev-section" aria-labelledby="paydev-functions-title">
      <h3 id="paydev-functions-title">Funciones del terminal</h3>
      <p className="paydev-muted">Operaciones administrativas para la certificación de Transbank.</p>
      <div className="paydev-actions">
        {ADMIN_FUNCTIONS.filter((fn) => fn.id !== 'refund').map((fn) => (
          <button
            key={fn.id}
            type="button"
            className="paydev-button"
            disabled={running !== null}
            onClick={() => void run(fn)}
          >
            {running === fn.id ? 'Ejecutando…' : fn.label}
          </button>
        ))}
      </div>
      {owner && (
        <form
          className="paydev-inline-form"
          onSubmit={(event) => {
            event.preventDefault();
            if (operation.trim()) void run(adminFunction('refund'));
          }}
        >
          <label className="paydev-field" htmlFor={operationId}>
            <span>Anulación — N° de operación</span>
            <input
              id={operationId}
              type="text"
              inputMode="numeric"
              autoComplete="off"
              placeholder="ej. 000123"
              value={operation}
              onChange={(event) => setOperation(event.currentTarget.value)}
            />
          </label>
          <button
            type="submit"
            className="paydev-button paydev-inline-form__submit"
            disabled={running !== null || operation.trim() === ''}
          >
            {running === 'refund' ? 'Anulando…' : 'Anular'}
          </button>
        </form>
      )}
      <p className={shown ? `paydev-notice paydev-notice--${shown.ok ? 'ok' : 'err'}` : 'paydev-notice'} role="status">
        {shown?.line ?? ''}
      </p>
      {shown?.note && <p className="paydev-warning">{shown.note}</p>}
    </section>
  );
}
