import {
  createContext,
  type ReactNode,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
} from 'react';
import { type SessionActions, SessionController, type SessionState } from './controller';
import { InactivityLock, inactivityLockRuns, lockTimeoutMs } from './inactivityLock';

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
  useInactivityLock(session, state);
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

/** Runs the inactivity timer while the signed-in user's screen is protected by one. */
function useInactivityLock(session: SessionController, state: SessionState): void {
  const runs = inactivityLockRuns(state);
  const timeoutMs = lockTimeoutMs(state.user);
  const timer = useRef<InactivityLock | null>(null);

  useEffect(() => {
    if (!runs) return;
    const lock = new InactivityLock({
      timeoutMs,
      onLock: session.lockScreen,
      isLocked: () => session.getState().screenLocked,
    });
    timer.current = lock;
    lock.start();
    return () => {
      lock.stop();
      if (timer.current === lock) timer.current = null;
    };
  }, [runs, timeoutMs, session]);

  useEffect(() => {
    if (!state.screenLocked) timer.current?.restart();
  }, [state.screenLocked]);
}

export function useSession(): SessionContextValue {
  const value = useContext(SessionContext);
  if (!value) throw new Error('useSession must be used inside a SessionProvider');
  return value;
}
