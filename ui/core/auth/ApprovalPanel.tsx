import { QRCodeSVG } from 'qrcode.react';
import { useEffect, useRef, useState } from 'react';
import { Link } from 'react-router';
import { getLoginPendingStatus, type PendingLogin, type PendingLoginStatus, resendLoginPush } from '../api/auth';
import { formatTime } from '../dates';
import { ApprovalPoller, type ApprovalView } from '../session/approvalPoller';
import { errorMessage } from '../session/errorMessage';
import { useSession } from '../session/SessionProvider';
import { CopyLink } from './CopyLink';
import { useMounted } from './useMounted';

export const PENDING_LOGIN_POLL_MS = 2000;

export interface ApprovalPanelProps {
  pending: PendingLogin;
  /** Signed in: open the destination. */
  onSignedIn: () => void;
  /** Back to the password form for the same account, with the password emptied. */
  onUsePassword: () => void;
  /** Back to an empty password form. */
  onOtherAccount: () => void;
}

/** A sign-in waiting for the user's phone: the notification, the QR code and the link to approve it. */
export function ApprovalPanel({ pending, onSignedIn, onUsePassword, onOtherAccount }: ApprovalPanelProps) {
  const { completeApprovedLogin } = useSession();
  const [view, setView] = useState<ApprovalView>({ state: 'pending', error: null });
  const [resending, setResending] = useState(false);
  const [resendNote, setResendNote] = useState<string | null>(null);
  const mounted = useMounted();
  const signedIn = useRef(onSignedIn);
  signedIn.current = onSignedIn;

  const token = pending.pending_token;
  useEffect(() => {
    const poller = new ApprovalPoller<PendingLoginStatus>({
      poll: () => getLoginPendingStatus(token),
      intervalMs: PENDING_LOGIN_POLL_MS,
      approvalNeedsToken: true,
      onApproved: async (status) => {
        await completeApprovedLogin(status);
        signedIn.current();
      },
      approvalFailureMessage: 'No pudimos completar el login.',
      onChange: setView,
    });
    setView(poller.current);
    poller.start();
    return () => poller.close();
  }, [token, completeApprovedLogin]);

  async function resend() {
    setResending(true);
    setResendNote(null);
    try {
      const answer = await resendLoginPush(token);
      if (mounted.current) setResendNote(typeof answer?.message === 'string' ? answer.message : null);
    } catch (error) {
      if (mounted.current) setResendNote(errorMessage(error, 'No se pudo reenviar la notificación.'));
    } finally {
      if (mounted.current) setResending(false);
    }
  }

  const { state, error } = view;
  return (
    <section className="approval-panel" aria-live="polite">
      <h1>Aprueba desde tu celular</h1>
      <p>
        Tu cuenta tiene aprobación en dos pasos. Te enviamos una notificación a tu celular: tócala y confirma con tu
        huella para entrar.
      </p>

      {state === 'pending' && (
        <>
          <button type="button" className="auth-button auth-button--secondary" disabled={resending} onClick={resend}>
            {resending ? 'Reenviando…' : 'Reenviar notificación al celular'}
          </button>
          {resendNote && <p className="auth-note">{resendNote}</p>}
          <p>O escanea el código con la cámara de tu celular:</p>
          <div className="approval-panel__qr" data-testid="approval-qr">
            <QRCodeSVG value={pending.unlock_url} size={200} level="M" title="Código para aprobar el ingreso" />
          </div>
          <p className="auth-hint">Vence a las {formatTime(pending.expires_at)}.</p>
          <details className="approval-panel__link">
            <summary>¿No puedes escanear? Usa el link</summary>
            <p>
              Copia este link y ábrelo en cualquier dispositivo donde ya tengas tu sesión Quelmora iniciada — apruebas
              desde ahí.
            </p>
            <CopyLink value={pending.unlock_url} />
          </details>
          <button type="button" className="auth-link-button" onClick={onOtherAccount}>
            Cancelar e ingresar otra cuenta
          </button>
        </>
      )}

      {state === 'approved' && <p className="approval-panel__state approval-panel__state--ok">✓ Entrando…</p>}
      {state === 'denied' && <p className="approval-panel__state approval-panel__state--err">Rechazado</p>}
      {(state === 'expired' || state === 'consumed') && (
        <p className="approval-panel__state approval-panel__state--err">Código expirado</p>
      )}

      {error && (
        <p className="auth-error" role="alert">
          {error}
        </p>
      )}

      {(state === 'denied' || state === 'expired' || state === 'consumed' || (state === 'approved' && error)) && (
        <>
          <p>Pide un código nuevo para volver a intentar.</p>
          <button type="button" className="auth-button" onClick={onUsePassword}>
            Volver a poner mi clave
          </button>
        </>
      )}

      <p className="auth-links">
        <Link to="/recuperar-acceso">¿Perdiste tu celular? Recuperar acceso por correo</Link>
      </p>
    </section>
  );
}
