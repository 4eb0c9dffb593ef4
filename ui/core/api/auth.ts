// Sign-in, the signed-in context, recovery and support sessions.
import { pathSegment } from './query';
import { api, publicApi } from './request';

export type UserRole = 'owner' | 'cashier' | (string & {});

/** The signed-in user as the service sends it; screens read the fields they need. */
export interface User {
  id: number;
  email: string;
  full_name: string | null;
  role: UserRole;
  default_branch_id: number | null;
  is_platform_admin?: boolean | null;
  is_local_account?: boolean | null;
  avatar_url?: string | null;
  screen_lock_enabled?: boolean | null;
  screen_lock_timeout_minutes?: number | null;
  /** "mobile" for phone approval; any other value means PIN. */
  screen_lock_method?: string | null;
  screen_lock_has_backup_pin?: boolean | null;
  recovery_email?: string | null;
  recovery_email_verified?: boolean | null;
  [field: string]: unknown;
}

/** The user's company with its switches; kept whole, as the service sends it. */
export interface Company {
  id?: number;
  name: string;
  display_name?: string | null;
  onboarding_completed_at?: string | null;
  email_brand_logo_url?: string | null;
  support_access_enabled?: boolean | null;
  [field: string]: unknown;
}

export interface Branch {
  id: number;
  name: string;
  sells_at_counter?: boolean | null;
  ticket_printer_name?: string | null;
  [field: string]: unknown;
}

/** A running support session, as `getMe` reports it. */
export interface SupportSession {
  target_company_name: string;
  actor_name: string;
  [field: string]: unknown;
}

/** What a completed sign-in answers. */
export interface SignedInAnswer {
  access_token: string;
  user: User;
  company: Company;
}

/** A sign-in that waits for the user's phone. */
export interface PendingLogin {
  requires_mobile_approval?: true;
  pending_token: string;
  unlock_url: string;
  expires_at: string;
}

export type LoginAnswer = SignedInAnswer | (PendingLogin & { requires_mobile_approval: true });

export type PendingStatusName = 'pending' | 'approved' | 'denied' | 'expired' | 'consumed';

export interface PendingLoginStatus {
  status: PendingStatusName | (string & {});
  access_token?: string;
  user?: User;
  company?: Company;
}

export interface MeAnswer {
  user: User;
  company: Company;
  branches: Branch[];
  impersonation: SupportSession | null;
}

export interface RegistrationFields {
  company_name: string;
  company_rut: string;
  branch_name: string;
  full_name: string;
  email: string;
  password: string;
  accepted_terms: boolean;
}

export interface AdminCompany {
  id: number;
  display_name: string | null;
  name: string;
  rut: string | null;
  owner_email: string | null;
  owner_name: string | null;
  support_access_enabled: boolean;
}

export interface SupportAccessEntry {
  id?: number;
  target_company_name: string;
  platform_admin_name?: string | null;
  reason?: string | null;
  active?: boolean;
  started_at: string;
  ended_at?: string | null;
}

/** The request options of a fingerprint ceremony, in their standard JSON form, with the ceremony's id. */
export interface WebauthnRequestOptionsAnswer {
  ceremony_id: string;
  challenge: string;
  [field: string]: unknown;
}

export function login(email: string, password: string): Promise<LoginAnswer> {
  return api.post<LoginAnswer>('/auth/login', { email, password });
}

export function loginPasswordless(email: string): Promise<PendingLogin> {
  return publicApi.post<PendingLogin>('/auth/login/passwordless', { email });
}

export function webauthnLoginOptions(email: string): Promise<WebauthnRequestOptionsAnswer> {
  return publicApi.post<WebauthnRequestOptionsAnswer>('/auth/webauthn/login/options', { email });
}

export function webauthnLoginVerify(email: string, credential: unknown, ceremonyId: string): Promise<SignedInAnswer> {
  return publicApi.post<SignedInAnswer>('/auth/webauthn/login/verify', {
    email,
    credential,
    ceremony_id: ceremonyId,
  });
}

export function getLoginPendingStatus(pendingToken: string): Promise<PendingLoginStatus> {
  return api.get<PendingLoginStatus>(`/auth/login-pending-status/${pathSegment(pendingToken)}`);
}

export function resendLoginPush(pendingToken: string): Promise<{ message?: string }> {
  return api.post<{ message?: string }>(`/auth/login-pending/${pathSegment(pendingToken)}/resend-push`, {});
}

export function getMe(): Promise<MeAnswer> {
  return api.get<MeAnswer>('/auth/me');
}

export function renewSession(): Promise<{ access_token: string }> {
  return api.post<{ access_token: string }>('/auth/renew', {});
}

export function logoutServerSession(): Promise<void> {
  return api.post<void>('/auth/logout', {});
}

export function register(fields: RegistrationFields): Promise<SignedInAnswer> {
  return api.post<SignedInAnswer>('/auth/register', fields);
}

export function startImpersonation(companyId: number, reason: string | null): Promise<{ access_token: string }> {
  return api.post<{ access_token: string }>(`/admin/impersonate/${pathSegment(companyId)}`, { reason });
}

export function stopImpersonation(): Promise<void> {
  return api.post<void>('/admin/impersonation/stop', {});
}

export function listAdminCompanies(): Promise<AdminCompany[]> {
  return api.get<AdminCompany[]>('/admin/companies');
}

export function getImpersonationLog(): Promise<SupportAccessEntry[]> {
  return api.get<SupportAccessEntry[]>('/admin/impersonation/log');
}

export function requestPasswordReset(email: string): Promise<void> {
  return api.post<void>('/auth/forgot-password', { email });
}

export function resetPassword(token: string, password: string): Promise<void> {
  return api.post<void>('/auth/reset-password', { token, password });
}

export function requestRecovery(email: string): Promise<void> {
  return publicApi.post<void>('/auth/recovery/request', { email });
}

export function recoveryLogin(token: string): Promise<SignedInAnswer> {
  return publicApi.post<SignedInAnswer>('/auth/recovery/login', { token });
}

export function confirmRecoveryEmail(token: string): Promise<void> {
  return publicApi.post<void>('/auth/recovery/confirm', { token });
}

/** Saves the personal address that recovers the account and sends it a confirmation link. */
export function setRecoveryEmail(email: string, currentPassword: string): Promise<{ message?: string }> {
  return api.post<{ message?: string }>('/auth/recovery/set-email', { email, current_password: currentPassword });
}
