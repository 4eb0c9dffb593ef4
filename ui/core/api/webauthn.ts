// Fingerprint credentials of the signed-in user and the options of their ceremonies.
import type { WebauthnRequestOptionsAnswer } from './auth';
import { api } from './request';
import { TIMEOUT_MS } from './timeouts';

export type WebauthnAuthPurpose = 'screen_unlock' | 'mobile_approval' | 'authorization';

export interface WebauthnCredentialsAnswer {
  has_credentials: boolean;
  credentials?: unknown[];
  [field: string]: unknown;
}

export function webauthnAuthOptions(
  purpose: WebauthnAuthPurpose,
  targetToken?: string,
): Promise<WebauthnRequestOptionsAnswer> {
  const body: Record<string, unknown> = { purpose };
  if (targetToken !== undefined) body.target_token = targetToken;
  return api.post<WebauthnRequestOptionsAnswer>('/webauthn/authenticate/options', body);
}

export function getWebauthnCredentials(): Promise<WebauthnCredentialsAnswer> {
  return api.get<WebauthnCredentialsAnswer>('/webauthn/credentials', { timeoutMs: TIMEOUT_MS.webauthn });
}
