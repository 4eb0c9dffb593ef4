// "/configuracion/seguridad": how the owner's account is protected. The lock's status and the
// account's overview are read on opening; the overview and the session are read again after every
// change and whenever the window comes back into focus, since the owner often sets the phone up in
// between. A failed load of one part never blocks the others.
import { type ReactNode, useCallback, useEffect, useRef, useState } from 'react';
import { useLocation } from 'react-router';
import { getScreenLockStatus, type ScreenLockStatus } from '../api/screenLock';
import { useMounted } from '../auth/useMounted';
import { useSession } from '../session/SessionProvider';
import { Checklist } from './Checklist';
import { FingerprintSection } from './FingerprintSection';
import { phoneState } from './formParts';
import { type ApprovalForm, LoginApprovalSection } from './LoginApprovalSection';
import { NotificationsSection } from './NotificationsSection';
import { RecoveryEmailSection } from './RecoveryEmailSection';
import { type LockForm, ScreenLockSection } from './ScreenLockSection';
import { SessionsSection } from './SessionsSection';
import { SupportSection } from './SupportSection';
import { showSection } from './sectionTarget';
import { useSecurityOverview } from './useSecurityOverview';
import './security.css';

/** The action form open on the page; at most one at a time. */
type PageForm = LockForm | ApprovalForm;

function Group({ id, title, lead, children }: { id: string; title: string; lead?: string; children: ReactNode }) {
  return (
    <section className="security-group" aria-labelledby={id}>
      <h3 id={id} className="security-group__title">
        {title}
      </h3>
      {lead && <p className="security-group__lead">{lead}</p>}
      {children}
    </section>
  );
}

export function SecurityPage() {
  const { user, refresh } = useSession();
  const { hash } = useLocation();
  const mounted = useMounted();
  const overview = useSecurityOverview();
  const { reload: reloadOverview } = overview;
  const [status, setStatus] = useState<ScreenLockStatus | null>(null);
  const [statusError, setStatusError] = useState<string | null>(null);
  const [form, setForm] = useState<PageForm>(null);
  const [recoveryForm, setRecoveryForm] = useState<string | null>(null);
  const fingerprints = useRef<HTMLElement>(null);

  const loadStatus = useCallback(async () => {
    try {
      const answer = await getScreenLockStatus();
      if (!mounted.current) return;
      setStatus(answer);
      setStatusError(null);
    } catch {
      if (mounted.current) setStatusError('No se pudo cargar el estado del bloqueo.');
    }
  }, [mounted]);

  useEffect(() => {
    void loadStatus();
  }, [loadStatus]);

  useEffect(() => {
    const onFocus = () => {
      void reloadOverview();
      void refresh();
    };
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [reloadOverview, refresh]);

  useEffect(() => {
    if (hash === '#huella' && fingerprints.current) showSection('huella');
  }, [hash]);

  const changed = useCallback(() => {
    setForm(null);
    void loadStatus();
    void reloadOverview();
    void refresh();
  }, [loadStatus, reloadOverview, refresh]);

  // Sessions and the support switch change neither the lock nor the open form.
  const sessionsChanged = useCallback(() => {
    void reloadOverview();
    void refresh();
  }, [reloadOverview, refresh]);

  const phone = phoneState(overview.overview, overview.stale);
  const recheckPhone = () => void reloadOverview();

  return (
    <div className="security-page">
      <header className="security-header">
        <h2>Seguridad</h2>
        <p>
          Protege tu cuenta y elige cómo se desbloquea Quelmora. Si es tu primera vez acá, parte por la lista de pasos:
          te guía en orden.
        </p>
      </header>

      <Checklist user={user} overview={overview} loginApprovalOn={status?.require_mobile_login_approval === true} />

      <Group
        id="security-account"
        title="Protege tu cuenta"
        lead="Tu red de recuperación primero; después, la aprobación de inicios de sesión."
      >
        <RecoveryEmailSection
          user={user}
          formAddress={recoveryForm}
          openForm={setRecoveryForm}
          closeForm={() => setRecoveryForm(null)}
          onSaved={sessionsChanged}
        />
        <LoginApprovalSection
          status={status}
          statusError={statusError}
          recoveryVerified={user?.recovery_email_verified === true}
          phone={phone}
          overviewCurrent={overview.overview !== null && !overview.stale}
          form={form === 'enable-approval' || form === 'disable-approval' ? form : null}
          openForm={setForm}
          onChanged={changed}
          onSetUpRecovery={() => {
            setRecoveryForm('');
            showSection('correo-recuperacion');
          }}
          onRecheckPhone={recheckPhone}
          recheckingPhone={overview.checking}
        />
      </Group>

      <Group
        id="security-phone"
        title="Tu celular"
        lead="El celular es tu llave: recibe los avisos y confirma que eres tú."
      >
        <NotificationsSection />
        <FingerprintSection ref={fingerprints} />
      </Group>

      <Group
        id="security-lock"
        title="Bloqueo de pantalla"
        lead="Si pasas un rato sin tocar el computador, tapamos la pantalla y pedimos confirmar que sigues tú. La sesión no se cierra: todo queda donde lo dejaste. Por defecto está desactivado. Las vendedoras (rol cajera) no usan bloqueo."
      >
        <ScreenLockSection
          status={status}
          statusError={statusError}
          form={form === 'disable' || form === 'mobile' || form === 'pin' ? form : null}
          openForm={setForm}
          onChanged={changed}
          phone={phone}
          onRecheckPhone={recheckPhone}
          recheckingPhone={overview.checking}
        />
      </Group>

      <Group
        id="security-sessions"
        title="Sesiones activas"
        lead="Todos los dispositivos donde tu cuenta está abierta."
      >
        <SessionsSection onChanged={sessionsChanged} />
      </Group>

      <Group id="security-support" title="Soporte">
        <SupportSection />
      </Group>
    </div>
  );
}
