// The guided list at the top of the security page: how far the account's recovery net is, and a
// way to each step still open. It never blocks the cards below it, whatever happens to its load.
import type { User } from '../api/auth';
import { type ChecklistStep, checklistSteps, netReady, type StepState } from './checklist';
import { type SectionId, showSection } from './sectionTarget';
import type { OverviewState } from './useSecurityOverview';
import { browserEditionAddress } from './webAddress';

export interface ChecklistProps {
  user: User | null;
  overview: OverviewState;
  loginApprovalOn: boolean;
}

const STATE_TEXT: Record<StepState, string> = { done: 'Listo', partial: 'A medias', todo: 'Por hacer' };

function SectionLink({ section, children }: { section: SectionId; children: string }) {
  return (
    <a
      href={`#${section}`}
      onClick={(event) => {
        if (showSection(section)) event.preventDefault();
      }}
    >
      {children}
    </a>
  );
}

function StepText({
  step,
  user,
  loginApprovalOn,
  overview,
}: { step: ChecklistStep; user: User | null } & {
  loginApprovalOn: boolean;
  overview: NonNullable<OverviewState['overview']>;
}) {
  switch (step.key) {
    case 'recovery':
      if (step.state === 'done') return <p>Verificado: {user?.recovery_email}.</p>;
      if (step.state === 'partial') {
        return <p>Guardaste {user?.recovery_email}, pero falta abrir el enlace que te enviamos para confirmarlo.</p>;
      }
      return <p>Un correo personal para volver a entrar si pierdes tu celular o tu contraseña.</p>;
    case 'phone':
      if (step.state === 'done') return <p>Conectado: {overview.mobile_session_label || 'celular'}.</p>;
      return (
        <>
          <p>
            Abre {browserEditionAddress()} en el navegador de tu celular y entra con tu correo y contraseña. La sesión
            del celular se cierra sola si pasa un mes sin usarla.
          </p>
          {loginApprovalOn && (
            <p>
              <strong>No cierres la sesión de este computador:</strong> primero desactiva la aprobación al iniciar
              sesión, entra en tu celular y vuelve a activarla.
            </p>
          )}
        </>
      );
    case 'notifications':
      if (step.state === 'done') return <p>Tu celular recibe los avisos.</p>;
      if (step.state === 'partial') return <p>Otro dispositivo recibe los avisos, pero tu celular todavía no.</p>;
      return <p>Activa los avisos en tu celular para enterarte de cada solicitud.</p>;
    case 'fingerprint':
      if (step.state === 'done') {
        const n = overview.fingerprint_count;
        return <p>{n === 1 ? 'Tienes 1 credencial registrada.' : `Tienes ${n} credenciales registradas.`}</p>;
      }
      return <p>Aprueba con tu huella o Face ID en vez de escribir claves.</p>;
  }
}

function StepMark({ state, number }: { state: StepState; number: number }) {
  const mark = state === 'done' ? '✓' : state === 'partial' ? '!' : String(number);
  return (
    <span className={`security-step__mark security-step__mark--${state}`}>
      <span aria-hidden="true">{mark}</span>
      <span className="security-visually-hidden">
        Paso {number}: {STATE_TEXT[state]}.
      </span>
    </span>
  );
}

function RecheckButton({ overview }: { overview: OverviewState }) {
  return (
    <button
      type="button"
      className="security-button security-button--secondary"
      disabled={overview.checking}
      onClick={() => void overview.reload()}
    >
      {overview.checking ? 'Revisando…' : 'Revisar de nuevo'}
    </button>
  );
}

function StaleNote({ overview }: { overview: OverviewState }) {
  if (!overview.stale) return null;
  return (
    <p className="security-note security-note--warn" role="status">
      No pudimos actualizar este estado hace un momento — puede estar desactualizado. Toca el botón de actualizar para
      reintentar.
    </p>
  );
}

export function Checklist({ user, overview, loginApprovalOn }: ChecklistProps) {
  const current = overview.overview;
  if (current === null) {
    return (
      <section className="security-section" aria-label="Estado de tu seguridad" data-testid="security-checklist">
        {overview.stale ? (
          <>
            <p role="status">No pudimos revisar el estado de tu seguridad. Las tarjetas de abajo funcionan igual.</p>
            <div className="security-actions">
              <button
                type="button"
                className="security-button security-button--secondary"
                disabled={overview.checking}
                onClick={() => void overview.reload()}
              >
                {overview.checking ? 'Revisando…' : 'Reintentar'}
              </button>
            </div>
          </>
        ) : (
          <p className="security-hint" role="status">
            Revisando el estado de tu seguridad…
          </p>
        )}
      </section>
    );
  }

  const steps = checklistSteps(user, current, loginApprovalOn);

  if (netReady(steps)) {
    const fingerprints = steps.find((step) => step.key === 'fingerprint')?.state === 'done';
    return (
      <section className="security-section" aria-labelledby="checklist-ready" data-testid="security-checklist">
        <h3 id="checklist-ready">Tu red de seguridad está lista</h3>
        <p>
          Tu correo de recuperación está verificado, tu {current.mobile_session_label || 'celular'} está conectado y las
          notificaciones están activas.
        </p>
        {!loginApprovalOn && (
          <p>
            Si quieres una capa más, activa la{' '}
            <SectionLink section="aprobacion-login">aprobación al iniciar sesión</SectionLink>.
          </p>
        )}
        {!fingerprints && (
          <p>
            También puedes <SectionLink section="huella">registrar tu huella</SectionLink> para aprobar más rápido.
          </p>
        )}
        <StaleNote overview={overview} />
        <div className="security-actions">
          <RecheckButton overview={overview} />
        </div>
      </section>
    );
  }

  const done = steps.filter((step) => step.state === 'done').length;
  return (
    <section className="security-section" aria-labelledby="checklist-title" data-testid="security-checklist">
      <h3 id="checklist-title">Deja tu cuenta a prueba de sustos</h3>
      <p className="security-hint">
        {done} de {steps.length} listos
      </p>
      <ol className="security-steps">
        {steps.map((step, index) => (
          <li key={step.key} className={`security-step security-step--${step.state}`} data-step={step.key}>
            <StepMark state={step.state} number={index + 1} />
            <div className="security-step__body">
              <p className="security-step__title">
                {step.title}
                {step.optional && <span className="security-hint"> (opcional)</span>}
              </p>
              <StepText step={step} user={user} loginApprovalOn={loginApprovalOn} overview={current} />
              {step.action && (
                <div className="security-actions">
                  <button
                    type="button"
                    className="security-button security-button--secondary"
                    onClick={() => showSection(step.action?.section as SectionId)}
                  >
                    {step.action.label}
                  </button>
                </div>
              )}
            </div>
          </li>
        ))}
      </ol>
      <StaleNote overview={overview} />
      <div className="security-actions">
        <RecheckButton overview={overview} />
      </div>
    </section>
  );
}
