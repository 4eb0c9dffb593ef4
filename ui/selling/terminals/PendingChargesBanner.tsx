// Money already charged whose operation was not registered: the seller registers it now (with the
// same idempotency key, so never twice) or, after checking, discards it.
import { useCallback, useEffect, useState } from 'react';
import { ApiError } from '../../core/api';
import { formatDayMonthTime } from '../../core/dates';
import { formatMoney } from '../../core/money';
import { useToast } from '../../core/Toast';
import {
  type JournalKind,
  listUnregisteredCharges,
  removeUnregisteredCharge,
  subscribeToJournal,
  type UnregisteredCharge,
} from './journal';
import './terminals.css';

export interface PendingChargesBannerProps {
  kinds: readonly JournalKind[];
  companyId: number | null;
  /** Sends the stored payload again through the operation of its kind. */
  register: (record: UnregisteredCharge) => Promise<unknown>;
  /** The screen reloads what the registration changed. */
  onRegistered?: () => void;
  /** Bumped by the screen after it saved or removed a record itself. */
  version?: number;
}

function failureText(error: unknown): string {
  if (error instanceof ApiError && error.status > 0 && error.message) return `No se pudo registrar: ${error.message}`;
  return 'No se pudo registrar el cobro. Revisa la conexión y vuelve a intentar.';
}

export function PendingChargesBanner({ kinds, companyId, register, onRegistered, version }: PendingChargesBannerProps) {
  const toast = useToast();
  const kindsKey = kinds.join(',');
  const read = useCallback(
    () => listUnregisteredCharges(kindsKey.split(',') as JournalKind[], companyId),
    [kindsKey, companyId],
  );
  const [records, setRecords] = useState<UnregisteredCharge[]>(read);
  const [registering, setRegistering] = useState<string | null>(null);
  const [discarding, setDiscarding] = useState<string | null>(null);

  // biome-ignore lint/correctness/useExhaustiveDependencies: `version` is the screen's signal to read again
  useEffect(() => {
    setRecords(read());
    return subscribeToJournal(() => setRecords(read()));
  }, [read, version]);

  if (records.length === 0) return null;

  async function registerNow(record: UnregisteredCharge) {
    if (registering) return;
    setRegistering(record.id);
    try {
      await register(record);
      removeUnregisteredCharge(record.kind, record.idempotencyKey);
      setRecords(read());
      onRegistered?.();
      toast.show(`Cobro de ${formatMoney(record.amount)} registrado.`, 'ok');
    } catch (error) {
      toast.show(failureText(error), 'err');
    } finally {
      setRegistering(null);
    }
  }

  function discard(record: UnregisteredCharge) {
    removeUnregisteredCharge(record.kind, record.idempotencyKey);
    setDiscarding(null);
    setRecords(read());
    toast.show('Cobro descartado. No quedó registrado en Quelmora.', 'info');
  }

  return (
    <section className="pending-charges" aria-label="Cobros sin registrar">
      <h2>
        {records.length === 1 ? 'Quedó un cobro sin registrar' : `Quedaron ${records.length} cobros sin registrar`}
      </h2>
      <p>
        El cobro quedó hecho —en la maquinita o confirmado a mano— pero Quelmora no alcanzó a registrar la operación. El
        cliente ya pagó: regístrala para que quede en la caja y con su documento. No se vuelve a cobrar.
      </p>
      <ul>
        {records.map((record) => (
          <li key={record.id}>
            <span className="pending-charges__label">{record.label}</span>
            <span>{formatMoney(record.amount)}</span>
            <span>{formatDayMonthTime(record.savedAt)}</span>
            {discarding === record.id ? (
              <span className="pending-charges__confirm">
                <span>
                  Descarta solo si comprobaste que el pago NO se hizo, o si ya lo reversaste. Si la plata se cobró y
                  descartas, no va a quedar registrada en ninguna parte.
                </span>{' '}
                <button type="button" onClick={() => discard(record)}>
                  Sí, descartar
                </button>{' '}
                <button type="button" onClick={() => setDiscarding(null)}>
                  Volver
                </button>
              </span>
            ) : (
              <>
                <button
                  type="button"
                  className="terminal-primary"
                  disabled={registering !== null}
                  onClick={() => void registerNow(record)}
                >
                  {registering === record.id ? 'Registrando…' : 'Registrar ahora'}
                </button>
                <button type="button" disabled={registering !== null} onClick={() => setDiscarding(record.id)}>
                  Descartar
                </button>
              </>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}
