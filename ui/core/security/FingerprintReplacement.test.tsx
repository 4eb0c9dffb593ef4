import { screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Reply } from '../api/test-support';
import { securityPageTest } from './test-page';

const { t, state, openPage, bodies } = securityPageTest();

const bytes = (text: string) => new TextEncoder().encode(text).buffer;

function assertion(id: string) {
  return {
    id,
    rawId: bytes(id),
    type: 'public-key',
    response: { authenticatorData: bytes('a'), clientDataJSON: bytes('{}'), signature: bytes('s'), userHandle: null },
    getClientExtensionResults: () => ({}),
  };
}

const registration = {
  id: 'new-key',
  rawId: bytes('new-key'),
  type: 'public-key',
  response: { attestationObject: bytes('att'), clientDataJSON: bytes('{}') },
  getClientExtensionResults: () => ({}),
};

/** A platform authenticator under the test's control. */
function offerFingerprint(device: {
  get?: (options: CredentialRequestOptions) => Promise<unknown>;
  create?: () => Promise<unknown>;
}) {
  vi.stubGlobal(
    'PublicKeyCredential',
    Object.assign(() => undefined, { isUserVerifyingPlatformAuthenticatorAvailable: () => Promise.resolve(true) }),
  );
  Object.defineProperty(navigator, 'credentials', {
    configurable: true,
    value: { get: device.get ?? (async () => assertion('key')), create: device.create ?? (async () => registration) },
  });
}

/** A test whose verification on the service passes, or answers as given. */
function serveTest(id: number, verify: Reply = { body: { ok: true } }) {
  t.server.route('POST', `/api/webauthn/credentials/${id}/test/options`, {
    body: { ceremony_id: `cer-${id}`, challenge: 'AAECAw', allowCredentials: [{ id: 'a2V5', type: 'public-key' }] },
  });
  t.server.route('POST', `/api/webauthn/credentials/${id}/test/verify`, () => {
    if ((verify.status ?? 200) === 200) {
      state.credentials = state.credentials.map((c) =>
        c.id === id ? { ...c, last_used_at: '2026-05-20T14:00:00Z' } : c,
      );
    }
    return verify;
  });
}

function serveRegistration(newId: number) {
  t.server.route('POST', '/api/webauthn/register/options', {
    body: {
      ceremony_id: 'cer-reg',
      challenge: 'AAECAw',
      rp: { name: 'Quelmora', id: 'localhost' },
      user: { id: 'dXNlcg', name: 'duena@tienda.cl', displayName: 'Ana' },
      pubKeyCredParams: [{ type: 'public-key', alg: -7 }],
    },
  });
  t.server.route('POST', '/api/webauthn/register/verify', (request) => {
    const { device_name } = JSON.parse(request.body.toString());
    state.credentials = [
      ...state.credentials,
      { id: newId, device_name, created_at: '2026-05-20T13:00:00Z', last_used_at: null },
    ];
    return { body: { credential_id: newId } };
  });
}

function serveRetirement(reply?: Reply) {
  t.server.route('POST', '/api/webauthn/credentials/3/replace', () => {
    if (reply) return reply;
    state.credentials = state.credentials.filter((c) => c.id !== 3);
    return { body: { replaced: true } };
  });
}

const section = () => document.getElementById('huella') as HTMLElement;
const row = (id: number) => section().querySelector(`[data-credential-id="${id}"]`) as HTMLElement;
const panel = () => within(section()).getByRole('region', { name: /^Reemplazar / });
const retireButton = () => within(section()).queryByRole('button', { name: /^3\. Retirar anterior/ });

const TEST_FAILED =
  'No pudimos validar esta credencial. Esto no demuestra que se haya perdido. No eliminamos ninguna credencial.';

beforeEach(() => {
  state.credentials = [
    { id: 3, device_name: 'Mi celular', created_at: '2026-03-02T15:00:00Z', last_used_at: null },
    { id: 4, device_name: null, created_at: '2026-04-10T15:00:00Z', last_used_at: null },
  ];
});

describe('testing a credential', () => {
  it('signs with that credential only and records its verified use', async () => {
    offerFingerprint({});
    serveTest(3);
    const { user } = await openPage();
    await waitFor(() => expect(within(row(3)).getByRole('button', { name: 'Probar' })).toBeEnabled());
    await user.click(within(row(3)).getByRole('button', { name: 'Probar' }));
    expect(
      await within(section()).findByText('Credencial validada por Quelmora. Se actualizó su último uso verificado.'),
    ).toBeInTheDocument();
    expect(bodies('/webauthn/credentials/3/test/options')).toEqual([{}]);
    expect(bodies('/webauthn/credentials/3/test/verify')[0]).toMatchObject({
      ceremony_id: 'cer-3',
      credential: { id: 'key', rawId: 'a2V5' },
    });
    expect(row(3)).toHaveTextContent('Último uso verificado: 20 may 2026 · 10:00');
  });

  it('can be cancelled while the phone is asked, and removes nothing', async () => {
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    offerFingerprint({
      get: (options) =>
        new Promise((_resolve, reject) => {
          options.signal?.addEventListener('abort', () => reject(new DOMException('Cancelada', 'AbortError')));
        }),
    });
    serveTest(3);
    const { user } = await openPage();
    await waitFor(() => expect(within(row(3)).getByRole('button', { name: 'Probar' })).toBeEnabled());
    await user.click(within(row(3)).getByRole('button', { name: 'Probar' }));
    expect(await within(section()).findByText('Esperando la verificación del teléfono…')).toBeInTheDocument();
    await user.click(within(section()).getByRole('button', { name: 'Cancelar prueba' }));
    expect(
      await within(section()).findByText('Prueba cancelada. No eliminamos ninguna credencial.'),
    ).toBeInTheDocument();
    expect(t.service.calls('/webauthn/credentials/3/test/verify')).toHaveLength(0);
  });

  it.each<[string, () => void, string]>([
    ['the signature is refused', () => serveTest(3, { status: 400, body: { detail: 'No.' } }), TEST_FAILED],
    [
      'the options carry no ceremony',
      () => t.server.route('POST', '/api/webauthn/credentials/3/test/options', { body: { challenge: 'AAECAw' } }),
      'No recibimos la identificación de la prueba. Recarga e intenta otra vez.',
    ],
  ])('says so when %s', async (_case, serve, message) => {
    offerFingerprint({});
    serve();
    const { user } = await openPage();
    await waitFor(() => expect(within(row(3)).getByRole('button', { name: 'Probar' })).toBeEnabled());
    await user.click(within(row(3)).getByRole('button', { name: 'Probar' }));
    expect(await within(section()).findByText(message)).toBeInTheDocument();
    expect(row(3)).toHaveTextContent('Sin uso verificado');
  });
});

describe('replacing a credential', () => {
  it('registers the new one, tests only that one, and only then retires the old one', async () => {
    offerFingerprint({});
    serveRegistration(7);
    serveTest(7);
    serveRetirement();
    const { user } = await openPage();
    await waitFor(() => expect(within(row(3)).getByRole('button', { name: 'Reemplazar' })).toBeEnabled());
    await user.click(within(row(3)).getByRole('button', { name: 'Reemplazar' }));
    expect(panel()).toHaveTextContent('Reemplazar Mi celular #3');
    expect(panel()).toHaveTextContent(
      'Si ya registraste el reemplazo, puedes elegir «Usar como reemplazo» en la lista de arriba.',
    );
    expect(within(row(3)).queryByRole('button', { name: 'Eliminar' })).toBeNull();
    expect(retireButton()).toBeNull();

    await user.click(within(panel()).getByRole('button', { name: '1. Registrar nueva' }));
    expect(
      await within(section()).findByText('Credencial registrada. Ahora prueba solo la nueva.'),
    ).toBeInTheDocument();
    const testNew = await within(panel()).findByRole('button', { name: /^2\. Probar solo .* #7$/ });
    expect(within(panel()).queryByRole('button', { name: '1. Registrar nueva' })).toBeNull();
    expect(retireButton()).toBeNull();

    await user.click(testNew);
    expect(
      await within(section()).findByText('La nueva credencial fue validada por Quelmora. Puedes retirar la anterior.'),
    ).toBeInTheDocument();
    expect(bodies('/webauthn/credentials/7/test/options')).toEqual([{ replacement_for_id: 3 }]);

    await user.click(within(panel()).getByRole('button', { name: '3. Retirar anterior #3' }));
    expect(
      await within(section()).findByText(
        'Reemplazo completado. Retiramos únicamente la credencial anterior que elegiste.',
      ),
    ).toBeInTheDocument();
    expect(bodies('/webauthn/credentials/3/replace')).toEqual([{ new_credential_id: 7, ceremony_id: 'cer-7' }]);
    expect(row(3)).toBeNull();
    expect(within(section()).queryByRole('region', { name: /^Reemplazar / })).toBeNull();
  });

  it('cannot retire the old one until the chosen new one passed a test within the replacement', async () => {
    offerFingerprint({});
    serveTest(3);
    serveTest(4, { status: 400, body: { detail: 'No.' } });
    serveRetirement({ status: 409, body: { detail: 'Prueba la credencial nueva antes de retirar la anterior.' } });
    const { user } = await openPage();
    await waitFor(() => expect(within(row(4)).getByRole('button', { name: 'Probar' })).toBeEnabled());
    // A test passed before the replacement began proves nothing about it.
    serveTest(4);
    await user.click(within(row(4)).getByRole('button', { name: 'Probar' }));
    await within(section()).findByText('Credencial validada por Quelmora. Se actualizó su último uso verificado.');

    await user.click(within(row(3)).getByRole('button', { name: 'Reemplazar' }));
    await user.click(within(row(4)).getByRole('button', { name: 'Usar como reemplazo' }));
    expect(
      within(section()).getByText('Elegiste una credencial de la lista. Prueba solo esa antes de retirar la anterior.'),
    ).toBeInTheDocument();
    expect(retireButton()).toBeNull();

    // The new one fails its test; the old one passes its own. Neither allows retiring.
    serveTest(4, { status: 400, body: { detail: 'No.' } });
    await user.click(within(panel()).getByRole('button', { name: '2. Probar solo Credencial sin nombre #4' }));
    expect(await within(section()).findByText(TEST_FAILED)).toBeInTheDocument();
    expect(retireButton()).toBeNull();
    await user.click(within(row(3)).getByRole('button', { name: 'Probar' }));
    await within(section()).findByText('Credencial validada por Quelmora. Se actualizó su último uso verificado.');
    expect(retireButton()).toBeNull();
    expect(bodies('/webauthn/credentials/3/test/options').at(-1)).toEqual({});

    serveTest(4);
    await user.click(within(panel()).getByRole('button', { name: '2. Probar solo Credencial sin nombre #4' }));
    const retire = await within(panel()).findByRole('button', { name: '3. Retirar anterior #3' });

    // A retirement the service refuses drops the proof: the new one is tested again first.
    await user.click(retire);
    expect(
      await within(section()).findByText(
        'No pudimos confirmar la retirada. Actualiza la lista; si la anterior sigue ahí, prueba la nueva otra vez.',
      ),
    ).toBeInTheDocument();
    expect(retireButton()).toBeNull();
    expect(row(3)).not.toBeNull();
  });

  it('ends without retiring anything', async () => {
    offerFingerprint({});
    const { user } = await openPage();
    await waitFor(() => expect(within(row(3)).getByRole('button', { name: 'Reemplazar' })).toBeEnabled());
    await user.click(within(row(3)).getByRole('button', { name: 'Reemplazar' }));
    await user.click(within(panel()).getByRole('button', { name: 'Terminar sin retirar ninguna' }));
    expect(within(section()).queryByRole('region', { name: /^Reemplazar / })).toBeNull();
    expect(within(row(3)).getByRole('button', { name: 'Eliminar' })).toBeInTheDocument();
    expect(t.server.requests.some((r) => r.path.endsWith('/replace'))).toBe(false);
  });

  it('offers neither test, replacement nor registration where fingerprints are not available', async () => {
    await openPage();
    await within(section()).findByText(
      'El acceso con huella no está disponible en este navegador. Puedes seguir usando tus métodos de respaldo.',
    );
    await waitFor(() => expect(row(3)).not.toBeNull());
    expect(within(row(3)).getByRole('button', { name: 'Probar' })).toBeDisabled();
    expect(within(row(3)).getByRole('button', { name: 'Reemplazar' })).toBeDisabled();
    expect(within(section()).getByRole('button', { name: 'Registrar nueva credencial' })).toBeDisabled();
  });
});

describe('registering a credential', () => {
  it('asks once more for a credential kept by the service when the device refuses a passkey', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let attempts = 0;
    offerFingerprint({
      create: async () => {
        attempts += 1;
        if (attempts === 1) throw new DOMException('Sin llaves residentes', 'NotSupportedError');
        return registration;
      },
    });
    serveRegistration(9);
    const { user } = await openPage();
    const register = within(section()).getByRole('button', { name: 'Registrar nueva credencial' });
    await waitFor(() => expect(register).toBeEnabled());
    await user.click(register);
    expect(
      await within(section()).findByText('Credencial registrada. Ahora prueba solo la nueva.'),
    ).toBeInTheDocument();
    expect(bodies('/webauthn/register/options')).toEqual([
      { resident_key: 'preferred' },
      { resident_key: 'discouraged' },
    ]);
    expect(screen.getByText('#9')).toBeInTheDocument();
  });

  it('does not ask again when the person cancelled', async () => {
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    offerFingerprint({
      create: async () => {
        throw new DOMException('Cancelada', 'NotAllowedError');
      },
    });
    serveRegistration(9);
    const { user } = await openPage();
    const register = within(section()).getByRole('button', { name: 'Registrar nueva credencial' });
    await waitFor(() => expect(register).toBeEnabled());
    await user.click(register);
    expect(await within(section()).findByText('Registro cancelado.')).toBeInTheDocument();
    expect(bodies('/webauthn/register/options')).toEqual([{ resident_key: 'preferred' }]);
  });
});
