// Cash that leaves or enters the drawer by hand. A withdrawal says where it went and who took it,
// so that the safe and the bank can follow it; a shared account names who recorded it.
import { useId, useRef, useState } from 'react';
import { IdempotencyKeeper } from '../core/idempotency';
import { PesoInput } from '../core/PesoInput';
import { errorMessage } from '../core/session';
import { Dialog } from '../selling/Dialog';
import { addCashMovement } from './api';
import { LOCATIONS, type MoneyLocation, WITHDRAWAL_DESTINATIONS } from './locations';
import { movementBodyWithoutKey, needsPurpose, type PersonChoice } from './movementBody';
import { NOBODY, PersonPicker } from './PersonPicker';

export const MOVEMENT_FAILED = 'No se pudo registrar.';

const PURPOSE: Partial<Record<MoneyLocation, { label: string; placeholder: string }>> = {
  expense: { label: '¿Qué gasto se pagó?', placeholder: 'Ej: flete de la entrega a Machalí' },
  other: { label: '¿Para qué salió el dinero?', placeholder: 'Ej: se cambió por dólares' },
};

function destinationNote(destination: MoneyLocation): string | null {
  if (destination === 'safe') return 'Queda guardada. No hay nada más que confirmar después.';
  if (destination === 'bank' || destination === 'branch_transfer') {
    return 'Queda en camino hasta que alguien confirme que llegó. Si pasa mucho tiempo, el sistema avisa.';
  }
  return null;
}

export interface MovementDialogProps {
  sessionId: number;
  branchId: number;
  currentUserId: number | null;
  sharedAccount: boolean;
  onRecorded: (movementId: number | null) => void;
  onClose: () => void;
}

export function MovementDialog({
  sessionId,
  branchId,
  currentUserId,
  sharedAccount,
  onRecorded,
  onClose,
}: MovementDialogProps) {
  const destinationId = useId();
  const reasonId = useId();
  const kindName = useId();
  const [kind, setKind] = useState<'withdrawal' | 'deposit'>('withdrawal');
  const [amount, setAmount] = useState<number | null>(null);
  const [destination, setDestination] = useState<MoneyLocation>('safe');
  const [reason, setReason] = useState('');
  const [handedTo, setHandedTo] = useState<PersonChoice>(NOBODY);
  const [someoneElse, setSomeoneElse] = useState(false);
  const [recordedBy, setRecordedBy] = useState<PersonChoice>(NOBODY);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const keys = useRef(new IdempotencyKeeper());

  const withdrawal = kind === 'withdrawal';
  const purpose = withdrawal ? PURPOSE[destination] : undefined;
  const question = LOCATIONS[destination].personQuestion;
  const note = withdrawal ? destinationNote(destination) : null;
  const ready = amount !== null && amount > 0 && (!withdrawal || !needsPurpose(destination) || reason.trim() !== '');

  async function register() {
    if (!ready || amount === null || busy) return;
    setBusy(true);
    setError(null);
    const body = movementBodyWithoutKey({
      kind,
      amount,
      destination,
      reason,
      handedTo,
      recordedBy: sharedAccount && someoneElse ? recordedBy : NOBODY,
    });
    try {
      const answer = await addCashMovement(sessionId, keys.current.withKey(body));
      keys.current.settle();
      onRecorded(typeof answer?.id === 'number' ? answer.id : null);
    } catch (failure) {
      setError(errorMessage(failure, MOVEMENT_FAILED));
      setBusy(false);
    }
  }

  return (
    <Dialog title="Registrar movimiento" onClose={onClose}>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          void register();
        }}
      >
        <fieldset className="cash-choice">
          <legend className="cash-visually-hidden">Tipo de movimiento</legend>
          <label className="cash-choice__option">
            <input type="radio" name={kindName} checked={withdrawal} onChange={() => setKind('withdrawal')} />
            <span>
              <strong>Retiro</strong>
              <small>Sale efectivo de caja (depósito al banco, gasto)</small>
            </span>
          </label>
          <label className="cash-choice__option">
            <input type="radio" name={kindName} checked={!withdrawal} onChange={() => setKind('deposit')} />
            <span>
              <strong>Depósito</strong>
              <small>Entra efectivo (cambio chico, transferencia)</small>
            </span>
          </label>
        </fieldset>
        <PesoInput label="Monto (CLP)" placeholder="Ej: 20.000" value={amount} onChange={setAmount} />
        {withdrawal && (
          <>
            <label className="cash-field" htmlFor={destinationId}>
              <span>¿A dónde va?</span>
              <select
                id={destinationId}
                value={destination}
                onChange={(event) => {
                  setDestination(event.currentTarget.value as MoneyLocation);
                  setHandedTo(NOBODY);
                }}
              >
                {WITHDRAWAL_DESTINATIONS.map((key) => (
                  <option key={key} value={key}>
                    {LOCATIONS[key].name}
                  </option>
                ))}
              </select>
            </label>
            {note && <p className="cash-muted">{note}</p>}
            {question && (
              <PersonPicker
                // A new destination asks its own question, and the safe proposes the current user again.
                key={destination}
                branchId={branchId}
                label={question}
                value={handedTo}
                onChange={setHandedTo}
                preferUserId={destination === 'safe' || destination === 'drawer' ? currentUserId : null}
              />
            )}
          </>
        )}
        <label className="cash-field" htmlFor={reasonId}>
          <span>{purpose ? purpose.label : 'Motivo (opcional)'}</span>
          <input
            id={reasonId}
            value={reason}
            placeholder={purpose ? purpose.placeholder : 'Ej: Depósito al banco'}
            onChange={(event) => setReason(event.currentTarget.value)}
          />
        </label>
        {sharedAccount && (
          <>
            <label className="cash-check">
              <input
                type="checkbox"
                checked={someoneElse}
                onChange={(event) => setSomeoneElse(event.currentTarget.checked)}
              />
              <span>Lo registró otra persona</span>
            </label>
            {someoneElse && (
              <PersonPicker
                branchId={branchId}
                label="¿Quién lo registra?"
                value={recordedBy}
                onChange={setRecordedBy}
              />
            )}
          </>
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
            {busy ? 'Guardando…' : 'Registrar'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
