import { useState } from 'react';
import { Link } from 'react-router';
import { roleLabel, shownCompanyName } from '../session/names';
import { useSession } from '../session/SessionProvider';
import { useMounted } from './useMounted';
import './auth.css';
import './support.css';

/** The start page of a signed-in user until the application's frame and dashboard take its place. */
export function HomeLanding() {
  const { user, company, branches, selectedBranchId, isPlatformAdmin, impersonation, logout } = useSession();
  const branch = branches.find((b) => b.id === selectedBranchId);
  const name = typeof user?.full_name === 'string' && user.full_name.trim() !== '' ? user.full_name : 'Usuario';
  return (
    <>
      {impersonation && <SupportBanner />}
      <main className="home-landing">
        <h1>Hoy</h1>
        <p className="home-landing__user" data-testid="signed-in-user">
          <strong>{name}</strong> · {roleLabel(user?.role)}
        </p>
        <p>
          {shownCompanyName(company) ?? 'Tu empresa'}
          {branch ? ` · ${branch.name}` : ''}
        </p>
        <nav className="home-landing__links">
          {isPlatformAdmin && <Link to="/soporte">Soporte</Link>}
          <button type="button" className="auth-button auth-button--secondary" onClick={logout}>
            Cerrar sesión
          </button>
        </nav>
      </main>
    </>
  );
}

function SupportBanner() {
  const { impersonation, stopImpersonating } = useSession();
  const [leaving, setLeaving] = useState(false);
  const mounted = useMounted();
  if (!impersonation) return null;

  async function leave() {
    setLeaving(true);
    try {
      await stopImpersonating();
    } finally {
      if (mounted.current) setLeaving(false);
    }
  }

  return (
    <div className="support-banner" role="status">
      Sesión de soporte · estás dentro de <strong>{impersonation.target_company_name}</strong> como{' '}
      {impersonation.actor_name}. Los cambios que hagas afectan datos reales del cliente.{' '}
      <button type="button" className="auth-button auth-button--secondary" disabled={leaving} onClick={leave}>
        {leaving ? 'Saliendo…' : 'Salir de soporte'}
      </button>
    </div>
  );
}
