import { type FormEvent, useState } from 'react';
import { Link } from 'react-router';
import { formatRut, isValidRut } from '../rut';
import { errorMessage } from '../session/errorMessage';
import { useSession } from '../session/SessionProvider';
import { AuthLayout } from './AuthLayout';
import { ExternalLink, PRIVACY_POLICY_URL, TERMS_URL } from './ExternalLink';
import { FormError, FormField } from './FormField';
import { MIN_PASSWORD_LENGTH } from './ResetPasswordPage';
import { useMounted } from './useMounted';

export const DEFAULT_BRANCH_NAME = 'Casa Matriz';

/** "/registro": a new company with its first branch and its owner. */
export function RegisterPage() {
  const { register } = useSession();
  const [companyName, setCompanyName] = useState('');
  const [companyRut, setCompanyRut] = useState('');
  const [branchName, setBranchName] = useState(DEFAULT_BRANCH_NAME);
  const [fullName, setFullName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [accepted, setAccepted] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const mounted = useMounted();

  function check(): string | null {
    if (password.length < MIN_PASSWORD_LENGTH) return 'La contraseña debe tener al menos 8 caracteres.';
    if (!isValidRut(companyRut)) return 'El RUT de la empresa no es válido. Revisa el dígito verificador.';
    if (!accepted) return 'Debes aceptar los Términos y Condiciones y la Política de Privacidad para continuar.';
    return null;
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const problem = check();
    if (problem) {
      setError(problem);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      // Signed in on success: the guards take the new owner on from here.
      await register({
        company_name: companyName.trim(),
        company_rut: formatRut(companyRut),
        branch_name: branchName.trim() || DEFAULT_BRANCH_NAME,
        full_name: fullName.trim(),
        email: email.trim(),
        password,
        accepted_terms: true,
      });
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'Error inesperado, intenta de nuevo.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <AuthLayout wide>
      <h1>Crea tu empresa en Quelmora</h1>
      <form onSubmit={submit}>
        <FormField
          label="Nombre de la empresa"
          name="company_name"
          autoComplete="organization"
          required
          value={companyName}
          onChange={(e) => setCompanyName(e.target.value)}
        />
        <FormField
          label="RUT de la empresa"
          name="company_rut"
          inputMode="text"
          autoComplete="off"
          required
          placeholder="76.123.456-7"
          value={companyRut}
          onChange={(e) => setCompanyRut(formatRut(e.target.value))}
        />
        <FormField
          label="Nombre de la primera sucursal"
          name="branch_name"
          value={branchName}
          onChange={(e) => setBranchName(e.target.value)}
        />
        <FormField
          label="Tu nombre"
          name="full_name"
          autoComplete="name"
          required
          value={fullName}
          onChange={(e) => setFullName(e.target.value)}
        />
        <FormField
          label="Correo"
          type="email"
          name="email"
          autoComplete="username"
          required
          value={email}
          onChange={(e) => setEmail(e.target.value)}
        />
        <FormField
          label="Contraseña"
          hint="Mínimo 8 caracteres."
          type="password"
          name="password"
          autoComplete="new-password"
          required
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <label className="auth-check">
          <input type="checkbox" checked={accepted} onChange={(e) => setAccepted(e.target.checked)} />
          <span>
            Acepto los <ExternalLink href={TERMS_URL}>Términos y Condiciones</ExternalLink> y la{' '}
            <ExternalLink href={PRIVACY_POLICY_URL}>Política de Privacidad</ExternalLink>.
          </span>
        </label>
        <FormError text={error} />
        <button type="submit" className="auth-button" disabled={busy}>
          {busy ? 'Creando…' : 'Crear empresa'}
        </button>
      </form>
      <p className="auth-foot">
        ¿Ya tienes cuenta? <Link to="/login">Entrar</Link>
      </p>
    </AuthLayout>
  );
}
