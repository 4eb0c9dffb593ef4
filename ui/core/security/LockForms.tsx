import { type FormEvent, useId, useState } from 'react';
import type { ScreenLockMethod } from '../api/screenLock';
import { disableScreenLock, setUpMobileUnlock, setUpPin } from '../api/screenLock';
import { useMounted } from '../auth/useMounted';
import { PinField } from '../lock/PinField';
import { errorMessage } from '../session/errorMessage';
import {
  FormError,
  FormShell,
  PasswordField,
  PhoneNotice,
  type PhoneState,
  useAcceptance,
  WarningBox,
} from './formParts';
import { LOCK_TIMEOUT_OPTIONS, pinFormProblem, presetTimeout } from './lockTimeouts';

export { type PhoneState, phoneState } from './formParts';

function TimeoutField({ value, onChange }: { value: number; onChange: (minutes: number) => void }) {
  const id = useId();
  return (
    <div className="security-field">
      <label htmlFor={id}>Bloquear después de</label>
      <select id={id} value={value} onChange={(event) => onChange(Number(event.target.value))}>
        {LOCK_TIMEOUT_OPTIONS.map((option) => (
          <option key={option.minutes} value={option.minutes}>
            {option.label}
          </option>
        ))}
      </select>
    </div>
  );
}

export interface LockFormProps {
  method: ScreenLockMethod | null;
  timeoutMinutes: number | null;
  onDone: () => void;
  onCancel: () => void;
}

/**
 * "Configurar PIN". The current password is asked also for a first PIN: the PIN opens the owner's
 * authorizations, so whoever finds the session open must not be able to choose one.
 */
export function PinForm({ method, timeoutMinutes, onDone, onCancel }: LockFormProps) {
  const pinId = useId();
  const confirmId = useId();
  const mounted = useMounted();
  const [pin, setPin] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [timeout, setTimeoutMinutes] = useState(() => presetTimeout(timeoutMinutes));
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const problem = pinFormProblem(pin, confirmation, password);
    if (problem) {
      setError(problem);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await setUpPin({ pin, timeout_minutes: timeout, current_password: password });
      if (mounted.current) onDone();
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo guardar el PIN.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <FormShell title="Configurar PIN" onSubmit={submit}>
      <div className="security-field">
        <label htmlFor={pinId}>PIN (4-8 dígitos)</label>
        <PinField id={pinId} value={pin} onChange={setPin} />
      </div>
      <div className="security-field">
        <label htmlFor={confirmId}>Confirma el PIN</label>
        <PinField id={confirmId} value={confirmation} onChange={setConfirmation} />
      </div>
      <TimeoutField value={timeout} onChange={setTimeoutMinutes} />
      <PasswordField
        value={password}
        onChange={setPassword}
        hint="La pedimos para confirmar que eres tú quien cambia el bloqueo."
      />
      <FormError message={error} />
      <div className="security-actions">
        <button type="submit" className="security-button" disabled={busy}>
          {busy ? 'Guardando…' : method === 'pin' ? 'Guardar cambios' : 'Activar PIN'}
        </button>
        <button type="button" className="security-button security-button--secondary" onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </FormShell>
  );
}

/** "Activar aprobación desde el celular". */
export function MobileForm({
  method,
  timeoutMinutes,
  onDone,
  onCancel,
  phone,
  onRecheck,
  rechecking,
}: LockFormProps & { phone: PhoneState; onRecheck: () => void; rechecking: boolean }) {
  const mounted = useMounted();
  const [timeout, setTimeoutMinutes] = useState(() => presetTimeout(timeoutMinutes));
  const [password, setPassword] = useState('');
  const [accepted, setAccepted] = useAcceptance(phone);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const needsPassword = method !== null;
  const connected = phone.kind === 'connected';

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || (!connected && !accepted)) return;
    if (needsPassword && password === '') {
      setError('Tienes que escribir tu contraseña actual.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await setUpMobileUnlock(
        needsPassword ? { timeout_minutes: timeout, current_password: password } : { timeout_minutes: timeout },
      );
      if (mounted.current) onDone();
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo activar el método.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  const label =
    method === 'mobile'
      ? 'Guardar cambios'
      : connected
        ? method
          ? 'Cambiar a este método'
          : 'Activar'
        : 'Activar de todos modos';
  return (
    <FormShell title="Activar aprobación desde el celular" onSubmit={submit}>
      <PhoneNotice
        phone={phone}
        connectedText={(name) => `Tu celular está conectado (${name}) y va a poder aprobar el desbloqueo.`}
        onRecheck={onRecheck}
        rechecking={rechecking}
      />
      {!connected && (
        <WarningBox checked={accepted} onChange={setAccepted}>
          Entiendo que sin celular conectado la pantalla puede quedar bloqueada sin cómo abrirla, y quiero activar
          igual.
        </WarningBox>
      )}
      <TimeoutField value={timeout} onChange={setTimeoutMinutes} />
      {needsPassword && <PasswordField value={password} onChange={setPassword} />}
      <FormError message={error} />
      <div className="security-actions">
        <button type="submit" className="security-button" disabled={busy || (!connected && !accepted)}>
          {busy ? 'Guardando…' : label}
        </button>
        <button type="button" className="security-button security-button--secondary" onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </FormShell>
  );
}

/** "Desactivar bloqueo". */
export function DisableLockForm({ onDone, onCancel }: { onDone: () => void; onCancel: () => void }) {
  const mounted = useMounted();
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    if (password === '') {
      setError('Necesito tu contraseña actual para desactivar.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await disableScreenLock(password);
      if (mounted.current) onDone();
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo desactivar el bloqueo.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <FormShell title="Desactivar bloqueo" onSubmit={submit}>
      <p>Después de desactivar, tu sesión quedará abierta hasta que cierres manualmente.</p>
      <PasswordField value={password} onChange={setPassword} />
      <FormError message={error} />
      <div className="security-actions">
        <button type="submit" className="security-button security-button--danger" disabled={busy}>
          {busy ? 'Desactivando…' : 'Desactivar bloqueo'}
        </button>
        <button type="button" className="security-button security-button--secondary" onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </FormShell>
  );
}
