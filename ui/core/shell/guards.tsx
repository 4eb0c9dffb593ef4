// The guards of the signed-in part of the application, used as layout routes. The signed-in and
// signed-out guards come with the sign-in pages.
import type { ReactNode } from 'react';
import { Navigate, Outlet, useLocation } from 'react-router';
import { RequireSignedIn } from '../auth/guards';
import { useSession } from '../session/SessionProvider';
import type { Role } from './navigation';

export const ONBOARDING_PATH = '/bienvenida';
export const START_PATH = '/hoy';

/**
 * A new company's owner finishes setting the company up before anything else. Platform staff and
 * support sessions are never held here: they look at a company, they don't own it. A company record
 * without the field at all counts as set up, so a missing field never locks an owner out.
 */
export function RequireOnboarding({ children }: { children?: ReactNode }) {
  const { status, user, company, isPlatformAdmin, impersonation } = useSession();
  const { pathname } = useLocation();
  const page = <>{children ?? <Outlet />}</>;
  if (status === 'loading' || !user || !company || isPlatformAdmin || impersonation) return page;
  const pending = user.role === 'owner' && company.onboarding_completed_at === null;
  const atOnboarding = pathname === ONBOARDING_PATH;
  if (pending && !atOnboarding) return <Navigate to={ONBOARDING_PATH} replace />;
  if (!pending && atOnboarding) return <Navigate to={START_PATH} replace />;
  return page;
}

export function RequireRole({ roles, children }: { roles: readonly Role[]; children?: ReactNode }) {
  const { user } = useSession();
  if (!user || !(roles as readonly string[]).includes(user.role)) return <Navigate to={START_PATH} replace />;
  return <>{children ?? <Outlet />}</>;
}

/** Signed in, past the onboarding: what every page of the main layout needs. */
export function SignedInArea({ onboarding = true, children }: { onboarding?: boolean; children?: ReactNode }) {
  const inner = children ?? <Outlet />;
  return <RequireSignedIn>{onboarding ? <RequireOnboarding>{inner}</RequireOnboarding> : inner}</RequireSignedIn>;
}
