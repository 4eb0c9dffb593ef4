import type { ScreenLockStatus } from '../api/screenLock';
import { useSession } from '../session/SessionProvider';
import { DisableLockForm, MobileForm, type PhoneState, PinForm } from './LockForms';

export type LockForm = 'disable' | 'mobile' | 'pin' | null;

export interface ScreenLockSectionProps {
  status: ScreenLockStatus | null;
  statusError: string | null;
  form: LockForm;
  openForm: (form: LockForm) => void;
  /** A change went through: the page closes the form and loads everything again. */
  onChanged: () => void;
  phone: PhoneState;
  onRecheckPhone: () => void;
  recheckingPhone: boolean;
}

function minutesText(minutes: number): string {
  return `${minutes} ${minutes === 1 ? 'minuto' : 'minutos'}`;
}

/** "Bloqueo de pantalla": the lock's state and the two ways of undoing it. */
export function ScreenLockSection(props: ScreenLockSectionProps) {
  const { status, statusError, form, openForm, onChanged } = props;
  const { lockScreen } = useSession();

  if (status === null) {
    return statusError ? (
      <p className="security-error" role="alert">
        {statusError}
      </p>
    ) : (
      <p className="security-hint" role="status">
        Cargando…
      </p>
    );
  }

  const { method } = status;
  const timeout = status.timeout_minutes ?? 15;
  const formProps = {
    method,
    timeoutMinutes: status.timeout_minutes,
    onDone: onChanged,
    onCancel: () => openForm(null),
  };

  return (
    <>
      <div className="security-card" data-testid="lock-state">
        {method === null ? (
          <>
            <p className="security-card__title">Sin bloqueo activado</p>
            <p>
              Tu sesión queda abierta hasta que cierres manualmente. Elige un método de bloqueo abajo si quieres
              protección automática.
            </p>
          </>
        ) : (
          <>
            <p className="security-card__title">
              Bloqueo activo: {method === 'mobile' ? 'aprobar desde el celular' : 'PIN numérico'}
            </p>
            <p>Tu pantalla se bloquea después de {minutesText(timeout)} sin actividad.</p>
            <div className="security-actions">
              <button type="button" className="security-button" onClick={lockScreen}>
                Bloquear ahora
              </button>
              <button
                type="button"
                className="security-button security-button--secondary"
                onClick={() => openForm('disable')}
              >
                Desactivar bloqueo
              </button>
            </div>
            {form === 'disable' && <DisableLockForm onDone={onChanged} onCancel={() => openForm(null)} />}
          </>
        )}
      </div>

      <div className="security-methods">
        <div className="security-card">
          <p className="security-card__title">
            Aprobar desde mi celular {method === 'mobile' && <span className="security-badge">Activo</span>}
          </p>
          <p>
            Sin clave nueva. Cuando se bloquea, el computador muestra un código QR. Lo escaneas con tu celular y tocas
            "Sí, soy yo".
          </p>
          <p>
            <strong>Requisito:</strong> Tu celular con sesión de Quelmora abierta (paso 2 de la lista de arriba).
          </p>
          <MethodButton active={method === 'mobile'} anyMethod={method !== null} onClick={() => openForm('mobile')} />
          {form === 'mobile' && (
            <MobileForm
              {...formProps}
              phone={props.phone}
              onRecheck={props.onRecheckPhone}
              rechecking={props.recheckingPhone}
            />
          )}
        </div>
        <div className="security-card">
          <p className="security-card__title">
            PIN numérico {method === 'pin' && <span className="security-badge">Activo</span>}
          </p>
          <p>
            Eliges un PIN corto (4 a 8 dígitos). Cuando se bloquea, el computador pide el PIN para volver. Rápido pero
            requiere memorizar.
          </p>
          <MethodButton active={method === 'pin'} anyMethod={method !== null} onClick={() => openForm('pin')} />
          {form === 'pin' && <PinForm {...formProps} />}
        </div>
      </div>
    </>
  );
}

function MethodButton({ active, anyMethod, onClick }: { active: boolean; anyMethod: boolean; onClick: () => void }) {
  // The active method's own button changes its settings (the PIN, the time).
  const label = active ? 'Cambiar ajustes' : anyMethod ? 'Cambiar a este método' : 'Activar';
  return (
    <button type="button" className="security-button security-button--secondary" onClick={onClick}>
      {label}
    </button>
  );
}
