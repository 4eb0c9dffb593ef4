import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { MobileUnlockInfo } from '../api/mobileApproval';
import { OWNER } from '../session/test-service';
import { renderApp, withAuthService } from './test-render';

const t = withAuthService();

const INFO_PATH = '/api/screen-lock/mobile/info/pend%2F1';
const PAGE = '/desbloquear/pend%2F1';

let info: MobileUnlockInfo;

beforeEach(() => {
  info = {
    purpose: 'login',
    company_display_name: 'Almacén Soto',
    requester_label: 'Chrome en Linux',
    requester_ip: '192.168.1.20',
    expires_at: '2026-05-04T18:35:00Z',
    status: 'pending',
  };
  t.server.route('GET', INFO_PATH, () => ({ body: info }));
  t.server.route('POST', '/api/screen-lock/mobile/approve/pend%2F1', () => {
    info = { ...info, status: 'approved' };
    return { status: 204 };
  });
  t.server.route('POST', '/api/screen-lock/mobile/deny/pend%2F1', () => {
    info = { ...info, status: 'denied' };
    return { status: 204 };
  });
});

function signedIn() {
  localStorage.setItem('quelmora.token', t.service.issue(OWNER));
}

describe('phone approval of a sign-in', () => {
  it('a signed-out visitor is sent to sign in first, and comes back', async () => {
    const app = renderApp(PAGE);
    await waitFor(() => expect(app.location()).toBe('/login?next=%2Fdesbloquear%2Fpend%252F1'));
  });

  it('describes the request and approves it', async () => {
    signedIn();
    const user = userEvent.setup();
    renderApp(PAGE);
    expect(await screen.findByRole('heading', { name: 'Aprobar inicio de sesión' })).toBeInTheDocument();
    expect(screen.getByText(/Estás autenticada como/)).toHaveTextContent('Estás autenticada como Ana María Soto.');
    expect(screen.getByText('Almacén Soto')).toBeInTheDocument();
    expect(screen.getByText('Alguien con tu correo y contraseña está intentando iniciar sesión.')).toBeInTheDocument();
    expect(screen.getByText(/Solicitando desde/)).toHaveTextContent(
      'Solicitando desde Chrome en Linux · IP 192.168.1.20',
    );
    expect(screen.getByText(/No fui yo/, { selector: 'p' })).toBeInTheDocument();
    expect(screen.getByText('Vence: 14:35')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Ir al inicio de Quelmora' })).toHaveAttribute('href', '/');

    await user.click(screen.getByRole('button', { name: 'Sí, soy yo. Aprobar' }));

    expect(await screen.findByText('Inicio aprobado')).toBeInTheDocument();
    expect(screen.getByText('Listo. Vuelve al computador, ya puedes seguir trabajando.')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Volver a Quelmora' })).toBeInTheDocument();
    expect(t.body('/screen-lock/mobile/approve/pend%2F1')).toEqual({});
    expect(screen.queryByRole('button', { name: 'No fui yo' })).toBeNull();
  });

  it('denies it', async () => {
    signedIn();
    const user = userEvent.setup();
    renderApp(PAGE);
    await user.click(await screen.findByRole('button', { name: 'No fui yo' }));
    expect(await screen.findByText('Solicitud rechazada')).toBeInTheDocument();
  });

  it('shows the service refusal, such as an approval from the very session that waits', async () => {
    signedIn();
    t.server.route('POST', '/api/screen-lock/mobile/approve/pend%2F1', {
      status: 409,
      body: { detail: 'Aprueba desde otro dispositivo: este es el que está esperando.' },
    });
    const user = userEvent.setup();
    renderApp(PAGE);
    await user.click(await screen.findByRole('button', { name: 'Sí, soy yo. Aprobar' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Aprueba desde otro dispositivo: este es el que está esperando.',
    );
    expect(screen.getByRole('button', { name: 'Sí, soy yo. Aprobar' })).toBeEnabled();
  });

  it.each([
    ['an unknown request', 404, 'Esta solicitud no existe o no es tuya. ¿Escaneaste el código correcto?'],
    ['another failure', 500, 'El servidor tuvo un problema (código 500). Intenta de nuevo en un momento.'],
  ])('says so for %s', async (_case, status, message) => {
    signedIn();
    t.server.route('GET', INFO_PATH, { status, body: {} });
    renderApp(PAGE);
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
  });

  it.each([
    ['expired', 'Código expirado'],
    ['consumed', 'Inicio aprobado'],
  ])('a request already %s shows its final state', async (status, title) => {
    signedIn();
    info = { ...info, status };
    renderApp(PAGE);
    expect(await screen.findByText(title)).toBeInTheDocument();
    expect(screen.queryByRole('button')).toBeNull();
  });

  describe('with a fingerprint on the phone', () => {
    function offerFingerprint(get: () => Promise<unknown>) {
      vi.stubGlobal(
        'PublicKeyCredential',
        Object.assign(() => undefined, { isUserVerifyingPlatformAuthenticatorAvailable: () => Promise.resolve(true) }),
      );
      Object.defineProperty(navigator, 'credentials', { configurable: true, value: { get } });
      t.server.route('GET', '/api/webauthn/credentials', { body: { has_credentials: true } });
      t.server.route('POST', '/api/webauthn/authenticate/options', {
        body: { ceremony_id: 'cer-3', challenge: 'AAECAw', allowCredentials: [] },
      });
    }

    it('approves with the assertion of a ceremony bound to the request', async () => {
      const bytes = (text: string) => new TextEncoder().encode(text).buffer;
      offerFingerprint(async () => ({
        id: 'cred-1',
        rawId: bytes('cred-1'),
        type: 'public-key',
        response: { authenticatorData: bytes('a'), clientDataJSON: bytes('{}'), signature: bytes('s') },
        getClientExtensionResults: () => ({}),
      }));
      signedIn();
      const user = userEvent.setup();
      renderApp(PAGE);
      await user.click(await screen.findByRole('button', { name: 'Sí, soy yo. Usar huella' }));

      expect(await screen.findByText('Inicio aprobado')).toBeInTheDocument();
      expect(t.body('/webauthn/authenticate/options')).toEqual({ purpose: 'mobile_approval', target_token: 'pend/1' });
      expect(t.body('/screen-lock/mobile/approve/pend%2F1')).toMatchObject({
        ceremony_id: 'cer-3',
        webauthn: { id: 'cred-1', rawId: 'Y3JlZC0x' },
      });
    });

    it('a failed ceremony offers the approval without fingerprint and a way back', async () => {
      vi.spyOn(console, 'error').mockImplementation(() => undefined);
      offerFingerprint(() => Promise.reject(new DOMException('bad', 'InvalidStateError')));
      signedIn();
      const user = userEvent.setup();
      renderApp(PAGE);
      await user.click(await screen.findByRole('button', { name: 'Sí, soy yo. Usar huella' }));

      expect(await screen.findByRole('alert')).toHaveTextContent(
        'No pudimos usar la huella en este dispositivo. Intenta de nuevo o usa el respaldo que aparece abajo.',
      );
      expect(screen.getByRole('link', { name: 'Revisar huella' })).toHaveAttribute(
        'href',
        '/configuracion/seguridad#huella',
      );
      await user.click(screen.getByRole('button', { name: 'Probar la huella otra vez' }));
      expect(screen.getByRole('button', { name: 'Sí, soy yo. Usar huella' })).toBeInTheDocument();
      await user.click(screen.getByRole('button', { name: 'Sí, soy yo. Usar huella' }));
      await user.click(await screen.findByRole('button', { name: 'Aprobar sin huella' }));
      expect(await screen.findByText('Inicio aprobado')).toBeInTheDocument();
      expect(t.body('/screen-lock/mobile/approve/pend%2F1')).toEqual({});
    });
  });
});
