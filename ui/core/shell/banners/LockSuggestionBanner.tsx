import { useState } from 'react';
import { Link } from 'react-router';
import { useSession } from '../../session/SessionProvider';
import { readItem, writeItem } from '../../session/storage';

export const LOCK_SUGGESTION_DISMISSED_KEY = 'quelmora.screenLockBannerDismissedUntil';
export const LOCK_SUGGESTION_PAUSE_MS = 7 * 24 * 60 * 60 * 1000;

function pausedNow(now: number): boolean {
  const until = Number(readItem(LOCK_SUGGESTION_DISMISSED_KEY));
  return Number.isFinite(until) && until > now;
}

/** Asks an owner without a screen lock to set one up; "later" means a week later on this device. */
export function LockSuggestionBanner() {
  const { user } = useSession();
  const [paused, setPaused] = useState(() => pausedNow(Date.now()));
  if (paused || user?.role !== 'owner' || user.screen_lock_enabled !== false) return null;

  function dismiss() {
    writeItem(LOCK_SUGGESTION_DISMISSED_KEY, String(Date.now() + LOCK_SUGGESTION_PAUSE_MS));
    setPaused(true);
  }

  return (
    <div className="shell-banner shell-banner--lock" role="note">
      <p className="shell-banner__text">
        <strong>Protege tu cuenta:</strong> activa un bloqueo de pantalla (PIN o aprobar desde el celular) para pausar
        la sesión si te alejas del computador. <Link to="/configuracion/seguridad">Configurar →</Link>
      </p>
      <button type="button" className="shell-banner__close" onClick={dismiss}>
        Ocultar por una semana
      </button>
    </div>
  );
}
