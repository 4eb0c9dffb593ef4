import type { PublicKeyCredentialRequestOptionsJSON } from '@simplewebauthn/browser';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, loadAs } from '../api/test-support';
import {
  CEREMONY_WARNING_MS,
  CEREMONY_WATCHDOG_MS,
  type CeremonyName,
  cancelCeremony,
  isFingerprintOffered,
  runAuthenticationCeremony,
  toCeremonyError,
  WebauthnCeremonyError,
} from './webauthn';

const OPTIONS: PublicKeyCredentialRequestOptionsJSON = {
  challenge: 'AAECAwQFBgcICQ',
  rpId: 'localhost',
  allowCredentials: [],
  userVerification: 'required',
};

function domError(name: string, message = name): DOMException {
  return new DOMException(message, name);
}

// The browser's credential interface cannot run here: a stand-in that settles as a platform would.
type PlatformGet = (options: CredentialRequestOptions) => Promise<unknown>;
let platformGet: PlatformGet;
let logs: Record<'info' | 'warn' | 'error', ReturnType<typeof vi.spyOn>>;

const waitForAbort: PlatformGet = (options) =>
  new Promise((_, reject) => {
    options.signal?.addEventListener('abort', () => reject(options.signal?.reason));
  });

function bytes(text: string): ArrayBuffer {
  return new TextEncoder().encode(text).buffer as ArrayBuffer;
}

const assertion = {
  id: 'cred-1',
  rawId: bytes('cred-1'),
  type: 'public-key',
  authenticatorAttachment: 'platform',
  response: {
    authenticatorData: bytes('auth'),
    clientDataJSON: bytes('{}'),
    signature: bytes('sig'),
    userHandle: bytes('user-7'),
  },
  getClientExtensionResults: () => ({}),
};

beforeEach(() => {
  platformGet = waitForAbort;
  logs = {
    info: vi.spyOn(console, 'info').mockImplementation(() => undefined),
    warn: vi.spyOn(console, 'warn').mockImplementation(() => undefined),
    error: vi.spyOn(console, 'error').mockImplementation(() => undefined),
  };
  vi.stubGlobal(
    'PublicKeyCredential',
    Object.assign(() => undefined, {}),
  );
  Object.defineProperty(navigator, 'credentials', {
    configurable: true,
    value: { get: (options: CredentialRequestOptions) => platformGet(options) },
  });
});

afterEach(() => {
  cancelCeremony();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete (navigator as { credentials?: unknown }).credentials;
});

async function failureOf(promise: Promise<unknown>): Promise<WebauthnCeremonyError> {
  const error = await promise.then(
    () => {
      throw new Error('expected the ceremony to fail');
    },
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(WebauthnCeremonyError);
  return error as WebauthnCeremonyError;
}

describe('ceremony errors', () => {
  const LOGIN = 'Intenta de nuevo o entra con tu contraseña.';
  const REGISTRATION = 'Intenta de nuevo.';
  const OTHER = 'Intenta de nuevo o usa el respaldo que aparece abajo.';
  const SUPERSEDED =
    'Se interrumpió la verificación porque empezó otra. Toca una sola vez y espera el aviso de tu huella.';
  const NOT_COMPLETED =
    'No se completó la verificación con huella. Puede que se haya cancelado o que se venciera el plazo.';

  it.each<[string, unknown, CeremonyName, 'user' | 'watchdog' | 'superseded' | undefined, string, string]>([
    ['cancelled by the user', domError('AbortError'), 'login', 'user', 'cancelled', 'Verificación cancelada.'],
    [
      'the watchdog, at sign-in',
      domError('AbortError'),
      'login',
      'watchdog',
      'gave-up',
      `La huella no respondió. ${LOGIN}`,
    ],
    [
      'the watchdog, at registration',
      domError('AbortError'),
      'registration',
      'watchdog',
      'gave-up',
      `La huella no respondió. ${REGISTRATION}`,
    ],
    ['superseded', domError('AbortError'), 'screen_unlock', 'superseded', 'superseded', SUPERSEDED],
    [
      'an abort for a new ceremony, wrapped by the helper',
      Object.assign(new Error('Authentication ceremony was sent an abort signal'), {
        name: 'AbortError',
        cause: domError('AbortError', 'Cancelling existing WebAuthn API call for new one'),
      }),
      'login',
      undefined,
      'superseded',
      SUPERSEDED,
    ],
    [
      'a platform abort',
      domError('AbortError', 'aborted'),
      'mobile_approval',
      undefined,
      'not-completed',
      `${NOT_COMPLETED} ${OTHER}`,
    ],
    [
      'not allowed',
      domError('NotAllowedError', 'timed out'),
      'login',
      undefined,
      'not-completed',
      `${NOT_COMPLETED} ${LOGIN}`,
    ],
    [
      'anything else',
      domError('SecurityError'),
      'authorization',
      undefined,
      'failed',
      `No pudimos usar la huella en este dispositivo. ${OTHER}`,
    ],
    [
      'a thrown text',
      'raro',
      'registration',
      undefined,
      'failed',
      `No pudimos usar la huella en este dispositivo. ${REGISTRATION}`,
    ],
  ])('%s', (_case, cause, ceremony, reason, kind, message) => {
    const error = toCeremonyError(cause, ceremony, reason);
    expect(error).toMatchObject({ name: 'WebauthnCeremonyError', kind, userMessage: message, message });
    expect(error.cause).toBe(cause);
  });
});

describe('ceremonies', () => {
  it('answers the assertion in its standard JSON form', async () => {
    platformGet = async () => assertion;
    await expect(runAuthenticationCeremony('login', OPTIONS)).resolves.toMatchObject({
      id: 'cred-1',
      rawId: 'Y3JlZC0x',
      type: 'public-key',
      response: { signature: 'c2ln', userHandle: 'dXNlci03' },
    });
  });

  it('a second ceremony supersedes the running one', async () => {
    const first = runAuthenticationCeremony('login', OPTIONS);
    const second = runAuthenticationCeremony('login', OPTIONS);
    expect((await failureOf(first)).kind).toBe('superseded');
    cancelCeremony();
    expect((await failureOf(second)).kind).toBe('cancelled');
  });

  it('the cancel action stops the running ceremony and is recorded as information', async () => {
    const { info } = logs;
    const running = runAuthenticationCeremony('screen_unlock', OPTIONS);
    cancelCeremony();
    const error = await failureOf(running);
    expect(error.userMessage).toBe('Verificación cancelada.');
    expect(info).toHaveBeenCalledWith(
      'Ceremonia de huella:',
      expect.objectContaining({
        event: 'cancelled',
        ceremony: 'screen_unlock',
        reason: 'user',
        error_name: 'AbortError',
      }),
    );
  });

  it('warns after 75 seconds and gives up after 90', async () => {
    vi.useFakeTimers();
    const { warn, error } = logs;
    const running = failureOf(runAuthenticationCeremony('login', OPTIONS));

    await vi.advanceTimersByTimeAsync(CEREMONY_WARNING_MS - 1);
    expect(warn).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(warn).toHaveBeenCalledWith(
      'Ceremonia de huella:',
      expect.objectContaining({ event: 'slow', ceremony: 'login' }),
    );

    await vi.advanceTimersByTimeAsync(CEREMONY_WATCHDOG_MS - CEREMONY_WARNING_MS);
    const failure = await running;
    expect(failure.kind).toBe('gave-up');
    expect(error).toHaveBeenCalledWith(
      'Ceremonia de huella:',
      expect.objectContaining({ event: 'gave-up', reason: 'watchdog', elapsed_ms: CEREMONY_WATCHDOG_MS }),
    );
  });

  it.each([
    ['NotAllowedError', 'not-completed', 'info'],
    ['InvalidStateError', 'failed', 'error'],
  ] as const)('a platform %s becomes "%s", recorded as %s', async (name, kind, level) => {
    const log = logs[level];
    platformGet = () => Promise.reject(domError(name));
    const error = await failureOf(runAuthenticationCeremony('mobile_approval', OPTIONS));
    expect(error.kind).toBe(kind);
    expect(log).toHaveBeenCalledOnce();
  });
});

describe('whether fingerprint sign-in is offered', () => {
  it.each([
    ['the browser reports a user-verifying authenticator', () => Promise.resolve(true), true],
    ['the browser reports none', () => Promise.resolve(false), false],
    ['the check fails', () => Promise.reject(new Error('no')), false],
  ])('%s', async (_case, check, expected) => {
    vi.stubGlobal(
      'PublicKeyCredential',
      Object.assign(() => undefined, { isUserVerifyingPlatformAuthenticatorAvailable: check }),
    );
    await expect(isFingerprintOffered()).resolves.toBe(expected);
  });

  it('not without the credential interface', async () => {
    vi.stubGlobal('PublicKeyCredential', undefined);
    await expect(isFingerprintOffered()).resolves.toBe(false);
  });

  it('never in the desktop edition', async () => {
    vi.stubGlobal(
      'PublicKeyCredential',
      Object.assign(() => undefined, { isUserVerifyingPlatformAuthenticatorAvailable: () => Promise.resolve(true) }),
    );
    const desktop = await loadAs(fakeHost('http://127.0.0.1:8787'), () => import('./webauthn'));
    await expect(desktop.isFingerprintOffered()).resolves.toBe(false);
    delete window.__QUELMORA__;
  });
});
