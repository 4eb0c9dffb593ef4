import { useEffect, useState } from 'react';
import { unlockWithFingerprint } from '../api/screenLock';
import { getWebauthnCredentials, webauthnAuthOptions } from '../api/webauthn';
import { useMounted } from '../auth/useMounted';
import {
  cancelCeremony,
  isFingerprintOffered,
  runAuthenticationCeremony,
  splitCeremonyOptions,
  WebauthnCeremonyError,
} from '../session/webauthn';

/** Whether this device can unlock with a fingerprint: ceremonies offered and a credential registered. */
export function useFingerprintUnlockOffered(): boolean {
  const [offered, setOffered] = useState(false);
  useEffect(() => {
    let live = true;
    void (async () => {
      if (!(await isFingerprintOffered())) return;
      try {
        const answer = await getWebauthnCredentials();
        if (live) setOffered(answer?.has_credentials === true);
      } catch {
        // Without the list the PIN is enough.
      }
    })();
    return () => {
      live = false;
    };
  }, []);
  return offered;
}

/** "Desbloquear con huella", under the PIN entry. */
export function FingerprintUnlock({ onUnlocked }: { onUnlocked: () => void }) {
  const mounted = useMounted();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function unlock() {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      const { ceremonyId, optionsJSON } = splitCeremonyOptions(await webauthnAuthOptions('screen_unlock'));
      const assertion = await runAuthenticationCeremony('screen_unlock', optionsJSON);
      await unlockWithFingerprint(assertion, ceremonyId);
      if (mounted.current) onUnlocked();
    } catch (e) {
      if (!mounted.current) return;
      setError(e instanceof WebauthnCeremonyError ? e.userMessage : 'No pudimos validar la huella. Usa tu PIN.');
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  useEffect(() => () => cancelCeremony(), []);

  return (
    <div className="lock-fingerprint">
      <button type="button" className="lock-button lock-button--secondary" disabled={busy} onClick={unlock}>
        {busy ? 'Verificando…' : 'Desbloquear con huella'}
      </button>
      {busy && (
        <button type="button" className="lock-link" onClick={() => cancelCeremony()}>
          Cancelar y usar el PIN
        </button>
      )}
      {error && (
        <p className="lock-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
