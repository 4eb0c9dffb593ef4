// Owner authorizations: a cashier's restricted action approved by the owner from another device.
// The request is bound to the action, the record it touches and the amount, so an approval cannot
// be spent on anything else.
import { pathSegment } from './query';
import { api } from './request';
import { TIMEOUT_MS } from './timeouts';

export type AuthorizationActionType =
  'cancel_sale' | 'exchange_refund' | 'cancel_work_order' | 'override_work_order_price' | 'cancel_reservation';

export type AuthorizationStatus = 'pending' | 'approved' | 'consumed' | 'denied' | 'expired';

export interface AuthorizationRequestFields {
  action_type: AuthorizationActionType;
  action_ref_id: number | string;
  refund: boolean;
  /** Pesos, when the action moves money. */
  amount: number | null;
}

export interface AuthorizationRequest {
  token: string;
  /** Six digits the cashier can dictate when the QR code cannot be scanned. */
  short_code: string;
  approve_url: string;
}

export interface AuthorizationDetail {
  token: string;
  company_display_name?: string | null;
  description: string;
  amount?: number | null;
  requester_label?: string | null;
  expires_at: string;
  status: AuthorizationStatus | (string & {});
}

/** How the owner approves: plainly, with the fingerprint's assertion, or with the PIN. */
export type AuthorizationApproval =
  Record<string, never> | { webauthn: unknown; ceremony_id: string } | { pin: string };

export function createAuthorization(fields: AuthorizationRequestFields): Promise<AuthorizationRequest> {
  return api.post<AuthorizationRequest>('/authorizations', fields);
}

export function getAuthorizationStatus(token: string): Promise<{ status: AuthorizationStatus | (string & {}) }> {
  return api.get(`/authorizations/${pathSegment(token)}/status`);
}

export function getAuthorizationDetail(token: string): Promise<AuthorizationDetail> {
  return api.get<AuthorizationDetail>(`/authorizations/${pathSegment(token)}`);
}

export function getAuthorizationByCode(code: string): Promise<AuthorizationDetail> {
  return api.get<AuthorizationDetail>(`/authorizations/by-code/${pathSegment(code)}`);
}

export function approveAuthorization(token: string, approval: AuthorizationApproval = {}): Promise<void> {
  const withCeremony = 'webauthn' in approval;
  return api.post<void>(
    `/authorizations/${pathSegment(token)}/approve`,
    approval,
    withCeremony ? { timeoutMs: TIMEOUT_MS.webauthn } : undefined,
  );
}

export function denyAuthorization(token: string): Promise<void> {
  return api.post<void>(`/authorizations/${pathSegment(token)}/deny`, {});
}
