// The access rules of the sign-in pages, usable before the application's frame exists.
import type { ReactNode } from 'react';
import { Navigate, useLocation } from 'react-router';
import { signInDestination } from '../session/nextPath';
import { useSession } from '../session/SessionProvider';
import { FullScreenLoading } from './AuthLayout';

/** Where the signed-in guard came from, carried to the sign-in page alongside `next`. */
export interface SignInRedirectState {
  from?: string;
}

export function RequireSignedIn({ children }: { children: ReactNode }) {
  const { status } = useSession();
  const location = useLocation();
  if (status === 'loading') return <FullScreenLoading />;
  if (status === 'unauthenticated') {
    const from = `${location.pathname}${location.search}`;
    const state: SignInRedirectState = { from };
    return <Navigate to={`/login?next=${encodeURIComponent(from)}`} replace state={state} />;
  }
  return <>{children}</>;
}

export function RequireSignedOut({ children }: { children: ReactNode }) {
  const { status } = useSession();
  const location = useLocation();
  if (status === 'loading') return <FullScreenLoading />;
  if (status === 'authenticated') {
    const from = (location.state as SignInRedirectState | null)?.from;
    return <Navigate to={signInDestination(location.search, from)} replace />;
  }
  return <>{children}</>;
}
