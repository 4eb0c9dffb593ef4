import { screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { securityPageTest } from './test-page';

const { t, openPage, bodies } = securityPageTest();

const PAGE = '/configuracion/seguridad/revisar-huella';
const bytes = (text: string) => new TextEncoder().encode(text).buffer;
const check = (key: string) => document.querySelector(`[data-check="${key}"]`) as HTMLElement;
const result = (key: string) => within(check(key)).findByTestId('check-result');

function offerFingerprint(device: {
  get?: (options: CredentialRequestOptions) => Promise<unknown>;
  create?: () => Promise<unknown>;
}) {
  vi.stubGlobal(
    'PublicKeyCredential',
    Object.assign(() => undefined, {
      isUserVerifyingPlatformAuthenticatorAvailable: () => Promise.resolve(true),
      isConditionalMediationAvailable: () => Promise.resolve(false),
    }),
  );
  Object.defineProperty(navigator, 'credentials', { configurable: true, value: device });
}

const signature = {
  id: 'key',
  rawId: bytes('key'),
  type: 'public-key',
  response: { authenticatorData: bytes('a'), clientDataJSON: bytes('{}'), signature: bytes('s'), userHandle: null },
  getClientExtensionResults: () => ({}),
};

async function open() {
  const page = await openPage(PAGE).catch(() => null);
  if (page) return page;
  throw new Error('the review page did not open');
}

describe('the fingerprint review', () => {
  it('runs the registered key, without sending its signature anywhere', async () => {
    offerFingerprint({ get: async () => signature });
    t.server.route('POST', '/api/webauthn/authenticate/options', {
      body: { ceremony_id: 'cer-1', challenge: 'AAECAw', allowCredentials: [] },
    });
    const { user } = await open();
    await user.click(screen.getByRole('button', { name: '1. Probar mi huella registrada' }));
    const shown = await result('registered');
    expect(shown).toHaveTextContent('✓');
    expect(shown).toHaveTextContent('El teléfono firmó con tu llave');
    expect(bodies('/webauthn/authenticate/options')).toEqual([{ purpose: 'screen_unlock' }]);
    expect(t.server.requests.some((r) => r.path.startsWith('/api/screen-lock/'))).toBe(false);
  });

  it('says the service gave no challenge, with its status and message', async () => {
    t.server.route('POST', '/api/webauthn/authenticate/options', { status: 409, body: { detail: 'Sin huellas.' } });
    const { user } = await open();
    await user.click(screen.getByRole('button', { name: '1. Probar mi huella registrada' }));
    const shown = await result('registered');
    expect(shown).toHaveTextContent('✕');
    expect(shown).toHaveTextContent('El servidor no entregó el desafío');
    expect(shown).toHaveTextContent('HTTP 409: Sin huellas.');
  });

  it('asks the browser for any key of this device with a challenge of its own', async () => {
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    const asked: CredentialRequestOptions[] = [];
    offerFingerprint({
      get: async (options) => {
        asked.push(options);
        throw new DOMException('No permitido', 'NotAllowedError');
      },
    });
    const { user } = await open();
    await user.click(screen.getByRole('button', { name: '2. Probar cualquier llave de este equipo' }));
    const shown = await result('any');
    expect(shown).toHaveTextContent('El navegador no completó la verificación');
    expect(shown).toHaveTextContent('Tipo: not-completed');
    expect(shown).toHaveTextContent('Error: NotAllowedError');
    // The ceremony helper wraps the platform's error; the platform's own comes as the cause.
    expect(shown).toHaveTextContent('Código: ERROR_PASSTHROUGH_SEE_CAUSE_PROPERTY');
    expect(shown).toHaveTextContent('Causa: NotAllowedError: No permitido');
    expect(shown).toHaveTextContent(/Tiempo: \d+,\d s/);
    const publicKey = asked[0].publicKey as PublicKeyCredentialRequestOptions;
    expect((publicKey.challenge as ArrayBuffer).byteLength).toBe(32);
    expect(publicKey).toMatchObject({
      rpId: window.location.hostname,
      timeout: 60_000,
      userVerification: 'required',
    });
    // No credential named: the browser may offer any key it holds.
    expect(publicKey.allowCredentials ?? []).toEqual([]);
  });

  it('marks the registration step that failed, and registers in the compatible mode', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let creations = 0;
    offerFingerprint({
      create: async () => {
        creations += 1;
        if (creations === 1) throw new DOMException('Sin llaves residentes', 'NotSupportedError');
        return {
          id: 'new-key',
          rawId: bytes('new-key'),
          type: 'public-key',
          response: { attestationObject: bytes('att'), clientDataJSON: bytes('{}') },
          getClientExtensionResults: () => ({}),
        };
      },
    });
    t.server.route('POST', '/api/webauthn/register/options', {
      body: {
        ceremony_id: 'cer-reg',
        challenge: 'AAECAw',
        rp: { name: 'Quelmora', id: 'localhost' },
        user: { id: 'dXNlcg', name: 'duena@tienda.cl', displayName: 'Ana' },
        pubKeyCredParams: [{ type: 'public-key', alg: -7 }],
      },
    });
    t.server.route('POST', '/api/webauthn/register/verify', { body: { credential_id: 12 } });
    const { user } = await open();
    await user.click(screen.getByRole('button', { name: '3. Registrar huella (modo passkey)' }));
    const failed = await result('passkey');
    expect(failed).toHaveTextContent('No se pudo registrar en modo passkey');
    const lines = within(failed)
      .getAllByRole('listitem')
      .map((item) => item.textContent);
    expect(lines.slice(0, 2)).toEqual([
      '1. opciones recibidas del servidor ✓',
      '2. el teléfono creó la credencial ✕ AQUÍ FALLÓ',
    ]);
    expect(t.service.calls('/webauthn/register/verify')).toHaveLength(0);

    await user.click(screen.getByRole('button', { name: '4. Registrar huella (modo compatible)' }));
    expect(await result('compatible')).toHaveTextContent('Registro logrado en modo compatible');
    expect(bodies('/webauthn/register/options')).toEqual([
      { resident_key: 'preferred' },
      { resident_key: 'discouraged' },
    ]);
    expect(bodies('/webauthn/register/verify')[0]).toMatchObject({
      device_name: 'Prueba modo compatible',
      ceremony_id: 'cer-reg',
    });
  });

  it('reports what the browser says, failed where WebAuthn is missing', async () => {
    const { user } = await open();
    await user.click(screen.getByRole('button', { name: '5. Ver qué dice este navegador' }));
    const shown = await result('browser');
    expect(shown).toHaveTextContent('✕');
    expect(shown).toHaveTextContent('Lo que dice este navegador');
    expect(shown).toHaveTextContent('WebAuthn: no');
    expect(shown).toHaveTextContent(`Navegador: ${navigator.userAgent}`);
  });

  it('runs one check at a time and says to wait while one runs', async () => {
    offerFingerprint({ get: () => new Promise(() => undefined) });
    t.server.route('POST', '/api/webauthn/authenticate/options', {
      body: { ceremony_id: 'cer-1', challenge: 'AAECAw', allowCredentials: [] },
    });
    const { user } = await open();
    await user.click(screen.getByRole('button', { name: '1. Probar mi huella registrada' }));
    expect(
      await screen.findByText(
        'Si no aparece ningún aviso de huella, espera sin tocar nada: la prueba se corta sola y va a decir qué pasó.',
      ),
    ).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole('button', { name: '5. Ver qué dice este navegador' })).toBeDisabled());
    expect(screen.getByRole('button', { name: '2. Probar cualquier llave de este equipo' })).toBeDisabled();
  });
});
