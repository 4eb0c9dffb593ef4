import { type FormEvent, useState } from 'react';
import { useNavigate } from 'react-router';
import { completeOnboarding } from '../api/profile';
import { AuthLayout } from '../auth/AuthLayout';
import { DEFAULT_BRANCH_NAME } from '../auth/RegisterPage';
import { useMounted } from '../auth/useMounted';
import { formatRut, isValidRut } from '../rut';
import { counterBranches } from '../session/branchChoice';
import { errorMessage } from '../session/errorMessage';
import { useSession } from '../session/SessionProvider';
import './pages.css';
import { FormError, FormField } from '../auth/FormField';

/**
 * "/bienvenida": the new owner checks what was typed at registration (the company's name and RUT,
 * its first branch) and starts. Finishing is all it takes, so a new shop is never stuck here.
 */
export function OnboardingPage() {
  const { company, branches, refresh, logout } = useSession();
  const navigate = useNavigate();
  const mounted = useMounted();
  const firstBranch = counterBranches(branches)[0] ?? null;
  const [step, setStep] = useState<1 | 2>(1);
  const [name, setName] = useState(() => (typeof company?.name === 'string' ? company.name : ''));
  const [rut, setRut] = useState(() => (typeof company?.rut === 'string' ? formatRut(company.rut) : ''));
  const [branchName, setBranchName] = useState(() => firstBranch?.name ?? DEFAULT_BRANCH_NAME);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  function checkCompany(): string | null {
    if (name.trim() === '') return 'Escribe el nombre de la empresa.';
    if (!isValidRut(rut)) return 'El RUT de la empresa no es válido. Revisa el dígito verificador.';
    return null;
  }

  function next(event: FormEvent) {
    event.preventDefault();
    const problem = checkCompany();
    setError(problem);
    if (!problem) setStep(2);
  }

  async function finish(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const problem = checkCompany();
    if (problem) {
      setError(problem);
      setStep(1);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await completeOnboarding({
        name: name.trim(),
        rut: formatRut(rut),
        branch_id: firstBranch?.id ?? null,
        branch_name: branchName.trim() || DEFAULT_BRANCH_NAME,
      });
      await refresh();
      if (mounted.current) navigate('/hoy', { replace: true });
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo guardar. Revisa tu conexión e intenta de nuevo.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  const problem = <FormError text={error} />;

  return (
    <AuthLayout wide>
      <p className="onboarding__step">Paso {step} de 2</p>
      {step === 1 ? (
        <form onSubmit={next} noValidate>
          <h1>Te damos la bienvenida a Quelmora</h1>
          <p className="auth-lead">
            Revisa los datos de tu empresa antes de empezar: aparecen en cada boleta que emites.
          </p>
          <FormField
            label="Nombre de la empresa"
            name="company_name"
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
          <FormField
            label="RUT de la empresa"
            name="company_rut"
            autoComplete="off"
            placeholder="76.123.456-7"
            value={rut}
            onChange={(e) => setRut(formatRut(e.target.value))}
          />
          {problem}
          <button type="submit" className="auth-button">
            Continuar
          </button>
        </form>
      ) : (
        <form onSubmit={finish} noValidate>
          <h1>Tu primera sucursal</h1>
          <p className="auth-lead">
            Es el local donde vendes y donde queda tu stock. Más adelante puedes agregar otras desde Configuración.
          </p>
          <FormField
            label="Nombre de la sucursal"
            name="branch_name"
            value={branchName}
            onChange={(e) => setBranchName(e.target.value)}
          />
          {problem}
          <div className="onboarding__actions">
            <button
              type="button"
              className="auth-button auth-button--secondary"
              disabled={busy}
              onClick={() => {
                setError(null);
                setStep(1);
              }}
            >
              Volver
            </button>
            <button type="submit" className="auth-button" disabled={busy}>
              {busy ? 'Guardando…' : 'Empezar a usar Quelmora'}
            </button>
          </div>
        </form>
      )}
      <p className="auth-foot">
        <button type="button" className="auth-link-button" onClick={logout}>
          Cerrar sesión
        </button>
      </p>
    </AuthLayout>
  );
}
