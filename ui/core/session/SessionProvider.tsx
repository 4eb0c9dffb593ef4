import { createContext, type ReactNode, useContext, useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { type SessionActions, SessionController, type SessionState } from './controller';

export type SessionContextValue = SessionState & SessionActions;

const SessionContext = createContext<SessionContextValue | null>(null);

export interface SessionProviderProps {
  /** The session to provide; one is created when none is given. */
  controller?: SessionController;
  children?: ReactNode;
}

export function SessionProvider({ controller, children }: SessionProviderProps) {
  const [session] = useState(() => controller ?? new SessionController());
  useEffect(() => {
    session.start();
    return () => session.stop();
  }, [session]);
  const state = useSyncExternalStore(session.subscribe, session.getState);
  const value = useMemo<SessionContextValue>(
    () => ({
      ...state,
      login: session.login,
      loginWithToken: session.loginWithToken,
      completeApprovedLogin: session.completeApprovedLogin,
      register: session.register,
      logout: session.logout,
      refresh: session.refresh,
      selectBranch: session.selectBranch,
      lockScreen: session.lockScreen,
      unlockScreen: session.unlockScreen,
      impersonate: session.impersonate,
      stopImpersonating: session.stopImpersonating,
    }),
    [state, session],
  );
  return <SessionContext.Provider value={value}>{children}</SessionContext.Provider>;
}

export function useSession(): SessionContextValue {
  const value = useContext(SessionContext);
  if (!value) throw new Error('useSession must be used inside a SessionProvider');
  return value;
}
