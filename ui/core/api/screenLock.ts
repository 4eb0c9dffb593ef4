// The screen lock of the signed-in user: unlocking it, asking the phone to unlock it, and setting
// it up. A PIN or a password only ever travels in a request body, never in an address.
import { pathSegment } from './query';
import { api } from './request';
import { TIMEOUT_MS } from './timeouts';

export type ScreenLockMethod = 'pin' | 'mobile';

/** GET "/screen-lock/status". */
export interface ScreenLockStatus {
  method: ScreenLockMethod | null;
  timeout_minutes: number | null;
  require_mobile_login_approval: boolean;
  /** The service remembers a lock that has not been undone yet. */
  locked?: boolean;
}

/** What the computer shows the phone: the request's token and the address in its QR code. */
export interface MobileUnlockRequest {
  token: string;
  unlock_url: string;
}

export interface MobileUnlockStatus {
  status: 'pending' | 'approved' | 'denied' | 'expired' | (string & {});
}

export function getScreenLockStatus(): Promise<ScreenLockStatus> {
  return api.get<ScreenLockStatus>('/screen-lock/status');
}

/** Tells the service this session's screen is locked, so the state outlives the page. */
export function markScreenLocked(): Promise<void> {
  return api.post<void>('/screen-lock/lock', {});
}

export function unlockWithPin(pin: string): Promise<void> {
  return api.post<void>('/screen-lock/unlock', { pin });
}

export function unlockWithFingerprint(credential: unknown, ceremonyId: string): Promise<void> {
  return api.post<void>(
    '/screen-lock/unlock-webauthn',
    { credential, ceremony_id: ceremonyId },
    { timeoutMs: TIMEOUT_MS.webauthn },
  );
}

/** Turns the lock off; the password proves it is the user. */
export function disableScreenLock(currentPassword: string): Promise<void> {
  return api.post<void>('/screen-lock/disable', { current_password: currentPassword });
}

export function requestMobileUnlock(): Promise<MobileUnlockRequest> {
  return api.post<MobileUnlockRequest>('/screen-lock/mobile/request', {});
}

export function getMobileUnlockStatus(token: string): Promise<MobileUnlockStatus> {
  return api.get<MobileUnlockStatus>(`/screen-lock/mobile/status/${pathSegment(token)}`);
}

export interface PinSetup {
  pin: string;
  timeout_minutes: number;
  /** Always asked, also for a first PIN: a PIN opens the owner's authorizations. */
  current_password: string;
}

export function setUpPin(setup: PinSetup): Promise<void> {
  return api.post<void>('/screen-lock/setup-pin', setup);
}

export interface MobileSetup {
  timeout_minutes: number;
  /** Only when a method was already set. */
  current_password?: string;
}

export function setUpMobileUnlock(setup: MobileSetup): Promise<void> {
  return api.post<void>('/screen-lock/setup-mobile', setup);
}

export function enableLoginApproval(currentPassword: string): Promise<void> {
  return api.post<void>('/screen-lock/login-approval/enable', { current_password: currentPassword });
}

export function disableLoginApproval(currentPassword: string): Promise<void> {
  return api.post<void>('/screen-lock/login-approval/disable', { current_password: currentPassword });
}

/** GET "/auth/security-overview": how well the account's recovery net is set up. */
export interface SecurityOverview {
  mobile_session: boolean;
  mobile_session_label?: string | null;
  push_mobile: boolean;
  push_any: boolean;
  fingerprint_count: number;
}

export function getSecurityOverview(): Promise<SecurityOverview> {
  return api.get<SecurityOverview>('/auth/security-overview');
}
