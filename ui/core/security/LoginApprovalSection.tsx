// "Aprobación al iniciar sesión": every sign-in with the password waits for the owner's phone.
// It is offered only on top of a confirmed recovery address, and it warns loudly when no phone is
// left to approve, since signing out of this computer would then leave the owner outside.
import { type FormEvent, useState } from 'react';
import type { ScreenLockStatus } from '../api/screenLock';
import { disableLoginApproval, enableLoginApproval } from '../api/screenLock';
import { useMounted } from '../auth/useMounted';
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

export type ApprovalForm = 'enable-approval' | 'disable-approval';

export interface LoginApprovalSectionProps {
  status: ScreenLockStatus | null;
  statusError: string | null;
  recoveryVerified: boolean;
  phone: PhoneState;
  /** The overview is current (loaded, and its last reload did not fail). */
  overviewCurrent: boolean;
  form: ApprovalForm | null;
  openForm: (form: ApprovalForm | null) => void;
  onChanged: () => void;
  onSetUpRecovery: () => void;
  onRecheckPhone: () => void;
  recheckingPhone: boolean;
}

export function LoginApprovalSection(props: LoginApprovalSectionProps) {
  const { status, statusError, recoveryVerified, phone, form, openForm } = props;
  const on = status?.require_mobile_login_approval === true;
  const needsAttention = on && props.overviewCurrent && phone.kind === 'missing';

  return (
    <section
      id="aprobacion-login"
      tabIndex={-1}
      className="security-section security-section--target"
      aria-labelledby="aprobacion-login-title"
    >
      <h4 id="aprobacion-login-title">
        Aprobación al iniciar sesión{' '}
        {on &&
          (needsAttention ? (
            <span className="security-badge security-badge--warn">Requiere atención</span>
          ) : (
            <span className="security-badge">Activo</span>
          ))}
      </h4>
      <p>
        Cuando está activa, cada vez que alguien entra con tu correo y contraseña, en cualquier computador, aparece un
        código QR que espera tu aprobación desde un celular con tu sesión de Quelmora abierta.
      </p>
      {status === null ? (
        statusError ? (
          <p className="security-error" role="alert">
            {statusError}
          </p>
        ) : (
          <p className="security-hint" role="status">
            Cargando…
          </p>
        )
      ) : (
        <>
          {needsAttention && (
            <div className="security-note security-note--err" data-testid="approval-alert">
              <p>
                <strong>Tu celular ya no tiene una sesión abierta,</strong> así que nadie puede aprobar el próximo
                inicio de sesión. No cierres la sesión de este computador. Para arreglarlo:
              </p>
              <ol>
                <li>Desactiva la aprobación aquí.</li>
                <li>Entra a Quelmora en tu celular con tu correo y contraseña.</li>
                <li>Vuelve a activar la aprobación.</li>
              </ol>
            </div>
          )}
          {form === null && (
            <div className="security-actions">
              {on ? (
                <button
                  type="button"
                  className="security-button security-button--secondary"
                  onClick={() => openForm('disable-approval')}
                >
                  Desactivar aprobación
                </button>
              ) : recoveryVerified ? (
                <button type="button" className="security-button" onClick={() => openForm('enable-approval')}>
                  Activar aprobación
                </button>
              ) : (
                <div className="security-note security-note--warn">
                  <p>
                    <strong>Paso previo:</strong> para activarla necesitas un correo de recuperación verificado.
                  </p>
                  <button
                    type="button"
                    className="security-button security-button--secondary"
                    onClick={props.onSetUpRecovery}
                  >
                    Configurar correo de recuperación
                  </button>
                </div>
              )}
            </div>
          )}
          {form !== null && (
            <LoginApprovalForm
              enabling={form === 'enable-approval'}
              phone={phone}
              onRecheck={props.onRecheckPhone}
              rechecking={props.recheckingPhone}
              onDone={props.onChanged}
              onCancel={() => openForm(null)}
            />
          )}
        </>
      )}
    </section>
  );
}

function LoginApprovalForm({
  enabling,
  phone,
  onRecheck,
  rechecking,
  onDone,
  onCancel,
}: {
  enabling: boolean;
  phone: PhoneState;
  onRecheck: () => void;
  rechecking: boolean;
  onDone: () => void;
  onCancel: () => void;
}) {
  const mounted = useMounted();
  const [password, setPassword] = useState('');
  const [accepted, setAccepted] = useAcceptance(phone);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const connected = phone.kind === 'connected';
  const blocked = enabling && !connected && !accepted;

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || blocked) return;
    if (password === '') {
      setError('Necesito tu contraseña actual para confirmar.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await (enabling ? enableLoginApproval(password) : disableLoginApproval(password));
      if (mounted.current) onDone();
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo guardar el cambio.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  const label = !enabling ? 'Desactivar' : connected ? 'Activar' : 'Activar de todos modos';
  return (
    <FormShell
      title={enabling ? 'Activar aprobación al iniciar sesión' : 'Desactivar aprobación al iniciar sesión'}
      onSubmit={submit}
    >
      {enabling && (
        <PhoneNotice
          phone={phone}
          connectedText={(name) =>
            `Tu celular está conectado (${name}). Desde ahí vas a aprobar cada inicio de sesión nuevo.`
          }
          onRecheck={onRecheck}
          rechecking={rechecking}
        />
      )}
      {enabling && !connected && (
        <WarningBox checked={accepted} onChange={setAccepted}>
          Entiendo que sin celular conectado puedo quedar sin poder entrar a mi cuenta, y quiero activar igual.
        </WarningBox>
      )}
      <PasswordField value={password} onChange={setPassword} />
      <FormError message={error} />
      <div className="security-actions">
        <button
          type="submit"
          className={`security-button${enabling ? '' : ' security-button--danger'}`}
          disabled={busy || blocked}
        >
          {busy ? 'Guardando…' : label}
        </button>
        <button type="button" className="security-button security-button--secondary" onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </FormShell>
  );
}
