import { type FormEvent, useState } from 'react';
import { Link } from 'react-router';
import { requestPasswordReset } from '../api/auth';
import { errorMessage } from '../session/errorMessage';
import { AuthLayout } from './AuthLayout';
import { FormError, FormField } from './FormField';
import { useMounted } from './useMounted';

/** "/recuperar": asks for a link to choose a new password. */
export function RecoverPasswordPage() {
  const [email, setEmail] = useState('');
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const mounted = useMounted();

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const address = email.trim();
    setBusy(true);
    setError(null);
    try {
      await requestPasswordReset(address);
      if (mounted.current) setSentTo(address);
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'Error inesperado, intenta de nuevo.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  if (sentTo !== null) {
    return (
      <AuthLayout>
        <h1>Revisa tu correo</h1>
        <p>
          Si {sentTo} está registrado en Quelmora, te enviamos un link para restablecer tu contraseña. El link expira en
          1 hora.
        </p>
        <p className="auth-hint">
          ¿No te llega? Revisa la carpeta de spam, o pídele al administrador de tu empresa que te cambie la contraseña
          desde Configuración → Usuarios.
        </p>
        <p className="auth-links">
          <Link to="/login">Volver al ingreso</Link>
        </p>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout>
      <h1>Recuperar contraseña</h1>
      <p className="auth-lead">Déjanos tu correo y te enviamos un link para crear una nueva contraseña.</p>
      <form onSubmit={submit}>
        <FormField
          label="Correo"
          hint="El correo que usas para entrar a Quelmora."
          type="email"
          name="email"
          autoComplete="username"
          required
          value={email}
          onChange={(e) => setEmail(e.target.value)}
        />
        <FormError text={error} />
        <button type="submit" className="auth-button" disabled={busy}>
          {busy ? 'Enviando…' : 'Enviar link'}
        </button>
      </form>
      <p className="auth-links">
        <Link to="/login">Volver al ingreso</Link>
      </p>
    </AuthLayout>
  );
}
