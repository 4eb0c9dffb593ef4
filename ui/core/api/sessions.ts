// The signed-in person's own sign-in sessions: each sees only theirs, and closing one ends it on
// that device at its next request.
import { pathSegment } from './query';
import { api } from './request';

export interface SignInSession {
  id: number;
  device_label: string | null;
  is_current: boolean;
  ip: string | null;
  last_seen_at: string | null;
}

export interface SignInSessionsAnswer {
  sessions: SignInSession[];
  /** The current session began before sessions were recorded, so it is not in the list. */
  current_session_legacy?: boolean;
}

export function listSignInSessions(): Promise<SignInSessionsAnswer> {
  return api.get<SignInSessionsAnswer>('/auth/sessions');
}

export function revokeSignInSession(id: number): Promise<void> {
  return api.post<void>(`/auth/sessions/${pathSegment(id)}/revoke`, {});
}

/** Ends every session of the person but this one. */
export function revokeOtherSignInSessions(): Promise<void> {
  return api.post<void>('/auth/sessions/revoke-others', {});
}
