import type { ReactNode } from 'react';
import './auth.css';

/** The card that every sign-in and recovery page sits in. */
export function AuthLayout({ children, wide = false }: { children: ReactNode; wide?: boolean }) {
  return (
    <main className="auth-page">
      <div className={wide ? 'auth-card auth-card--wide' : 'auth-card'}>
        <img className="auth-logo" src="/logo-horizontal.png" alt="Quelmora" width={160} height={40} />
        {children}
      </div>
    </main>
  );
}

export function FullScreenLoading() {
  return (
    <div className="auth-loading" role="status" aria-busy="true">
      Cargando…
    </div>
  );
}
