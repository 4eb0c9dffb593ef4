import { type FormEvent, useCallback, useEffect, useState } from 'react';
import { Link, useLocation, useNavigate } from 'react-router';
import { loginPasswordless, type PendingLogin, webauthnLoginOptions, webauthnLoginVerify } from '../api/auth';
import { isMobileApprovalRequired } from '../api/signIn';
import { errorMessage, isApiStatus } from '../session/errorMessage';
import { signInDestination } from '../session/nextPath';
import { forgetAccount, type RememberedAccount, readRememberedAccounts } from '../session/rememberedAccounts';
import { useSession } from '../session/SessionProvider';
import { takeSessionEndedNotice } from '../session/storage';
import {
  isFingerprintOffered,
  runAuthenticationCeremony,
  splitCeremonyOptions,
  WebauthnCeremonyError,
} from '../session/webauthn';
import { ApprovalPanel } from './ApprovalPanel';
import { AuthLayout } from './AuthLayout';
import { ExternalLink, PRIVACY_POLICY_URL } from './ExternalLink';
import { FormError, FormField } from './FormField';
import type { SignInRedirectState } from './guards';
import { accountInitials } from './initials';
import { useMounted } from './useMounted';

type View =
  { kind: 'picker' } | { kind: 'password'; email: string } | { kind: 'approval'; pending: PendingLogin; email: string };

const UNEXPECTED_ERROR = 'Error inesperado, intenta de nuevo.';

export function LoginPage() {
  const location = useLocation();
  const navigate = useNavigate();
  const destination = signInDestination(location.search, (location.state as SignInRedirectState | null)?.from);
  const [accounts, setAccounts] = useState<RememberedAccount[]>(readRememberedAccounts);
  const [view, setView] = useState<View>(() =>
    accounts.length > 0 ? { kind: 'picker' } : { kind: 'password', email: '' },
  );
  const [notice, setNotice] = useState<string | null>(null);

  useEffect(() => {
    const message = takeSessionEndedNotice();
    if (message !== null) setNotice(message);
  }, []);

  const goToDestination = useCallback(() => navigate(destination, { replace: true }), [navigate, destination]);

  function forget(email: string) {
    const remaining = forgetAccount(email);
    setAccounts(remaining);
    if (remaining.length === 0) setView({ kind: 'password', email: '' });
  }

  return (
    <AuthLayout>
      {notice && (
        <p className="auth-warning" role="alert">
          {notice}
        </p>
      )}
      {view.kind === 'picker' && (
        <AccountPicker
          accounts={accounts}
          onForget={forget}
          onPending={(pending, email) => setView({ kind: 'approval', pending, email })}
          onUsePassword={(email) => setView({ kind: 'password', email })}
          onSignedIn={goToDestination}
        />
      )}
      {view.kind === 'password' && (
        <PasswordForm
          initialEmail={view.email}
          canGoBack={accounts.length > 0}
          onBack={() => setView({ kind: 'picker' })}
          onPending={(pending, email) => setView({ kind: 'approval', pending, email })}
          onSignedIn={goToDestination}
        />
      )}
      {view.kind === 'approval' && (
        <ApprovalPanel
          pending={view.pending}
          onSignedIn={goToDestination}
          onUsePassword={() => setView({ kind: 'password', email: view.email })}
          onOtherAccount={() => setView({ kind: 'password', email: '' })}
        />
      )}
    </AuthLayout>
  );
}

interface AccountPickerProps {
  accounts: RememberedAccount[];
  onForget: (email: string) => void;
  onPending: (pending: PendingLogin, email: string) => void;
  onUsePassword: (email: string) => void;
  onSignedIn: () => void;
}

function AccountPicker({ accounts, onForget, onPending, onUsePassword, onSignedIn }: AccountPickerProps) {
  const { loginWithToken } = useSession();
  const [selectedEmail, setSelectedEmail] = useState(accounts[0]?.email ?? '');
  const [busy, setBusy] = useState<'fingerprint' | 'phone' | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [fingerprint, setFingerprint] = useState(false);
  const mounted = useMounted();

  useEffect(() => {
    let live = true;
    void isFingerprintOffered().then((offered) => {
      if (live) setFingerprint(offered);
    });
    return () => {
      live = false;
    };
  }, []);

  const selected = accounts.find((a) => a.email === selectedEmail) ?? accounts[0];

  async function signInWithFingerprint(email: string) {
    setBusy('fingerprint');
    setError(null);
    try {
      const { ceremonyId, optionsJSON } = splitCeremonyOptions(await webauthnLoginOptions(email));
      const credential = await runAuthenticationCeremony('login', optionsJSON);
      const answer = await webauthnLoginVerify(email, credential, ceremonyId);
      await loginWithToken(answer);
      onSignedIn();
    } catch (e) {
      if (!mounted.current) return;
      if (e instanceof WebauthnCeremonyError) setError(e.userMessage);
      else if (isApiStatus(e, 404)) {
        setError('Esta cuenta no tiene huella registrada en este equipo. Usa tu celular o tu contraseña.');
      } else setError(errorMessage(e, 'No se pudo entrar con huella, intenta de nuevo.'));
    } finally {
      if (mounted.current) setBusy(null);
    }
  }

  async function askPhone(email: string) {
    setBusy('phone');
    setError(null);
    try {
      const pending = await loginPasswordless(email);
      if (mounted.current) onPending(pending, email);
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo iniciar el ingreso, intenta de nuevo.'));
    } finally {
      if (mounted.current) setBusy(null);
    }
  }

  return (
    <section className="account-picker">
      <h1>Bienvenida de vuelta</h1>
      <p className="auth-lead">Elige tu cuenta para entrar.</p>
      <ul className="account-picker__list">
        {accounts.map((account) => {
          const isSelected = account.email === selected?.email;
          return (
            <li key={account.email} className={isSelected ? 'account-row account-row--selected' : 'account-row'}>
              <button
                type="button"
                className="account-row__choose"
                aria-pressed={isSelected}
                disabled={busy !== null}
                onClick={() => setSelectedEmail(account.email)}
              >
                <span className="account-row__initials" aria-hidden="true">
                  {accountInitials(account.full_name)}
                </span>
                <span className="account-row__text">
                  <span className="account-row__name">{account.full_name}</span>
                  <span className="account-row__detail">
                    {account.company_name ? `${account.company_name} · ${account.email}` : account.email}
                  </span>
                </span>
              </button>
              <button
                type="button"
                className="auth-link-button account-row__forget"
                disabled={busy !== null}
                onClick={() => onForget(account.email)}
              >
                Olvidar esta cuenta en este equipo
              </button>
            </li>
          );
        })}
      </ul>
      {selected && (
        <div className="account-picker__actions">
          {fingerprint && (
            <button
              type="button"
              className="auth-button"
              disabled={busy !== null}
              onClick={() => signInWithFingerprint(selected.email)}
            >
              {busy === 'fingerprint' ? 'Esperando huella…' : 'Entrar con huella'}
            </button>
          )}
          <button
            type="button"
            className={fingerprint ? 'auth-button auth-button--secondary' : 'auth-button'}
            disabled={busy !== null}
            onClick={() => askPhone(selected.email)}
          >
            {busy === 'phone' ? 'Avisando a tu celular…' : 'Aprobar desde mi celular'}
          </button>
          <button
            type="button"
            className="auth-button auth-button--secondary"
            disabled={busy !== null}
            onClick={() => onUsePassword(selected.email)}
          >
            Usar mi contraseña
          </button>
        </div>
      )}
      <FormError text={error} />
      <button type="button" className="auth-link-button" disabled={busy !== null} onClick={() => onUsePassword('')}>
        Entrar con otra cuenta
      </button>
    </section>
  );
}

interface PasswordFormProps {
  initialEmail: string;
  canGoBack: boolean;
  onBack: () => void;
  onPending: (pending: PendingLogin, email: string) => void;
  onSignedIn: () => void;
}

function PasswordForm({ initialEmail, canGoBack, onBack, onPending, onSignedIn }: PasswordFormProps) {
  const { login } = useSession();
  const [email, setEmail] = useState(initialEmail);
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const mounted = useMounted();

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setError(null);
    const address = email.trim();
    try {
      const answer = await login(address, password);
      if (isMobileApprovalRequired(answer)) onPending(answer as PendingLogin, address);
      else onSignedIn();
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, UNEXPECTED_ERROR));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <section className="password-form">
      <h1>Bienvenida de vuelta</h1>
      <p className="auth-lead">Entra a tu tienda en Quelmora.</p>
      <form onSubmit={submit}>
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
          type="password"
          name="password"
          autoComplete="current-password"
          required
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <FormError text={error} />
        <button type="submit" className="auth-button" disabled={busy}>
          {busy ? 'Entrando…' : 'Entrar'}
        </button>
      </form>
      <p className="auth-links">
        <Link to="/recuperar">¿Olvidaste tu contraseña?</Link>
        <Link to="/recuperar-acceso">¿Perdiste tu celular y no puedes entrar?</Link>
      </p>
      {canGoBack && (
        <button type="button" className="auth-link-button" onClick={onBack}>
          Volver a mis cuentas
        </button>
      )}
      <p className="auth-foot">
        ¿Aún no tienes cuenta? <Link to="/registro">Crea una empresa</Link>
      </p>
      <p className="auth-foot">
        <ExternalLink href={PRIVACY_POLICY_URL}>Política de privacidad</ExternalLink>
      </p>
    </section>
  );
}
