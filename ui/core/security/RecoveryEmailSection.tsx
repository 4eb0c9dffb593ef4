// "Correo de recuperación": the personal address that lets the owner back in after losing the phone
// or the password. It only counts once confirmed through the link sent to it.
import { type FormEvent, forwardRef, useId, useState } from 'react';
import type { User } from '../api/auth';
import { setRecoveryEmail } from '../api/auth';
import { useMounted } from '../auth/useMounted';
import { errorMessage } from '../session/errorMessage';
import { recoveryState } from './checklist';
import { FormError, FormShell, PasswordField } from './formParts';

export interface RecoveryEmailSectionProps {
  user: User | null;
  /** The form is open, starting with this address; null when closed. */
  formAddress: string | null;
  openForm: (address: string) => void;
  closeForm: () => void;
  /** The address was saved: the page reloads the session and the overview. */
  onSaved: () => void;
}

export const RecoveryEmailSection = forwardRef<HTMLElement, RecoveryEmailSectionProps>(function RecoveryEmailSection(
  { user, formAddress, openForm, closeForm, onSaved },
  ref,
) {
  const [notice, setNotice] = useState<string | null>(null);
  const state = recoveryState(user);
  const saved = state === 'todo' ? null : (user?.recovery_email ?? null);

  return (
    <section
      id="correo-recuperacion"
      ref={ref}
      tabIndex={-1}
      className="security-section security-section--target"
      aria-labelledby="correo-recuperacion-title"
    >
      <h4 id="correo-recuperacion-title">Correo de recuperación</h4>
      <p>
        Tu correo personal (Gmail, etc.). Si pierdes tu celular o tu contraseña, te mandamos ahí un enlace para volver a
        entrar. Es distinto de tu correo de inicio de sesión.
      </p>
      <div data-testid="recovery-state">
        {state === 'done' && (
          <p>
            <span className="security-badge">Verificado</span> {saved}
          </p>
        )}
        {state === 'partial' && (
          <>
            <p>
              <span className="security-badge security-badge--warn">Pendiente de confirmar</span> {saved}
            </p>
            <p className="security-hint">
              Revisa tu correo y abre el enlace para confirmarlo. Mientras no esté verificado, no sirve como
              recuperación.
            </p>
          </>
        )}
        {state === 'todo' && (
          <p>
            <span className="security-badge security-badge--muted">No configurado</span>
          </p>
        )}
      </div>
      {notice && (
        <p className="security-note security-note--ok" role="status">
          {notice}
        </p>
      )}
      {formAddress === null && (
        <div className="security-actions">
          {state === 'partial' && saved && (
            <button
              type="button"
              className="security-button"
              onClick={() => {
                setNotice(null);
                openForm(saved);
              }}
            >
              Reenviar enlace de verificación
            </button>
          )}
          <button
            type="button"
            className="security-button security-button--secondary"
            onClick={() => {
              setNotice(null);
              openForm('');
            }}
          >
            {saved ? 'Cambiar correo de recuperación' : 'Configurar correo de recuperación'}
          </button>
        </div>
      )}
      {formAddress !== null && (
        <RecoveryEmailForm
          initial={formAddress}
          saved={saved}
          onCancel={closeForm}
          onSaved={(message) => {
            setNotice(message);
            closeForm();
            onSaved();
          }}
        />
      )}
    </section>
  );
});

function sameAddress(a: string | null, b: string): boolean {
  return a !== null && a.trim().toLowerCase() === b.trim().toLowerCase();
}

function RecoveryEmailForm({
  initial,
  saved,
  onCancel,
  onSaved,
}: {
  initial: string;
  saved: string | null;
  onCancel: () => void;
  onSaved: (message: string | null) => void;
}) {
  const mounted = useMounted();
  const emailId = useId();
  const [email, setEmail] = useState(initial);
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const resending = sameAddress(saved, email);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const address = email.trim();
    if (address === '' || password === '') {
      setError('Necesito el correo y tu contraseña actual.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const answer = await setRecoveryEmail(address, password);
      if (mounted.current) onSaved(typeof answer?.message === 'string' ? answer.message : null);
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo guardar el correo.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <FormShell title="Guardar correo de recuperación" onSubmit={submit}>
      <div className="security-field">
        <label htmlFor={emailId}>Correo de recuperación</label>
        <input
          id={emailId}
          type="email"
          autoComplete="email"
          placeholder="tu.nombre@gmail.com"
          value={email}
          onChange={(event) => setEmail(event.target.value)}
        />
      </div>
      <PasswordField value={password} onChange={setPassword} />
      <FormError message={error} />
      <div className="security-actions">
        <button type="submit" className="security-button" disabled={busy}>
          {busy ? 'Guardando…' : resending ? 'Reenviar enlace' : 'Guardar y enviar verificación'}
        </button>
        <button type="button" className="security-button security-button--secondary" onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </FormShell>
  );
}
