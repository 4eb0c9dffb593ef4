// Fingerprint credentials of the signed-in user and the options of their ceremonies. Each waits at
// most the ceremony time-out: a phone that stops answering must not hold the screen.
import type { WebauthnRequestOptionsAnswer } from './auth';
import { pathSegment } from './query';
import { api } from './request';
import { TIMEOUT_MS } from './timeouts';

export type WebauthnAuthPurpose = 'screen_unlock' | 'mobile_approval' | 'authorization';

export interface WebauthnCredential {
  id: number | string;
  device_name: string | null;
  created_at: string | null;
  last_used_at: string | null;
}

export interface WebauthnCredentialsAnswer {
  has_credentials: boolean;
  credentials?: WebauthnCredential[];
  [field: string]: unknown;
}

/** The creation options of a registration, in their standard JSON form, with the ceremony's id. */
export interface WebauthnCreationOptionsAnswer {
  ceremony_id: string;
  challenge: string;
  [field: string]: unknown;
}

const WEBAUTHN = { timeoutMs: TIMEOUT_MS.webauthn };

export function webauthnAuthOptions(
  purpose: WebauthnAuthPurpose,
  targetToken?: string,
): Promise<WebauthnRequestOptionsAnswer> {
  const body: Record<string, unknown> = { purpose };
  if (targetToken !== undefined) body.target_token = targetToken;
  return api.post<WebauthnRequestOptionsAnswer>('/webauthn/authenticate/options', body, WEBAUTHN);
}

export function getWebauthnCredentials(): Promise<WebauthnCredentialsAnswer> {
  return api.get<WebauthnCredentialsAnswer>('/webauthn/credentials', WEBAUTHN);
}

export function webauthnRegisterOptions(
  residentKey?: 'preferred' | 'discouraged',
): Promise<WebauthnCreationOptionsAnswer> {
  return api.post<WebauthnCreationOptionsAnswer>(
    '/webauthn/register/options',
    residentKey === undefined ? {} : { resident_key: residentKey },
    WEBAUTHN,
  );
}

export function webauthnRegisterVerify(
  credential: unknown,
  deviceName: string,
  ceremonyId: string,
): Promise<{ credential_id: number | string }> {
  return api.post(
    '/webauthn/register/verify',
    { credential, device_name: deviceName, ceremony_id: ceremonyId },
    WEBAUTHN,
  );
}

export function renameWebauthnCredential(id: number | string, deviceName: string): Promise<void> {
  return api.patch<void>(`/webauthn/credentials/${pathSegment(id)}`, { device_name: deviceName }, WEBAUTHN);
}

export function deleteWebauthnCredential(id: number | string): Promise<void> {
  return api.delete<void>(`/webauthn/credentials/${pathSegment(id)}`, WEBAUTHN);
}

/**
 * A test signs with one credential only; while it replaces another, the old one's id is sent so the
 * service can tie the successful test to that replacement.
 */
export function webauthnCredentialTestOptions(
  id: number | string,
  replacementForId?: number | string,
): Promise<Partial<WebauthnRequestOptionsAnswer> & Record<string, unknown>> {
  const body = replacementForId === undefined ? {} : { replacement_for_id: replacementForId };
  return api.post(`/webauthn/credentials/${pathSegment(id)}/test/options`, body, WEBAUTHN);
}

export function webauthnCredentialTestVerify(
  id: number | string,
  credential: unknown,
  ceremonyId: string,
): Promise<void> {
  return api.post<void>(
    `/webauthn/credentials/${pathSegment(id)}/test/verify`,
    { credential, ceremony_id: ceremonyId },
    WEBAUTHN,
  );
}

/** Retires the old credential; the proof is the ceremony of the new one's passing test. */
export function replaceWebauthnCredential(
  oldId: number | string,
  newId: number | string,
  ceremonyId: string,
): Promise<void> {
  return api.post<void>(
    `/webauthn/credentials/${pathSegment(oldId)}/replace`,
    { new_credential_id: newId, ceremony_id: ceremonyId },
    WEBAUTHN,
  );
}
