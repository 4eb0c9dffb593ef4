// The five checks of the fingerprint review, run on the device where fingerprint approval fails.
// Each reports what happened in words support can act on: which step failed, the error's name,
// message, code and cause, and how long it took. None of them changes the owner's credentials
// except the two registrations, which really register one.
import type {
  PublicKeyCredentialCreationOptionsJSON,
  PublicKeyCredentialRequestOptionsJSON,
} from '@simplewebauthn/browser';
import { ApiError } from '../api/errors';
import { webauthnAuthOptions, webauthnRegisterOptions, webauthnRegisterVerify } from '../api/webauthn';
import {
  cancelCeremony,
  isFingerprintOffered,
  runAuthenticationCeremony,
  runRegistrationCeremony,
  splitCeremonyOptions,
  WebauthnCeremonyError,
} from '../session/webauthn';

export interface DiagnosticResult {
  ok: boolean;
  title: string;
  lines: string[];
}

/** How long the any-key check waits before it stops the ceremony itself. */
export const ANY_KEY_CUT_MS = 30_000;
const ANY_KEY_PLATFORM_TIMEOUT_MS = 60_000;

interface ErrorLike {
  name?: unknown;
  message?: unknown;
  code?: unknown;
  cause?: unknown;
}

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

function seconds(startedAt: number): string {
  return `${((Date.now() - startedAt) / 1000).toFixed(1).replace('.', ',')} s`;
}

/** The lines of a failure: the ceremony kind and what the error itself says. */
export function failureLines(error: unknown, startedAt: number): string[] {
  const ceremony = error instanceof WebauthnCeremonyError ? error : null;
  const underlying = (ceremony ? ceremony.cause : error) as ErrorLike | null | undefined;
  const cause = (underlying && typeof underlying === 'object' ? underlying.cause : undefined) as
    | ErrorLike
    | null
    | undefined;
  const code = underlying && typeof underlying === 'object' ? underlying.code : undefined;
  const causeText =
    cause && typeof cause === 'object'
      ? [text(cause.name), text(cause.message)].filter((part) => part !== null).join(': ') || null
      : null;
  return [
    `Tipo: ${ceremony?.kind ?? '(sin clasificar)'}`,
    `Error: ${text(underlying?.name) ?? '(sin nombre)'}`,
    `Mensaje: ${text(underlying?.message) ?? (underlying === undefined ? '(ninguno)' : String(underlying))}`,
    `Código: ${code === undefined || code === null || code === '' ? '(ninguno)' : String(code)}`,
    `Causa: ${causeText ?? '(ninguna)'}`,
    `Tiempo: ${seconds(startedAt)}`,
    `Mensaje mostrado: ${ceremony?.userMessage ?? (error instanceof Error ? error.message : '(ninguno)')}`,
  ];
}

/** 1: the registered key signs the screen unlock's challenge; the signature is not sent. */
export async function checkRegisteredKey(): Promise<DiagnosticResult> {
  const startedAt = Date.now();
  let options: ReturnType<typeof splitCeremonyOptions>;
  try {
    options = splitCeremonyOptions(await webauthnAuthOptions('screen_unlock'));
  } catch (error) {
    const detail = error instanceof ApiError ? `HTTP ${error.status}: ${error.message}` : String(error);
    return { ok: false, title: 'El servidor no entregó el desafío', lines: [detail] };
  }
  try {
    await runAuthenticationCeremony('screen_unlock', options.optionsJSON);
  } catch (error) {
    return { ok: false, title: 'La llave registrada no firmó', lines: failureLines(error, startedAt) };
  }
  return {
    ok: true,
    title: 'El teléfono firmó con tu llave',
    lines: [`Tardó ${seconds(startedAt)}.`, 'La firma no se validó en el servicio: esta prueba solo pide firmar.'],
  };
}

function randomChallenge(): string {
  const bytes = new Uint8Array(32);
  crypto.getRandomValues(bytes);
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** 2: any key of this device signs a challenge of our own, asked of the browser alone. */
export async function checkAnyKey(): Promise<DiagnosticResult> {
  const startedAt = Date.now();
  const options: PublicKeyCredentialRequestOptionsJSON = {
    challenge: randomChallenge(),
    rpId: window.location.hostname,
    timeout: ANY_KEY_PLATFORM_TIMEOUT_MS,
    userVerification: 'required',
    allowCredentials: [],
  };
  let cut = false;
  const timer = setTimeout(() => {
    cut = true;
    cancelCeremony();
  }, ANY_KEY_CUT_MS);
  try {
    await runAuthenticationCeremony('credential_test', options);
  } catch (error) {
    const names = [error, (error as ErrorLike | null)?.cause].map((e) => text((e as ErrorLike | null)?.name));
    const title = cut
      ? 'Sin respuesta en 30 segundos; pedimos cortar'
      : (error instanceof WebauthnCeremonyError && error.kind === 'not-completed') || names.includes('NotAllowedError')
        ? 'El navegador no completó la verificación'
        : 'El navegador rechazó la prueba';
    return { ok: false, title, lines: failureLines(error, startedAt) };
  } finally {
    clearTimeout(timer);
  }
  return {
    ok: true,
    title: 'El navegador ofreció una llave y firmó',
    lines: [
      `Tardó ${seconds(startedAt)}.`,
      'La biometría de este dispositivo funciona: lo que falla es la llave registrada en Quelmora.',
      'Registra tu huella de nuevo.',
    ],
  };
}

export type RegistrationMode = 'passkey' | 'compatible';

const STEPS = ['1. opciones recibidas del servidor', '2. el teléfono creó la credencial', '3. guardada en Quelmora'];

/** 3 and 4: a real registration in one mode, reporting how far it got. */
export async function checkRegistration(mode: RegistrationMode): Promise<DiagnosticResult> {
  const startedAt = Date.now();
  const modeName = mode === 'passkey' ? 'modo passkey' : 'modo compatible';
  const residentKey = mode === 'passkey' ? 'preferred' : 'discouraged';
  let reached = 0;
  try {
    const { ceremony_id: ceremonyId, ...creation } = await webauthnRegisterOptions(residentKey);
    reached = 1;
    const credential = await runRegistrationCeremony(creation as unknown as PublicKeyCredentialCreationOptionsJSON);
    reached = 2;
    await webauthnRegisterVerify(credential, `Prueba ${modeName}`, ceremonyId);
    reached = 3;
  } catch (error) {
    const steps = STEPS.slice(0, reached + 1).map((step, index) => `${step} ${index < reached ? '✓' : '✕ AQUÍ FALLÓ'}`);
    return {
      ok: false,
      title: `No se pudo registrar en ${modeName}`,
      lines: [...steps, ...failureLines(error, startedAt)],
    };
  }
  return {
    ok: true,
    title: `Registro logrado en ${modeName}`,
    lines: [...STEPS.map((step) => `${step} ✓`), `Tardó ${seconds(startedAt)}.`],
  };
}

async function conditionalMediation(): Promise<boolean> {
  try {
    const credential = (
      window as { PublicKeyCredential?: { isConditionalMediationAvailable?: () => Promise<boolean> } }
    ).PublicKeyCredential;
    return typeof credential?.isConditionalMediationAvailable === 'function'
      ? (await credential.isConditionalMediationAvailable()) === true
      : false;
  } catch {
    return false;
  }
}

/** 5: what this browser says about itself. */
export async function checkBrowser(): Promise<DiagnosticResult> {
  const yes = (value: boolean) => (value ? 'sí' : 'no');
  const webauthn = typeof (window as { PublicKeyCredential?: unknown }).PublicKeyCredential === 'function';
  const platform = await isFingerprintOffered();
  return {
    ok: webauthn && platform,
    title: 'Lo que dice este navegador',
    lines: [
      `Host: ${window.location.host}`,
      `Contexto seguro: ${yes(window.isSecureContext === true)}`,
      `WebAuthn: ${yes(webauthn)}`,
      `Autenticador del dispositivo (huella o rostro): ${yes(platform)}`,
      `Mediación condicional: ${yes(await conditionalMediation())}`,
      `Navegador: ${navigator.userAgent}`,
    ],
  };
}
