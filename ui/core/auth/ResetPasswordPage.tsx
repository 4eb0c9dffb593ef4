import { type FormEvent, useEffect, useRef, useState } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { resetPassword } from '../api/auth';
import { errorMessage } from '../session/errorMessage';
import { AuthLayout } from './AuthLayout';
import { FormError, FormField } from './FormField';
import { useMounted } from './useMounted';

export const MIN_PASSWORD_LENGTH = 8;
export const BACK_TO_LOGIN_AFTER_MS = 2500;

/** "/restablecer?token=…": the page the password-reset e-mail opens. */
export function ResetPasswordPage() {
  const [params] = useSearchParams();
  const token = params.get('token') ?? '';
  const navigate = useNavigate();
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const mounted = useMounted();
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  if (token === '') {
    return (
      <AuthLayout>
        <h1>Link inválido</h1>
        <p>Este link parece estar incompleto. Pide uno nuevo desde "¿Olvidaste tu contraseña?".</p>
        <p className="auth-links">
          <Link className="auth-button" to="/recuperar">
            Pedir nuevo link
          </Link>
        </p>
      </AuthLayout>
    );
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    if (password.length < MIN_PASSWORD_LENGTH) {
      setError('La contraseña debe tener al menos 8 caracteres.');
      return;
    }
    if (password !== confirmation) {
      setError('Las contraseñas no coinciden.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await resetPassword(token, password);
      if (!mounted.current) return;
      setDone(true);
      timer.current = setTimeout(() => navigate('/login', { replace: true }), BACK_TO_LOGIN_AFTER_MS);
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo cambiar la contraseña.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  if (done) {
    return (
      <AuthLayout>
        <h1>Contraseña actualizada</h1>
        <p>Te llevamos al ingreso para entrar con tu nueva contraseña…</p>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout>
      <h1>Nueva contraseña</h1>
      <p className="auth-lead">Elige una contraseña nueva para tu cuenta de Quelmora.</p>
      <form onSubmit={submit} noValidate>
        <FormField
          label="Nueva contraseña"
          hint="Mínimo 8 caracteres."
          type="password"
          name="new-password"
          autoComplete="new-password"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <FormField
          label="Confirma la contraseña"
          type="password"
          name="confirm-password"
          autoComplete="new-password"
          value={confirmation}
          onChange={(e) => setConfirmation(e.target.value)}
        />
        <FormError text={error} />
        <button type="submit" className="auth-button" disabled={busy}>
          {busy ? 'Guardando…' : 'Cambiar contraseña'}
        </button>
      </form>
    </AuthLayout>
  );
}
