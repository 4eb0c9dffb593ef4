// The phone's side of an approval asked for on a computer: a pending sign-in or a screen unlock.
import { pathSegment } from './query';
import { api } from './request';

export interface MobileUnlockInfo {
  /** "login" for a pending sign-in; anything else is a screen unlock. */
  purpose: string;
  company_display_name?: string | null;
  requester_full_name?: string | null;
  requester_label?: string | null;
  requester_ip?: string | null;
  expires_at: string;
  status: 'pending' | 'approved' | 'denied' | 'expired' | 'consumed' | (string & {});
}

/** Approval with the phone's fingerprint: the assertion and the ceremony it answers. */
export interface MobileApprovalProof {
  webauthn: unknown;
  ceremony_id: string;
}

export function getMobileUnlockInfo(token: string): Promise<MobileUnlockInfo> {
  return api.get<MobileUnlockInfo>(`/screen-lock/mobile/info/${pathSegment(token)}`);
}

export function approveMobileUnlock(token: string, proof?: MobileApprovalProof): Promise<void> {
  return api.post<void>(`/screen-lock/mobile/approve/${pathSegment(token)}`, proof ?? {});
}

export function denyMobileUnlock(token: string): Promise<void> {
  return api.post<void>(`/screen-lock/mobile/deny/${pathSegment(token)}`, {});
}
