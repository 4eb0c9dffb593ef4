// "/configuracion/seguridad": how the owner's account is protected. The lock's status and the
// account's overview are read on opening, and again after every change and whenever the window
// comes back into focus, since the owner often sets the phone up in between.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useLocation } from 'react-router';
import {
  getScreenLockStatus,
  getSecurityOverview,
  type ScreenLockStatus,
  type SecurityOverview,
} from '../api/screenLock';
import { useMounted } from '../auth/useMounted';
import { useSession } from '../session/SessionProvider';
import { FingerprintSection } from './FingerprintSection';
import { phoneState } from './LockForms';
import { type LockForm, ScreenLockSection } from './ScreenLockSection';
import './security.css';

/** How long a section reached by a link stays outlined. */
export const TARGET_OUTLINE_MS = 2_000;

function prefersReducedMotion(): boolean {
  try {
    return window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch {
    return false;
  }
}

export function SecurityPage() {
  const { refresh } = useSession();
  const { hash } = useLocation();
  const mounted = useMounted();
  const [status, setStatus] = useState<ScreenLockStatus | null>(null);
  const [statusError, setStatusError] = useState<string | null>(null);
  const [overview, setOverview] = useState<SecurityOverview | null>(null);
  const [overviewStale, setOverviewStale] = useState(false);
  const [checkingOverview, setCheckingOverview] = useState(false);
  const [form, setForm] = useState<LockForm>(null);
  const overviewSeq = useRef(0);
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

  // Only the latest answer counts; a failed reload keeps what was known and says it may be old.
  const loadOverview = useCallback(async () => {
    overviewSeq.current += 1;
    const seq = overviewSeq.current;
    setCheckingOverview(true);
    try {
      const answer = await getSecurityOverview();
      if (!mounted.current || seq !== overviewSeq.current) return;
      setOverview(answer);
      setOverviewStale(false);
    } catch {
      if (!mounted.current || seq !== overviewSeq.current) return;
      setOverviewStale(true);
    } finally {
      if (mounted.current && seq === overviewSeq.current) setCheckingOverview(false);
    }
  }, [mounted]);

  useEffect(() => {
    void loadStatus();
    void loadOverview();
  }, [loadStatus, loadOverview]);

  useEffect(() => {
    const onFocus = () => {
      void loadOverview();
      void refresh();
    };
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [loadOverview, refresh]);

  useEffect(() => {
    if (hash !== '#huella' || !fingerprints.current) return;
    const section = fingerprints.current;
    section.scrollIntoView?.({ block: 'center', behavior: prefersReducedMotion() ? 'auto' : 'smooth' });
    section.focus({ preventScroll: true });
    section.classList.add('security-section--outlined');
    const timer = setTimeout(() => section.classList.remove('security-section--outlined'), TARGET_OUTLINE_MS);
    return () => clearTimeout(timer);
  }, [hash]);

  const changed = useCallback(() => {
    setForm(null);
    void loadStatus();
    void loadOverview();
    void refresh();
  }, [loadStatus, loadOverview, refresh]);

  // An overview that never arrived is "unknown"; one that failed to reload is stale.
  const phone = phoneState(overview, overviewStale);

  return (
    <div className="security-page">
      <header className="security-header">
        <h2>Seguridad</h2>
        <p>
          Protege tu cuenta y elige cómo se desbloquea Quelmora. Si es tu primera vez acá, parte por la lista de pasos:
          te guía en orden.
        </p>
      </header>

      <section className="security-group" aria-labelledby="security-phone">
        <h3 id="security-phone" className="security-group__title">
          Tu celular
        </h3>
        <p className="security-group__lead">El celular es tu llave: recibe los avisos y confirma que eres tú.</p>
        <FingerprintSection ref={fingerprints} />
      </section>

      <section className="security-group" aria-labelledby="security-lock">
        <h3 id="security-lock" className="security-group__title">
          Bloqueo de pantalla
        </h3>
        <p className="security-group__lead">
          Si pasas un rato sin tocar el computador, tapamos la pantalla y pedimos confirmar que sigues tú. La sesión no
          se cierra: todo queda donde lo dejaste. Por defecto está desactivado. Las vendedoras (rol cajera) no usan
          bloqueo.
        </p>
        <ScreenLockSection
          status={status}
          statusError={statusError}
          form={form}
          openForm={setForm}
          onChanged={changed}
          phone={phone}
          onRecheckPhone={() => void loadOverview()}
          recheckingPhone={checkingOverview}
        />
      </section>
    </div>
  );
}
