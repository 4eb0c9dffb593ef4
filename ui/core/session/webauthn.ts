// Fingerprint ceremonies (WebAuthn) for sign-in, registration and the approvals on the owner's
// devices. Platforms answer a second ceremony started while one runs in confusing ways, so only one
// runs at a time, and one that never answers is given up after a while.
import {
  type AuthenticationResponseJSON,
  type PublicKeyCredentialCreationOptionsJSON,
  type PublicKeyCredentialRequestOptionsJSON,
  type RegistrationResponseJSON,
  startAuthentication,
  startRegistration,
  WebAuthnAbortService,
} from '@simplewebauthn/browser';
import { isDesktopApp } from '../../host/bridge';

/** Which ceremony runs: it decides the closing advice of a failure's message. */
export type CeremonyName =
  'login' | 'registration' | 'screen_unlock' | 'mobile_approval' | 'authorization' | 'credential_test';

export type CeremonyErrorKind = 'cancelled' | 'gave-up' | 'superseded' | 'not-completed' | 'failed';

export type CancelReason = 'user' | 'superseded' | 'watchdog';

export const CEREMONY_WARNING_MS = 75_000;
export const CEREMONY_WATCHDOG_MS = 90_000;

export class WebauthnCeremonyError extends Error {
  readonly kind: CeremonyErrorKind;
  readonly userMessage: string;
  override readonly cause: unknown;

  constructor(kind: CeremonyErrorKind, userMessage: string, cause: unknown) {
    super(userMessage);
    this.name = 'WebauthnCeremonyError';
    this.kind = kind;
    this.userMessage = userMessage;
    this.cause = cause;
  }
}

export function ceremonyAdvice(ceremony: CeremonyName): string {
  if (ceremony === 'login') return 'Intenta de nuevo o entra con tu contraseña.';
  if (ceremony === 'registration') return 'Intenta de nuevo.';
  return 'Intenta de nuevo o usa el respaldo que aparece abajo.';
}

interface ErrorLike {
  name?: unknown;
  message?: unknown;
  cause?: unknown;
}

function asErrorLike(value: unknown): ErrorLike | null {
  return typeof value === 'object' && value !== null ? (value as ErrorLike) : null;
}

/** The error and what it wraps: the helper library puts the platform's own error in `cause`. */
function errorChain(error: unknown): ErrorLike[] {
  const chain: ErrorLike[] = [];
  let current = asErrorLike(error);
  while (current && chain.length < 4 && !chain.includes(current)) {
    chain.push(current);
    current = asErrorLike(current.cause);
  }
  return chain;
}

/** Turns whatever a ceremony failed with into the error the screens show. */
export function toCeremonyError(error: unknown, ceremony: CeremonyName, reason?: CancelReason): WebauthnCeremonyError {
  if (error instanceof WebauthnCeremonyError) return error;
  const advice = ceremonyAdvice(ceremony);
  const chain = errorChain(error);
  const names = chain.map((e) => (typeof e.name === 'string' ? e.name : ''));
  const texts = chain.map((e) => (typeof e.message === 'string' ? e.message : ''));
  if (reason === 'user') return new WebauthnCeremonyError('cancelled', 'Verificación cancelada.', error);
  if (reason === 'watchdog') {
    return new WebauthnCeremonyError('gave-up', `La huella no respondió. ${advice}`, error);
  }
  if (reason === 'superseded' || texts.some((t) => t.includes('for new one'))) {
    return new WebauthnCeremonyError(
      'superseded',
      'Se interrumpió la verificación porque empezó otra. Toca una sola vez y espera el aviso de tu huella.',
      error,
    );
  }
  if (names.some((n) => n === 'AbortError' || n === 'NotAllowedError')) {
    return new WebauthnCeremonyError(
      'not-completed',
      `No se completó la verificación con huella. Puede que se haya cancelado o que se venciera el plazo. ${advice}`,
      error,
    );
  }
  return new WebauthnCeremonyError('failed', `No pudimos usar la huella en este dispositivo. ${advice}`, error);
}

interface RunningCeremony {
  ceremony: CeremonyName;
  attempt: number;
  startedAt: number;
  reason?: CancelReason;
}

let running: RunningCeremony | null = null;
let attempts = 0;

function describe(value: unknown): { name: string | null; message: string | null } {
  const e = asErrorLike(value);
  return {
    name: e && typeof e.name === 'string' ? e.name : null,
    message: e && typeof e.message === 'string' ? e.message : value === undefined ? null : String(value),
  };
}

/** Failed, cancelled and stalled ceremonies go to the console, where support reads them. */
function recordDiagnostic(level: 'info' | 'warn' | 'error', event: string, run: RunningCeremony, error?: unknown) {
  const failure = describe(error);
  const cause = describe(asErrorLike(error)?.cause);
  const details = {
    event,
    ceremony: run.ceremony,
    attempt: run.attempt,
    elapsed_ms: Date.now() - run.startedAt,
    error_name: failure.name,
    error_message: failure.message,
    cause_name: cause.name,
    cause_message: cause.message,
    reason: run.reason ?? null,
    origin: typeof window === 'undefined' ? null : window.location.origin,
    visibility: typeof document === 'undefined' ? null : document.visibilityState,
    focused: typeof document === 'undefined' ? null : document.hasFocus(),
  };
  console[level]('Ceremonia de huella:', details);
}

async function runCeremony<T>(ceremony: CeremonyName, perform: () => Promise<T>): Promise<T> {
  if (running) {
    running.reason = 'superseded';
    WebAuthnAbortService.cancelCeremony();
  }
  attempts += 1;
  const run: RunningCeremony = { ceremony, attempt: attempts, startedAt: Date.now() };
  running = run;
  const warning = setTimeout(() => recordDiagnostic('warn', 'slow', run), CEREMONY_WARNING_MS);
  const watchdog = setTimeout(() => {
    if (running !== run) return;
    run.reason = 'watchdog';
    WebAuthnAbortService.cancelCeremony();
  }, CEREMONY_WATCHDOG_MS);
  try {
    return await perform();
  } catch (error) {
    const failure = toCeremonyError(error, ceremony, run.reason);
    const quiet = failure.kind === 'cancelled' || failure.kind === 'not-completed';
    recordDiagnostic(quiet ? 'info' : 'error', failure.kind, run, error);
    throw failure;
  } finally {
    clearTimeout(warning);
    clearTimeout(watchdog);
    if (running === run) running = null;
  }
}

/** Signs a challenge with a credential already registered on this device. */
export function runAuthenticationCeremony(
  ceremony: Exclude<CeremonyName, 'registration'>,
  optionsJSON: PublicKeyCredentialRequestOptionsJSON,
): Promise<AuthenticationResponseJSON> {
  return runCeremony(ceremony, () => startAuthentication({ optionsJSON }));
}

/** Creates a new credential on this device. */
export function runRegistrationCeremony(
  optionsJSON: PublicKeyCredentialCreationOptionsJSON,
): Promise<RegistrationResponseJSON> {
  return runCeremony('registration', () => startRegistration({ optionsJSON }));
}

/** The user's cancel button: stops the running ceremony, if any. */
export function cancelCeremony(): void {
  if (!running) return;
  running.reason = 'user';
  WebAuthnAbortService.cancelCeremony();
}

export function isCeremonyRunning(): boolean {
  return running !== null;
}

/**
 * Whether this device offers fingerprint ceremonies: never in the desktop edition, and elsewhere
 * only when the browser reports a user-verifying platform authenticator. Any failure of the test
 * counts as not offered.
 */
export async function isFingerprintOffered(): Promise<boolean> {
  if (isDesktopApp) return false;
  try {
    const credential = (window as { PublicKeyCredential?: unknown }).PublicKeyCredential;
    if (typeof credential !== 'function') return false;
    const check = (credential as { isUserVerifyingPlatformAuthenticatorAvailable?: () => Promise<boolean> })
      .isUserVerifyingPlatformAuthenticatorAvailable;
    if (typeof check !== 'function') return false;
    return (await check.call(credential)) === true;
  } catch {
    return false;
  }
}

/** Splits a ceremony-options answer into its id and the standard request options. */
export function splitCeremonyOptions<T extends { ceremony_id: string }>(
  answer: T,
): { ceremonyId: string; optionsJSON: PublicKeyCredentialRequestOptionsJSON } {
  const { ceremony_id, ...rest } = answer;
  return { ceremonyId: ceremony_id, optionsJSON: rest as unknown as PublicKeyCredentialRequestOptionsJSON };
}
