// Opening the branch's register from the counter, so the sale can be charged; the cart stays as is.
import { useRef, useState } from 'react';
import { IdempotencyKeeper } from '../../core/idempotency';
import { PesoInput } from '../../core/PesoInput';
import { errorMessage } from '../../core/session';
import { trimmedOrNull } from '../../core/text';
import { openCashSession } from '../api';
import { Dialog } from '../Dialog';

export const OPEN_REGISTER_FAILED = 'No se pudo abrir caja.';

export interface OpenRegisterDialogProps {
  branchId: number;
  branchName: string | null;
  onOpened: () => void;
  onClose: () => void;
}

export function OpenRegisterDialog({ branchId, branchName, onOpened, onClose }: OpenRegisterDialogProps) {
  const [amount, setAmount] = useState<number | null>(null);
  const [notes, setNotes] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const keys = useRef(new IdempotencyKeeper());

  async function open() {
    if (amount === null || amount < 0 || busy) return;
    setBusy(true);
    setError(null);
    try {
      await openCashSession(
        keys.current.withKey({ branch_id: branchId, opening_amount: amount, notes: trimmedOrNull(notes) }),
      );
      keys.current.settle();
      onOpened();
    } catch (failure) {
      setError(errorMessage(failure, OPEN_REGISTER_FAILED));
      setBusy(false);
    }
  }

  return (
    <Dialog title="Caja cerrada" onClose={onClose}>
      <p>
        No hay una caja abierta en {branchName?.trim() ? branchName : 'esta sucursal'}. Para registrar la venta y que
        cuadre al cierre, abre la caja antes de cobrar. Tu carrito se mantiene tal cual.
      </p>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          void open();
        }}
      >
        <PesoInput label="Efectivo inicial (CLP)" value={amount} onChange={setAmount} required />
        <label className="checkout-field">
          <span>Notas (opcional)</span>
          <input
            value={notes}
            placeholder="Ej: Turno mañana"
            onChange={(event) => setNotes(event.currentTarget.value)}
          />
        </label>
        {error && (
          <p className="checkout-error" role="alert">
            {error}
          </p>
        )}
        <div className="checkout-actions">
          <button type="button" onClick={onClose}>
            Ahora no
          </button>
          <button type="submit" className="checkout-primary" disabled={busy || amount === null}>
            {busy ? 'Abriendo…' : 'Abrir caja'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
