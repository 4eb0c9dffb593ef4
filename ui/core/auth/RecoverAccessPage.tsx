import { type FormEvent, useEffect, useRef, useState } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { recoveryLogin, requestRecovery } from '../api/auth';
import { errorMessage } from '../session/errorMessage';
import { useSession } from '../session/SessionProvider';
import { AuthLayout } from './AuthLayout';
import { FormError, FormField } from './FormField';
import { useMounted } from './useMounted';

/** "/recuperar-acceso": asks for a sign-in link, or, opened from that link, signs in with it. */
export function RecoverAccessPage() {
  const [params] = useSearchParams();
  const token = params.get('token');
  return token ? <RecoveryLinkSignIn token={token} /> : <RecoveryRequest />;
}

function RecoveryRequest() {
  const [email, setEmail] = useState('');
  const [sent, setSent] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const mounted = useMounted();
  const address = email.trim();

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || address === '') return;
    setBusy(true);
    setError(null);
    try {
      await requestRecovery(address);
      if (mounted.current) setSent(true);
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No pudimos procesar tu solicitud.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  if (sent) {
    return (
      <AuthLayout>
        <h1>Revisa tu correo</h1>
        <p>
          Si esa cuenta tiene un correo de recuperación confirmado, le enviamos un link para entrar. El link sirve una
          sola vez y vence en 20 minutos.
        </p>
        <p className="auth-links">
          <Link to="/login">Volver al inicio de sesión</Link>
        </p>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout>
      <h1>Recuperar acceso</h1>
      <p className="auth-lead">
        ¿Perdiste tu celular o tu contraseña? Te mandamos un link a tu correo de recuperación para entrar directo.
      </p>
      <form onSubmit={submit}>
        <FormField
          label="Tu correo de inicio de sesión"
          type="email"
          name="email"
          autoComplete="username"
          value={email}
          onChange={(e) => setEmail(e.target.value)}
        />
        <FormError text={error} />
        <button type="submit" className="auth-button" disabled={busy || address === ''}>
          {busy ? 'Enviando…' : 'Enviarme el link'}
        </button>
      </form>
      <p className="auth-links">
        <Link to="/login">Volver al inicio de sesión</Link>
      </p>
    </AuthLayout>
  );
}

function RecoveryLinkSignIn({ token }: { token: string }) {
  const { loginWithToken } = useSession();
  const navigate = useNavigate();
  const [error, setError] = useState<string | null>(null);
  const mounted = useMounted();
  // The link works once: the request must not leave twice for one page.
  const usedToken = useRef<string | null>(null);

  useEffect(() => {
    if (usedToken.current === token) return;
    usedToken.current = token;
    void (async () => {
      try {
        const answer = await recoveryLogin(token);
        await loginWithToken(answer);
        if (mounted.current) navigate('/', { replace: true });
      } catch (e) {
        if (mounted.current) setError(errorMessage(e, 'No pudimos validar el link.'));
      }
    })();
  }, [token, loginWithToken, navigate, mounted]);

  if (error !== null) {
    return (
      <AuthLayout>
        <h1>No pudimos usar el link</h1>
        <p className="auth-error" role="alert">
          {error}
        </p>
        <p className="auth-links">
          <Link to="/recuperar-acceso">Pedir un link nuevo</Link>
          <Link to="/login">Volver al inicio de sesión</Link>
        </p>
      </AuthLayout>
    );
  }
  return (
    <AuthLayout>
      <h1>Entrando a tu cuenta…</h1>
      <p>Un momento, validando tu link.</p>
    </AuthLayout>
  );
}
