// Registering a new fingerprint credential. A platform that refuses a passkey kept on the device is
// asked once more for a credential kept by the service instead; a person who cancels is not.
import type { PublicKeyCredentialCreationOptionsJSON } from '@simplewebauthn/browser';
import { webauthnRegisterOptions, webauthnRegisterVerify } from '../api/webauthn';
import { isFingerprintOffered, runRegistrationCeremony, WebauthnCeremonyError } from '../session/webauthn';

export type RegisterOutcome =
  { kind: 'ok'; id: number | string } | { kind: 'cancelled' } | { kind: 'unsupported' } | { kind: 'error' };

/** A name the owner recognises in the list until they choose one. */
function deviceName(): string {
  const agent = typeof navigator === 'undefined' ? '' : navigator.userAgent;
  if (/iPhone/.test(agent)) return 'iPhone';
  if (/iPad/.test(agent)) return 'iPad';
  if (/Android/.test(agent)) return 'Android';
  if (/Windows/.test(agent)) return 'Windows';
  if (/Mac OS X|Macintosh/.test(agent)) return 'Mac';
  if (/Linux/.test(agent)) return 'Linux';
  return 'Este dispositivo';
}

/**
 * Options, the ceremony, the check on the service. A platform that refuses a passkey is asked once
 * more for a credential kept by the service instead.
 */
export async function registerCredential(): Promise<RegisterOutcome> {
  if (!(await isFingerprintOffered())) return { kind: 'unsupported' };
  for (const residentKey of ['preferred', 'discouraged'] as const) {
    let options: Awaited<ReturnType<typeof webauthnRegisterOptions>>;
    try {
      options = await webauthnRegisterOptions(residentKey);
    } catch {
      return { kind: 'error' };
    }
    const { ceremony_id, ...creation } = options;
    let credential: unknown;
    try {
      credential = await runRegistrationCeremony(creation as unknown as PublicKeyCredentialCreationOptionsJSON);
    } catch (e) {
      const kind = e instanceof WebauthnCeremonyError ? e.kind : 'failed';
      if (kind === 'cancelled' || kind === 'not-completed' || kind === 'superseded') return { kind: 'cancelled' };
      if (kind === 'gave-up' || residentKey === 'discouraged') return { kind: 'error' };
      continue;
    }
    try {
      const answer = await webauthnRegisterVerify(credential, deviceName(), ceremony_id);
      return { kind: 'ok', id: answer.credential_id };
    } catch {
      return { kind: 'error' };
    }
  }
  return { kind: 'error' };
}
