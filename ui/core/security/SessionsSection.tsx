// "Sesiones activas": the devices where the owner's account is open, and closing them. One closing
// runs at a time; each one reads the list again and tells the page, whose overview counts the phone.
import { useCallback, useEffect, useRef, useState } from 'react';
import {
  listSignInSessions,
  revokeOtherSignInSessions,
  revokeSignInSession,
  type SignInSessionsAnswer,
} from '../api/sessions';
import { useMounted } from '../auth/useMounted';
import { sessionAge } from './sessionAge';

type Busy = { kind: 'one'; id: number } | { kind: 'others' } | null;

export function SessionsSection({ onChanged }: { onChanged: () => void }) {
  const mounted = useMounted();
  const [answer, setAnswer] = useState<SignInSessionsAnswer | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [busy, setBusy] = useState<Busy>(null);
  const [confirming, setConfirming] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);

  const load = useCallback(async () => {
    try {
      const next = await listSignInSessions();
      if (!mounted.current) return;
      setAnswer({ ...next, sessions: Array.isArray(next?.sessions) ? next.sessions : [] });
      setLoadFailed(false);
    } catch {
      if (mounted.current) setLoadFailed(true);
    }
  }, [mounted]);

  useEffect(() => {
    void load();
  }, [load]);

  async function revoke(next: Exclude<Busy, null>, action: () => Promise<void>, failure: string) {
    if (running.current) return;
    running.current = true;
    setBusy(next);
    setError(null);
    let failed = false;
    try {
      await action();
    } catch {
      failed = true;
    }
    await load();
    running.current = false;
    if (!mounted.current) return;
    setBusy(null);
    if (failed) setError(failure);
    else setConfirming(false);
    onChanged();
  }

  const others = answer?.sessions.filter((s) => !s.is_current) ?? [];

  return (
    <div className="security-section" data-testid="sessions">
      <p>
        Cada persona ve solo sus propias sesiones. Si ves un dispositivo que no reconoces, ciérralo: esa sesión termina
        en ese mismo momento.
      </p>
      {answer === null ? (
        loadFailed ? (
          <p className="security-error" role="alert">
            No se pudieron cargar las sesiones.
          </p>
        ) : (
          <p className="security-hint" role="status">
            Cargando…
          </p>
        )
      ) : (
        <>
          {answer.current_session_legacy === true && (
            <div className="security-note security-note--warn">
              <p>
                <strong>Tu sesión actual no está listada.</strong> Cierra sesión y vuelve a entrar en cada dispositivo
                para que su sesión quede registrada.
              </p>
            </div>
          )}
          {answer.sessions.length === 0 ? (
            <p>
              No tenemos sesiones registradas para esta cuenta. Las sesiones se empiezan a registrar la próxima vez que
              entres con tu correo y contraseña.
            </p>
          ) : (
            <ul className="security-sessions" aria-label="Sesiones">
              {answer.sessions.map((session) => {
                const age = sessionAge(session.last_seen_at);
                const closing = busy?.kind === 'one' && busy.id === session.id;
                return (
                  <li key={session.id} className="security-session" data-session-id={session.id}>
                    <p className="security-session__name">
                      {session.device_label || 'Dispositivo desconocido'}
                      {session.is_current && <span className="security-badge">Este equipo</span>}
                    </p>
                    {session.ip && <p className="security-hint">IP {session.ip}</p>}
                    {age && <p className="security-hint">Activa {age}</p>}
                    {!session.is_current && (
                      <div className="security-actions">
                        <button
                          type="button"
                          className="security-button security-button--secondary"
                          disabled={busy !== null}
                          aria-label={
                            closing ? undefined : `Cerrar ${session.device_label || 'Dispositivo desconocido'}`
                          }
                          onClick={() =>
                            void revoke(
                              { kind: 'one', id: session.id },
                              () => revokeSignInSession(session.id),
                              'No se pudo revocar la sesión.',
                            )
                          }
                        >
                          {closing ? 'Cerrando…' : 'Cerrar'}
                        </button>
                      </div>
                    )}
                  </li>
                );
              })}
            </ul>
          )}
          {error && (
            <p className="security-error" role="alert">
              {error}
            </p>
          )}
          {others.length > 0 && !confirming && (
            <div className="security-actions">
              <button
                type="button"
                className="security-button security-button--danger"
                disabled={busy !== null}
                onClick={() => {
                  setError(null);
                  setConfirming(true);
                }}
              >
                Cerrar todas las otras sesiones ({others.length})
              </button>
            </div>
          )}
          {others.length > 0 && confirming && (
            <div className="security-confirm" data-testid="revoke-others-confirm">
              <p>
                Esto va a cerrar la sesión en {others.length} {others.length === 1 ? 'dispositivo' : 'dispositivos'}. La
                de este equipo se mantiene. ¿Seguro?
              </p>
              <div className="security-actions">
                <button
                  type="button"
                  className="security-button security-button--danger"
                  disabled={busy !== null}
                  onClick={() =>
                    void revoke({ kind: 'others' }, revokeOtherSignInSessions, 'No se pudo revocar las sesiones.')
                  }
                >
                  {busy?.kind === 'others' ? 'Cerrando…' : 'Sí, cerrar todas'}
                </button>
                <button
                  type="button"
                  className="security-button security-button--secondary"
                  disabled={busy !== null}
                  onClick={() => setConfirming(false)}
                >
                  Cancelar
                </button>
              </div>
            </div>
          )}
        </>
      )}
    </div>
  );
}
