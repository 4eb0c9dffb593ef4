import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { shownCompanyName } from '../session/names';
import { useSession } from '../session/SessionProvider';
import { MAX_UNLOCK_ATTEMPTS, SIGN_OUT_DELAY_MS } from './attempts';
import { FingerprintUnlock, useFingerprintUnlockOffered } from './FingerprintUnlock';
import { PasswordFallback } from './PasswordFallback';
import { PhoneUnlockPanel } from './PhoneUnlockPanel';
import { PinUnlock, type UnlockAttempts } from './PinUnlock';
import './lock.css';

type MobileView = 'phone' | 'pin' | 'password';

/**
 * "Sesión pausada": covers the whole frame while the screen is locked. The session stays open
 * underneath; only an unlock, or signing out, removes the cover.
 */
export function ScreenLockOverlay() {
  const { user, company, unlockScreen, refresh, logout } = useSession();
  const titleId = useId();
  const offersFingerprint = useFingerprintUnlockOffered();
  const [mobileView, setMobileView] = useState<MobileView>('phone');
  const [confirmingSignOut, setConfirmingSignOut] = useState(false);
  const [limitReached, setLimitReached] = useState(false);
  const used = useRef(0);
  const signOutTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(signOutTimer.current), []);

  // The count starts at zero each time the cover opens, and is shared by the PIN and the password.
  const attempts = useMemo<UnlockAttempts>(
    () => ({
      countFailure: () => {
        used.current += 1;
        if (used.current >= MAX_UNLOCK_ATTEMPTS && signOutTimer.current === undefined) {
          setLimitReached(true);
          signOutTimer.current = setTimeout(logout, SIGN_OUT_DELAY_MS);
        }
        return used.current;
      },
      limitReached,
    }),
    [limitReached, logout],
  );

  const firstName = (typeof user?.full_name === 'string' ? user.full_name : '').trim().split(/\s+/)[0] ?? '';
  const companyName = shownCompanyName(company);
  const mobile = user?.screen_lock_method === 'mobile';

  function afterPasswordFallback() {
    unlockScreen();
    // The lock is off now: the session's user says so after a refresh.
    void refresh();
  }

  return (
    <div className="lock-overlay">
      <div className="lock-panel" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <h2 id={titleId} className="lock-title">
          Sesión pausada
        </h2>
        <p className="lock-greeting">
          {firstName ? `Hola ${firstName}` : 'Hola'}. Por inactividad{companyName ? ` en ${companyName}` : ''} pedimos
          confirmación para continuar.
        </p>

        {!mobile && (
          <>
            <PinUnlock attempts={attempts} onUnlocked={unlockScreen} />
            {offersFingerprint && !limitReached && <FingerprintUnlock onUnlocked={unlockScreen} />}
          </>
        )}

        {mobile && mobileView === 'phone' && (
          <>
            <PhoneUnlockPanel onUnlocked={unlockScreen} />
            <div className="lock-alternatives">
              {user?.screen_lock_has_backup_pin === true && (
                <button type="button" className="lock-link" onClick={() => setMobileView('pin')}>
                  Usar mi PIN
                </button>
              )}
              <button type="button" className="lock-link" onClick={() => setMobileView('password')}>
                No tengo mi celular ahora
              </button>
            </div>
          </>
        )}
        {mobile && mobileView !== 'phone' && (
          <>
            {mobileView === 'pin' ? (
              <PinUnlock attempts={attempts} onUnlocked={unlockScreen} />
            ) : (
              <PasswordFallback attempts={attempts} onUnlocked={afterPasswordFallback} />
            )}
            <button type="button" className="lock-link" onClick={() => setMobileView('phone')}>
              Volver a aprobar desde el celular
            </button>
          </>
        )}

        <div className="lock-sign-out">
          {confirmingSignOut ? (
            <>
              <p>¿Cerrar sesión completamente? Vas a tener que ingresar correo y contraseña para volver.</p>
              <div className="lock-sign-out__actions">
                <button type="button" className="lock-button lock-button--danger" onClick={logout}>
                  Sí, cerrar sesión
                </button>
                <button
                  type="button"
                  className="lock-button lock-button--secondary"
                  onClick={() => setConfirmingSignOut(false)}
                >
                  Cancelar
                </button>
              </div>
            </>
          ) : (
            <button type="button" className="lock-link" onClick={() => setConfirmingSignOut(true)}>
              Cerrar sesión
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
