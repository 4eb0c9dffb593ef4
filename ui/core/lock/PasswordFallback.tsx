import { type FormEvent, useId, useState } from 'react';
import { disableScreenLock } from '../api/screenLock';
import { useMounted } from '../auth/useMounted';
import { isApiStatus } from '../session/errorMessage';
import { attemptsLeftText, MAX_UNLOCK_ATTEMPTS, TOO_MANY_ATTEMPTS_MESSAGE } from './attempts';
import type { UnlockAttempts } from './PinUnlock';

/** Without the phone: the password turns the lock off, and the owner turns it on again later. */
export function PasswordFallback({ attempts, onUnlocked }: { attempts: UnlockAttempts; onUnlocked: () => void }) {
  const fieldId = useId();
  const mounted = useMounted();
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || password === '' || attempts.limitReached) return;
    setBusy(true);
    try {
      await disableScreenLock(password);
      if (mounted.current) onUnlocked();
    } catch (e) {
      if (!mounted.current) return;
      setPassword('');
      const used = attempts.countFailure();
      if (used >= MAX_UNLOCK_ATTEMPTS) setError(TOO_MANY_ATTEMPTS_MESSAGE);
      else if (isApiStatus(e, 401)) setError(`Contraseña incorrecta. ${attemptsLeftText(used)}`);
      else setError('No pudimos validar la contraseña. Revisa la conexión.');
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <form className="lock-password" onSubmit={submit}>
      <p>
        Ingresa tu contraseña para apagar el bloqueo y seguir trabajando. Podrás volver a activarlo desde Configuración
        &gt; Seguridad cuando tengas tu celular a mano.
      </p>
      <label htmlFor={fieldId} className="lock-label">
        Tu contraseña
      </label>
      <input
        id={fieldId}
        className="lock-input"
        type="password"
        autoComplete="current-password"
        value={password}
        disabled={busy || attempts.limitReached}
        onChange={(event) => setPassword(event.target.value)}
      />
      {error && (
        <p className="lock-error" role="alert">
          {error}
        </p>
      )}
      <button type="submit" className="lock-button" disabled={busy || password === '' || attempts.limitReached}>
        {busy ? 'Verificando…' : 'Apagar bloqueo y continuar'}
      </button>
    </form>
  );
}
