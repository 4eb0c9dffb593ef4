// Testing one fingerprint credential: the service picks the challenge for that credential only,
// the device signs, the service checks the signature and records the use. A failed test removes
// nothing: a key that did not answer once may still be fine.
import type { PublicKeyCredentialRequestOptionsJSON } from '@simplewebauthn/browser';
import { webauthnCredentialTestOptions, webauthnCredentialTestVerify } from '../api/webauthn';
import { runAuthenticationCeremony, WebauthnCeremonyError } from '../session/webauthn';
import type { CredentialId } from './replacement';

export type TestProgress = 'waiting' | 'validating';

export type TestOutcome =
  { kind: 'ok'; ceremonyId: string } | { kind: 'cancelled' } | { kind: 'no-ceremony' } | { kind: 'failed' };

export const TEST_PROGRESS_TEXT: Record<TestProgress, string> = {
  waiting: 'Esperando la verificación del teléfono…',
  validating: 'Validando la firma en Quelmora…',
};

export const TEST_FAILED =
  'No pudimos validar esta credencial. Esto no demuestra que se haya perdido. No eliminamos ninguna credencial.';
export const TEST_CANCELLED = 'Prueba cancelada. No eliminamos ninguna credencial.';
export const TEST_NO_CEREMONY = 'No recibimos la identificación de la prueba. Recarga e intenta otra vez.';

export async function testCredential(
  id: CredentialId,
  replacementForId: CredentialId | undefined,
  onProgress: (progress: TestProgress) => void,
): Promise<TestOutcome> {
  let options: Awaited<ReturnType<typeof webauthnCredentialTestOptions>>;
  try {
    options = await webauthnCredentialTestOptions(id, replacementForId);
  } catch {
    return { kind: 'failed' };
  }
  const { ceremony_id: ceremonyId, ...request } = options ?? {};
  if (typeof ceremonyId !== 'string' || ceremonyId === '') return { kind: 'no-ceremony' };
  onProgress('waiting');
  let assertion: unknown;
  try {
    assertion = await runAuthenticationCeremony(
      'credential_test',
      request as unknown as PublicKeyCredentialRequestOptionsJSON,
    );
  } catch (e) {
    return e instanceof WebauthnCeremonyError && e.kind === 'cancelled' ? { kind: 'cancelled' } : { kind: 'failed' };
  }
  onProgress('validating');
  try {
    await webauthnCredentialTestVerify(id, assertion, ceremonyId);
  } catch {
    return { kind: 'failed' };
  }
  return { kind: 'ok', ceremonyId };
}
