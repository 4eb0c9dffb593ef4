import { useEffect, useId, useRef, useState } from 'react';
import { unlockWithPin } from '../api/screenLock';
import { useMounted } from '../auth/useMounted';
import { errorMessage, isApiStatus } from '../session/errorMessage';
import { attemptsLeftText, MAX_UNLOCK_ATTEMPTS, TOO_MANY_ATTEMPTS_MESSAGE } from './attempts';
import { PIN_MIN_DIGITS, PinField } from './PinField';

/** How long typing must pause, with four digits or more, before the entry is sent by itself. */
export const PIN_AUTO_SUBMIT_PAUSE_MS = 1_500;
const SHAKE_MS = 400;

export interface UnlockAttempts {
  /** Counts one wrong entry; answers how many there have been, signing out at the limit. */
  countFailure: () => number;
  limitReached: boolean;
}

/**
 * The PIN on the lock screen. It is sent by itself once typing pauses with four digits or more (an
 * eight-digit entry goes at once): sending after the fourth digit would spend one of the five
 * attempts on every longer PIN.
 */
export function PinUnlock({ attempts, onUnlocked }: { attempts: UnlockAttempts; onUnlocked: () => void }) {
  const hintId = useId();
  const fieldId = useId();
  const mounted = useMounted();
  const [pin, setPin] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [shaking, setShaking] = useState(false);
  const [refusals, setRefusals] = useState(0);
  const sending = useRef(false);
  const shakeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(shakeTimer.current), []);

  function refuse(message: string) {
    setPin('');
    setError(message);
    setShaking(true);
    setRefusals((n) => n + 1);
    clearTimeout(shakeTimer.current);
    shakeTimer.current = setTimeout(() => setShaking(false), SHAKE_MS);
  }

  async function submit(entry: string) {
    if (sending.current || attempts.limitReached || entry.length < PIN_MIN_DIGITS) return;
    sending.current = true;
    setBusy(true);
    try {
      await unlockWithPin(entry);
      if (mounted.current) onUnlocked();
    } catch (e) {
      if (!mounted.current) return;
      if (isApiStatus(e, 429)) {
        // The service's own lockout: the screen's count stays as it was.
        refuse(errorMessage(e, 'No pudimos validar el PIN. Revisa la conexión.'));
        return;
      }
      const used = attempts.countFailure();
      if (used >= MAX_UNLOCK_ATTEMPTS) refuse(TOO_MANY_ATTEMPTS_MESSAGE);
      else if (isApiStatus(e, 401)) refuse(`PIN incorrecto. ${attemptsLeftText(used)}`);
      else refuse('No pudimos validar el PIN. Revisa la conexión.');
    } finally {
      sending.current = false;
      if (mounted.current) setBusy(false);
    }
  }

  // biome-ignore lint/correctness/useExhaustiveDependencies: the pause restarts with each change of the entry
  useEffect(() => {
    if (pin.length < PIN_MIN_DIGITS) return;
    const timer = setTimeout(() => void submit(pin), pin.length === 8 ? 0 : PIN_AUTO_SUBMIT_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [pin]);

  return (
    <div className="lock-pin">
      <label htmlFor={fieldId} className="lock-label">
        Tu PIN
      </label>
      <PinField
        id={fieldId}
        value={pin}
        onChange={(digits) => {
          setPin(digits);
          if (digits !== '' && !attempts.limitReached) setError(null);
        }}
        onEnter={() => void submit(pin)}
        disabled={busy || attempts.limitReached}
        shaking={shaking}
        autoFocus
        focusSignal={refusals}
        describedBy={hintId}
      />
      {error ? (
        <p id={hintId} className="lock-error" role="alert">
          {error}
        </p>
      ) : (
        <p id={hintId} className="lock-hint">
          4 a 8 dígitos. Se valida automáticamente.
        </p>
      )}
    </div>
  );
}
