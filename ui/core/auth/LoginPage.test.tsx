import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { rememberAccount } from '../session/rememberedAccounts';
import { fakeAuthService, OWNER, STAFF } from '../session/test-service';
import { renderApp, withAuthService } from './test-render';

const t = withAuthService();

const PHONE_OWNER = { ...OWNER, user: { ...OWNER.user, email: 'celu@tienda.cl' }, mobileApproval: true };

async function fillPassword(email: string, password: string) {
  const user = userEvent.setup();
  const emailField = await screen.findByLabelText('Correo');
  await user.clear(emailField);
  await user.type(emailField, email);
  await user.type(screen.getByLabelText('Contraseña'), password);
  await user.click(screen.getByRole('button', { name: 'Entrar' }));
  return user;
}

describe('sign-in with the password', () => {
  it('a signed-out visit goes to the sign-in page and, once signed in, back to the same path and query', async () => {
    const app = renderApp('/soporte?q=soto');
    await waitFor(() => expect(app.location()).toBe('/login?next=%2Fsoporte%3Fq%3Dsoto'));
    expect(screen.getByRole('heading', { name: 'Bienvenida de vuelta' })).toBeInTheDocument();
    expect(screen.getByText('Entra a tu tienda en Quelmora.')).toBeInTheDocument();

    await fillPassword(STAFF.user.email, STAFF.password);

    await waitFor(() => expect(app.location()).toBe('/soporte?q=soto'));
    expect(await screen.findByRole('heading', { name: 'Soporte' })).toBeInTheDocument();
  });

  it('a wrong password shows the service message and keeps the address typed', async () => {
    renderApp('/login');
    await fillPassword(OWNER.user.email, 'equivocada');
    expect(await screen.findByRole('alert')).toHaveTextContent('Correo o contraseña incorrectos.');
    expect(screen.getByLabelText('Correo')).toHaveValue(OWNER.user.email);
    expect(screen.getByRole('button', { name: 'Entrar' })).toBeEnabled();
  });

  it('a service out of reach shows the generic message', async () => {
    t.server.route('POST', '/api/auth/login', { status: 502, body: '<html>proxy</html>' });
    renderApp('/login');
    await fillPassword(OWNER.user.email, OWNER.password);
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'El servidor tuvo un problema (código 502). Intenta de nuevo en un momento.',
    );
  });

  it('shows the notice of a session the service ended, once', async () => {
    sessionStorage.setItem('quelmora.sessionEndedNotice', 'Tu sesión expiró. Entra de nuevo.');
    const first = renderApp('/login');
    expect(await screen.findByText('Tu sesión expiró. Entra de nuevo.')).toBeInTheDocument();
    expect(sessionStorage.getItem('quelmora.sessionEndedNotice')).toBeNull();
    first.unmount();

    renderApp('/login');
    await screen.findByLabelText('Correo');
    expect(screen.queryByText('Tu sesión expiró. Entra de nuevo.')).toBeNull();
  });

  it.each([
    ['/login?next=%2Fsoporte', '/soporte'],
    ['/login?next=%2F%2Fevil.example', '/hoy'],
    ['/login', '/hoy'],
  ])('a signed-in user who opens %s goes to %s', async (path, expected) => {
    localStorage.setItem('quelmora.token', t.service.issue(STAFF));
    const app = renderApp(path);
    await waitFor(() => expect(app.location()).toBe(expected));
  });
});

describe('the account picker', () => {
  beforeEach(() => {
    rememberAccount({ ...STAFF.user, full_name: 'Pedro' }, null, 1);
    rememberAccount(OWNER.user, OWNER.company, 2);
    rememberAccount(PHONE_OWNER.user, OWNER.company, 3);
  });

  it('opens on the remembered accounts with the newest selected', async () => {
    renderApp('/login');
    expect(await screen.findByText('Elige tu cuenta para entrar.')).toBeInTheDocument();
    const rows = screen.getAllByRole('listitem');
    expect(rows.map((row) => row.textContent)).toEqual([
      'AS' + 'Ana María Soto' + 'Almacén Soto · celu@tienda.cl' + 'Olvidar esta cuenta en este equipo',
      'AS' + 'Ana María Soto' + 'Almacén Soto · duena@tienda.cl' + 'Olvidar esta cuenta en este equipo',
      'PE' + 'Pedro' + 'soporte@quelmora.cl' + 'Olvidar esta cuenta en este equipo',
    ]);
    expect(within(rows[0]).getAllByRole('button')[0]).toHaveAttribute('aria-pressed', 'true');
    // No platform authenticator here, so no fingerprint button.
    expect(screen.queryByRole('button', { name: 'Entrar con huella' })).toBeNull();
  });

  it('"Usar mi contraseña" opens the password form with the selected address', async () => {
    const user = userEvent.setup();
    renderApp('/login');
    await user.click(await screen.findByRole('button', { name: /Pedro/ }));
    await user.click(screen.getByRole('button', { name: 'Usar mi contraseña' }));
    expect(screen.getByLabelText('Correo')).toHaveValue('soporte@quelmora.cl');
    expect(screen.getByLabelText('Contraseña')).toHaveValue('');
    await user.click(screen.getByRole('button', { name: 'Volver a mis cuentas' }));
    expect(screen.getByText('Elige tu cuenta para entrar.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Entrar con otra cuenta' }));
    expect(screen.getByLabelText('Correo')).toHaveValue('');
  });

  it('forgetting every account opens the password form', async () => {
    const user = userEvent.setup();
    renderApp('/login');
    for (let i = 0; i < 3; i++) {
      await user.click((await screen.findAllByRole('button', { name: 'Olvidar esta cuenta en este equipo' }))[0]);
    }
    expect(screen.getByLabelText('Correo')).toHaveValue('');
    expect(localStorage.getItem('quelmora.rememberedAccounts')).toBe('[]');
    expect(screen.queryByRole('button', { name: 'Volver a mis cuentas' })).toBeNull();
  });
});

describe('approval from the phone', () => {
  beforeEach(() => {
    t.service = fakeAuthService(t.server, [PHONE_OWNER, OWNER]);
  });

  it('a password sign-in that needs the phone shows the panel, then signs in once approved', async () => {
    let approved = false;
    t.server.route('GET', '/api/auth/login-pending-status/pend-1', () =>
      approved
        ? {
            body: {
              status: 'approved',
              access_token: t.service.issue(PHONE_OWNER),
              user: PHONE_OWNER.user,
              company: PHONE_OWNER.company,
            },
          }
        : { body: { status: 'pending' } },
    );
    t.server.route('POST', '/api/auth/login-pending/pend-1/resend-push', { body: { message: 'Aviso reenviado.' } });
    const app = renderApp('/login?next=%2Fsoporte');
    const user = await fillPassword('celu@tienda.cl', OWNER.password);

    expect(await screen.findByRole('heading', { name: 'Aprueba desde tu celular' })).toBeInTheDocument();
    const qr = within(screen.getByTestId('approval-qr')).getByRole('img');
    expect(qr).toHaveAttribute('width', '200');
    expect(qr).toHaveAttribute('height', '200');
    expect(screen.getByText('Vence a las 14:35.')).toBeInTheDocument();
    expect(screen.getByText('http://127.0.0.1/desbloquear/pend-1')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: '¿Perdiste tu celular? Recuperar acceso por correo' })).toHaveAttribute(
      'href',
      '/recuperar-acceso',
    );

    await user.click(screen.getByRole('button', { name: 'Reenviar notificación al celular' }));
    expect(await screen.findByText('Aviso reenviado.')).toBeInTheDocument();

    approved = true;
    // The platform administrator's page is closed to this owner, who therefore lands on "/hoy".
    await waitFor(() => expect(app.location()).toBe('/hoy'), { timeout: 5000 });
    expect(localStorage.getItem('quelmora.token')).not.toBeNull();
  });

  it('a refused sign-in offers to go back to the password of the same account', async () => {
    t.server.route('GET', '/api/auth/login-pending-status/pend-1', { body: { status: 'denied' } });
    renderApp('/login');
    const user = await fillPassword('celu@tienda.cl', OWNER.password);

    expect(await screen.findByText('Rechazado')).toBeInTheDocument();
    expect(screen.queryByTestId('approval-qr')).toBeNull();
    expect(screen.getByText('Pide un código nuevo para volver a intentar.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Volver a poner mi clave' }));
    expect(screen.getByLabelText('Correo')).toHaveValue('celu@tienda.cl');
    expect(screen.getByLabelText('Contraseña')).toHaveValue('');
  });

  it('an approval that arrives without the session shows the incomplete-approval message', async () => {
    t.server.route('GET', '/api/auth/login-pending-status/pend-1', { body: { status: 'approved' } });
    renderApp('/login');
    await fillPassword('celu@tienda.cl', OWNER.password);
    expect(await screen.findByText('La aprobación llegó incompleta. Pide un código nuevo.')).toBeInTheDocument();
    expect(screen.getByText('Código expirado')).toBeInTheDocument();
    expect(localStorage.getItem('quelmora.token')).toBeNull();
  });

  it('"Aprobar desde mi celular" asks for a sign-in without the password', async () => {
    rememberAccount(PHONE_OWNER.user, OWNER.company, 1);
    t.server.route('POST', '/api/auth/login/passwordless', {
      body: {
        pending_token: 'pend-2',
        unlock_url: 'http://127.0.0.1/desbloquear/pend-2',
        expires_at: '2026-05-04T18:35:00Z',
      },
    });
    t.server.route('GET', '/api/auth/login-pending-status/pend-2', { body: { status: 'expired' } });
    const user = userEvent.setup();
    renderApp('/login');
    await user.click(await screen.findByRole('button', { name: 'Aprobar desde mi celular' }));
    expect(await screen.findByText('Código expirado')).toBeInTheDocument();
    expect(JSON.parse(t.service.calls('/auth/login/passwordless')[0].body.toString())).toEqual({
      email: 'celu@tienda.cl',
    });
    expect(t.service.calls('/auth/login/passwordless')[0].headers.authorization).toBeUndefined();
  });
});

describe('fingerprint sign-in', () => {
  function offerFingerprint(get: () => Promise<unknown>) {
    vi.stubGlobal(
      'PublicKeyCredential',
      Object.assign(() => undefined, { isUserVerifyingPlatformAuthenticatorAvailable: () => Promise.resolve(true) }),
    );
    Object.defineProperty(navigator, 'credentials', { configurable: true, value: { get } });
  }

  const bytes = (text: string) => new TextEncoder().encode(text).buffer;
  const assertion = {
    id: 'cred-1',
    rawId: bytes('cred-1'),
    type: 'public-key',
    authenticatorAttachment: 'platform',
    response: { authenticatorData: bytes('a'), clientDataJSON: bytes('{}'), signature: bytes('s'), userHandle: null },
    getClientExtensionResults: () => ({}),
  };

  beforeEach(() => {
    rememberAccount(OWNER.user, OWNER.company, 1);
  });

  it('signs in with the assertion of the ceremony the service opened', async () => {
    offerFingerprint(async () => assertion);
    t.server.route('POST', '/api/auth/webauthn/login/options', {
      body: { ceremony_id: 'cer-9', challenge: 'AAECAw', rpId: '127.0.0.1', allowCredentials: [] },
    });
    t.server.route('POST', '/api/auth/webauthn/login/verify', () => ({
      body: { access_token: t.service.issue(OWNER), user: OWNER.user, company: OWNER.company },
    }));
    const user = userEvent.setup();
    const app = renderApp('/login');
    await user.click(await screen.findByRole('button', { name: 'Entrar con huella' }));

    await waitFor(() => expect(app.location()).toBe('/hoy'));
    const verify = JSON.parse(t.service.calls('/auth/webauthn/login/verify')[0].body.toString());
    expect(verify).toMatchObject({
      email: 'duena@tienda.cl',
      ceremony_id: 'cer-9',
      credential: { id: 'cred-1', rawId: 'Y3JlZC0x', type: 'public-key' },
    });
  });

  it('an account without a fingerprint on this device is told to use the phone or the password', async () => {
    offerFingerprint(async () => assertion);
    t.server.route('POST', '/api/auth/webauthn/login/options', { status: 404, body: { detail: 'Sin credenciales.' } });
    const user = userEvent.setup();
    renderApp('/login');
    await user.click(await screen.findByRole('button', { name: 'Entrar con huella' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Esta cuenta no tiene huella registrada en este equipo. Usa tu celular o tu contraseña.',
    );
  });

  it('a ceremony the platform did not complete shows the ceremony message', async () => {
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    offerFingerprint(() => Promise.reject(new DOMException('timed out', 'NotAllowedError')));
    t.server.route('POST', '/api/auth/webauthn/login/options', {
      body: { ceremony_id: 'cer-9', challenge: 'AAECAw', allowCredentials: [] },
    });
    const user = userEvent.setup();
    renderApp('/login');
    await user.click(await screen.findByRole('button', { name: 'Entrar con huella' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'No se completó la verificación con huella. Puede que se haya cancelado o que se venciera el plazo. Intenta de nuevo o entra con tu contraseña.',
    );
    expect(screen.getByRole('button', { name: 'Entrar con huella' })).toBeEnabled();
  });
});
