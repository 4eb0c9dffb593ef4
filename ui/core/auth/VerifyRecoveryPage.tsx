import { type ReactNode, useEffect, useRef, useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import { confirmRecoveryEmail } from '../api/auth';
import { errorMessage } from '../session/errorMessage';
import { AuthLayout } from './AuthLayout';
import { useMounted } from './useMounted';

type Outcome = { kind: 'working' } | { kind: 'confirmed' } | { kind: 'failed'; message: string };

/** "/verificar-recuperacion?token=…": confirms the recovery address from the link sent to it. */
export function VerifyRecoveryPage() {
  const [params] = useSearchParams();
  const token = params.get('token') ?? '';
  const [outcome, setOutcome] = useState<Outcome>({ kind: 'working' });
  const mounted = useMounted();
  const usedToken = useRef<string | null>(null);

  useEffect(() => {
    if (token === '' || usedToken.current === token) return;
    usedToken.current = token;
    confirmRecoveryEmail(token).then(
      () => mounted.current && setOutcome({ kind: 'confirmed' }),
      (e: unknown) =>
        mounted.current && setOutcome({ kind: 'failed', message: errorMessage(e, 'No pudimos confirmar el correo.') }),
    );
  }, [token, mounted]);

  let content: ReactNode;
  if (token === '') {
    content = (
      <p className="auth-error" role="alert">
        El link no es válido.
      </p>
    );
  } else if (outcome.kind === 'working') {
    content = <p>Confirmando tu correo…</p>;
  } else if (outcome.kind === 'confirmed') {
    content = (
      <>
        <h1>Correo confirmado</h1>
        <p>
          Tu correo de recuperación quedó activo. Si algún día pierdes tu celular o tu contraseña, podrás recuperar el
          acceso desde ahí.
        </p>
      </>
    );
  } else {
    content = (
      <>
        <h1>No pudimos confirmar</h1>
        <p className="auth-error" role="alert">
          {outcome.message}
        </p>
      </>
    );
  }

  return (
    <AuthLayout>
      {content}
      <p className="auth-links">
        <Link className="auth-button" to="/">
          Ir a Quelmora
        </Link>
      </p>
    </AuthLayout>
  );
}
