import { useCallback, useEffect, useState } from 'react';
import { Link, useParams } from 'react-router';
import {
  approveMobileUnlock,
  denyMobileUnlock,
  getMobileUnlockInfo,
  type MobileUnlockInfo,
} from '../api/mobileApproval';
import { getWebauthnCredentials, webauthnAuthOptions } from '../api/webauthn';
import { formatTime } from '../dates';
import { errorMessage, isApiStatus } from '../session/errorMessage';
import { useSession } from '../session/SessionProvider';
import {
  cancelCeremony,
  isFingerprintOffered,
  runAuthenticationCeremony,
  splitCeremonyOptions,
  WebauthnCeremonyError,
} from '../session/webauthn';
import { AuthLayout } from './AuthLayout';
import { useMounted } from './useMounted';

type Load = { kind: 'loading' } | { kind: 'failed'; message: string } | { kind: 'ready'; info: MobileUnlockInfo };
type Busy = 'fingerprint' | 'approve' | 'deny' | null;

/** "/desbloquear/:token": the owner's phone approves a sign-in or a screen unlock asked for on a computer. */
export function MobileApprovalPage() {
  const { token = '' } = useParams();
  const { user } = useSession();
  const mounted = useMounted();
  const [load, setLoad] = useState<Load>({ kind: 'loading' });
  const [fingerprint, setFingerprint] = useState(false);
  const [fallback, setFallback] = useState(false);
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      const info = await getMobileUnlockInfo(token);
      if (mounted.current) setLoad({ kind: 'ready', info });
    } catch (e) {
      if (!mounted.current) return;
      const message = isApiStatus(e, 404)
        ? 'Esta solicitud no existe o no es tuya. ¿Escaneaste el código correcto?'
        : errorMessage(e, 'No pudimos cargar la solicitud.');
      setLoad({ kind: 'failed', message });
    }
  }, [token, mounted]);

  useEffect(() => {
    setLoad({ kind: 'loading' });
    void reload();
  }, [reload]);

  useEffect(() => {
    let live = true;
    void (async () => {
      if (!(await isFingerprintOffered())) return;
      try {
        const answer = await getWebauthnCredentials();
        if (live) setFingerprint(answer?.has_credentials === true);
      } catch {
        // Without the list the plain approval is offered.
      }
    })();
    return () => {
      live = false;
    };
  }, []);

  async function act(kind: Exclude<Busy, null>) {
    if (busy !== null) return;
    setBusy(kind);
    setError(null);
    try {
      if (kind === 'deny') {
        await denyMobileUnlock(token);
      } else if (kind === 'fingerprint') {
        const { ceremonyId, optionsJSON } = splitCeremonyOptions(await webauthnAuthOptions('mobile_approval', token));
        const assertion = await runAuthenticationCeremony('mobile_approval', optionsJSON);
        await approveMobileUnlock(token, { webauthn: assertion, ceremony_id: ceremonyId });
      } else {
        await approveMobileUnlock(token);
      }
      await reload();
    } catch (e) {
      if (!mounted.current) return;
      if (e instanceof WebauthnCeremonyError) {
        if (e.kind !== 'cancelled' && e.kind !== 'superseded') setFallback(true);
        setError(e.userMessage);
      } else {
        setError(errorMessage(e, kind === 'deny' ? 'No pudimos rechazar.' : 'No pudimos aprobar.'));
      }
    } finally {
      if (mounted.current) setBusy(null);
    }
  }

  if (load.kind === 'loading') {
    return (
      <AuthLayout>
        <p role="status">Cargando solicitud…</p>
      </AuthLayout>
    );
  }
  if (load.kind === 'failed') {
    return (
      <AuthLayout>
        <p className="auth-error" role="alert">
          {load.message}
        </p>
        <HomeLink final={false} />
      </AuthLayout>
    );
  }

  const { info } = load;
  const isLogin = info.purpose === 'login';
  const final = info.status !== 'pending';
  const name = typeof user?.full_name === 'string' && user.full_name.trim() !== '' ? user.full_name : 'tú';

  return (
    <AuthLayout>
      <h1>{isLogin ? 'Aprobar inicio de sesión' : 'Desbloquear computador'}</h1>
      <p>
        Estás autenticada como <strong>{name}</strong>.
      </p>
      <p className="approval-request__company">{info.company_display_name || 'Quelmora'}</p>
      <p>
        {isLogin
          ? 'Alguien con tu correo y contraseña está intentando iniciar sesión.'
          : `Solicitud de ${info.requester_full_name ?? ''}`}
      </p>
      {(info.requester_label || info.requester_ip) && (
        <p className="auth-hint">
          Solicitando desde{' '}
          {[info.requester_label, info.requester_ip ? `IP ${info.requester_ip}` : null].filter(Boolean).join(' · ')}
        </p>
      )}
      {isLogin && !final && (
        <p className="auth-warning">
          Si no reconoces este dispositivo, toca "No fui yo": alguien más tiene tu contraseña.
        </p>
      )}
      <p className="auth-hint">Vence: {formatTime(info.expires_at)}</p>

      {!final && (
        <div className="approval-request__actions">
          {fingerprint && !fallback ? (
            <>
              <button type="button" className="auth-button" disabled={busy !== null} onClick={() => act('fingerprint')}>
                {busy === 'fingerprint' ? 'Verificando…' : 'Sí, soy yo. Usar huella'}
              </button>
              {busy === 'fingerprint' ? (
                <button type="button" className="auth-link-button" onClick={() => cancelCeremony()}>
                  Cancelar la verificación
                </button>
              ) : (
                <button
                  type="button"
                  className="auth-link-button"
                  disabled={busy !== null}
                  onClick={() => act('approve')}
                >
                  {busy === 'approve' ? 'Aprobando…' : '¿La huella no funciona? Aprobar sin huella'}
                </button>
              )}
            </>
          ) : (
            <button type="button" className="auth-button" disabled={busy !== null} onClick={() => act('approve')}>
              {busy === 'approve' ? 'Aprobando…' : fallback ? 'Aprobar sin huella' : 'Sí, soy yo. Aprobar'}
            </button>
          )}
          {fallback && (
            <>
              <Link to="/configuracion/seguridad#huella">Revisar huella</Link>
              <button
                type="button"
                className="auth-link-button"
                disabled={busy !== null}
                onClick={() => {
                  setFallback(false);
                  setError(null);
                }}
              >
                Probar la huella otra vez
              </button>
            </>
          )}
          <button
            type="button"
            className="auth-button auth-button--danger"
            disabled={busy !== null}
            onClick={() => act('deny')}
          >
            {busy === 'deny' ? 'Rechazando…' : 'No fui yo'}
          </button>
        </div>
      )}

      {error && (
        <p className="auth-error" role="alert">
          {error}
        </p>
      )}

      {final && <FinalState status={info.status} isLogin={isLogin} />}
      <HomeLink final={final} />
    </AuthLayout>
  );
}

function FinalState({ status, isLogin }: { status: string; isLogin: boolean }) {
  // A sign-in already used by the computer was approved first.
  if (status === 'approved' || status === 'consumed') {
    return (
      <div className="approval-request__final approval-request__final--ok">
        <p className="approval-request__title">
          <span aria-hidden="true">✓</span> {isLogin ? 'Inicio aprobado' : 'Desbloqueado'}
        </p>
        <p>Listo. Vuelve al computador, ya puedes seguir trabajando.</p>
      </div>
    );
  }
  if (status === 'denied') {
    return (
      <div className="approval-request__final">
        <p className="approval-request__title">Solicitud rechazada</p>
        <p className="auth-hint">Si fuiste tú, genera un código nuevo en el computador y escanéalo otra vez.</p>
      </div>
    );
  }
  return (
    <div className="approval-request__final">
      <p className="approval-request__title">Código expirado</p>
      <p className="auth-hint">El código dura 5 minutos. Genera uno nuevo en el computador y escanéalo otra vez.</p>
    </div>
  );
}

function HomeLink({ final }: { final: boolean }) {
  return (
    <p className="auth-links">
      <Link to="/">{final ? 'Volver a Quelmora' : 'Ir al inicio de Quelmora'}</Link>
    </p>
  );
}
