import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { withAuthService } from '../../auth/test-render';
import type { Account } from '../../session/test-service';
import { isPhoneBrowser } from '../phoneBrowser';
import { account, CASHIER, renderShell, SHOP_OWNER } from '../test-support';

const t = withAuthService();

async function showShell(who: Account, path = '/hoy') {
  localStorage.setItem('quelmora.token', t.service.issue(who));
  const app = renderShell(path);
  await screen.findByTestId('page-title');
  return app;
}

const WEEK = 7 * 24 * 60 * 60 * 1000;
const NO_LOCK_OWNER = account({ screen_lock_enabled: false });
const LOCK_TEXT = /Protege tu cuenta:/;

describe('the lock suggestion', () => {
  it('invites an owner without a screen lock to set one up', async () => {
    await showShell(NO_LOCK_OWNER);
    const banner = screen.getByText(LOCK_TEXT).closest('.shell-banner') as HTMLElement;
    expect(banner).toHaveTextContent(
      'Protege tu cuenta: activa un bloqueo de pantalla (PIN o aprobar desde el celular) para pausar la sesión si te alejas del computador.',
    );
    expect(within(banner).getByRole('link', { name: 'Configurar →' })).toHaveAttribute(
      'href',
      '/configuracion/seguridad',
    );
  });

  it.each([
    ['an owner with a lock', account({ screen_lock_enabled: true })],
    ['a cashier without one', { ...CASHIER, user: { ...CASHIER.user, screen_lock_enabled: false } }],
  ])('is not shown to %s', async (_who, who) => {
    await showShell(who);
    expect(screen.queryByText(LOCK_TEXT)).toBeNull();
  });

  it('stays hidden for seven days after it is dismissed, on this device', async () => {
    const start = Date.UTC(2026, 4, 4, 15, 0, 0);
    const now = vi.spyOn(Date, 'now').mockReturnValue(start);
    const user = userEvent.setup();
    const first = await showShell(NO_LOCK_OWNER);
    await user.click(screen.getByRole('button', { name: 'Ocultar por una semana' }));
    expect(screen.queryByText(LOCK_TEXT)).toBeNull();
    expect(localStorage.getItem('quelmora.screenLockBannerDismissedUntil')).toBe(String(start + WEEK));
    first.unmount();

    now.mockReturnValue(start + WEEK - 60_000);
    const second = await showShell(NO_LOCK_OWNER);
    expect(screen.queryByText(LOCK_TEXT)).toBeNull();
    second.unmount();

    now.mockReturnValue(start + WEEK + 1);
    await showShell(NO_LOCK_OWNER);
    expect(screen.getByText(LOCK_TEXT)).toBeInTheDocument();
  });
});

describe('banner order', () => {
  it('puts the support session above the lock suggestion', async () => {
    t.service.sessions.set('support-token', {
      account: NO_LOCK_OWNER,
      impersonation: { target_company_name: 'Almacén Soto', actor_name: 'Equipo Soporte' },
    });
    localStorage.setItem('quelmora.token', 'support-token');
    renderShell('/hoy');
    await screen.findByTestId('page-title');
    const banners = [...document.querySelectorAll('.shell-banners > .shell-banner')].map((b) => b.className);
    expect(banners).toEqual(['shell-banner shell-banner--support', 'shell-banner shell-banner--lock']);
  });
});

describe('the phone photo request', () => {
  const PENDING = { request: { id: 7, label: 'Polera azul', requested_by_name: 'Ana' } };

  function onAPhone() {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: query === '(pointer: coarse)', media: query }));
  }

  const image = () => new File([new Uint8Array([0xff, 0xd8, 0xff, 0xe0])], 'foto.jpg', { type: 'image/jpeg' });

  it('is not asked for outside a phone', async () => {
    t.server.route('GET', '/api/photo-requests/pending', { body: PENDING });
    await showShell(SHOP_OWNER);
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(t.service.calls('/photo-requests/pending')).toEqual([]);
    expect(screen.queryByText(/Foto para/)).toBeNull();
  });

  it('shows a pending request and sends the picture taken', async () => {
    onAPhone();
    t.server.route('GET', '/api/photo-requests/pending', { body: PENDING });
    t.server.route('POST', '/api/photo-requests/7/image', { body: { image_url: '/api/uploads/p7.jpg' } });
    await showShell(SHOP_OWNER);
    expect(await screen.findByText('Foto para: Polera azul')).toBeInTheDocument();
    expect(screen.getByText('Pedida desde el computador por Ana')).toBeInTheDocument();
    const field = screen.getByTestId('photo-request-file');
    expect(field).toHaveAttribute('accept', 'image/*');
    expect(field).toHaveAttribute('capture', 'environment');

    fireEvent.change(field, { target: { files: [new File(['hola'], 'nota.txt', { type: 'text/plain' })] } });
    expect(screen.getByRole('alert')).toHaveTextContent('El archivo no es una imagen.');
    expect(t.server.requests.filter((r) => r.path === '/api/photo-requests/7/image')).toEqual([]);

    fireEvent.change(field, { target: { files: [image()] } });
    expect(await screen.findByText('Foto enviada al computador.')).toBeInTheDocument();
    expect(screen.queryByText(/Foto para/)).toBeNull();
    const [upload] = t.server.requests.filter((r) => r.path === '/api/photo-requests/7/image');
    expect(upload.headers['content-type']).toMatch(/^multipart\/form-data/);
    expect(upload.body.toString('latin1')).toContain('name="file"; filename="foto.jpg"');

    // The service still lists it until it has filed the picture; the phone does not ask twice.
    await waitFor(() => expect(screen.queryByText('Foto enviada al computador.')).toBeNull(), { timeout: 4000 });
    expect(screen.queryByText(/Foto para/)).toBeNull();
  });

  it('shows the refusal of an upload and keeps the request', async () => {
    onAPhone();
    t.server.route('GET', '/api/photo-requests/pending', { body: { request: { id: 8, label: null } } });
    t.server.route('POST', '/api/photo-requests/8/image', { status: 413, body: { detail: 'La foto pesa demasiado.' } });
    await showShell(SHOP_OWNER);
    expect(await screen.findByText('Foto para: un producto')).toBeInTheDocument();
    fireEvent.change(screen.getByTestId('photo-request-file'), { target: { files: [image()] } });
    expect(await screen.findByRole('alert')).toHaveTextContent('La foto pesa demasiado.');
    expect(screen.getByRole('button', { name: 'Tomar foto' })).toBeEnabled();
  });

  it('discarding hides it and tells the computer', async () => {
    onAPhone();
    t.server.route('GET', '/api/photo-requests/pending', { body: PENDING });
    t.server.route('POST', '/api/photo-requests/7/cancel', { status: 204 });
    const user = userEvent.setup();
    await showShell(SHOP_OWNER);
    await user.click(await screen.findByRole('button', { name: 'Descartar' }));
    expect(screen.queryByText(/Foto para/)).toBeNull();
    await waitFor(() => expect(t.service.calls('/photo-requests/7/cancel')).toHaveLength(1));
  });

  it('asks every 3 seconds and ignores failures', async () => {
    onAPhone();
    let answer: { status?: number; body: unknown } = { status: 404, body: { detail: 'Not Found' } };
    t.server.route('GET', '/api/photo-requests/pending', () => answer);
    await showShell(SHOP_OWNER);
    await waitFor(() => expect(t.service.calls('/photo-requests/pending').length).toBeGreaterThan(0));
    expect(screen.queryByText(/Foto para/)).toBeNull();
    answer = { body: PENDING };
    const asked = t.service.calls('/photo-requests/pending').length;
    expect(await screen.findByText('Foto para: Polera azul', {}, { timeout: 4500 })).toBeInTheDocument();
    expect(t.service.calls('/photo-requests/pending').length).toBeGreaterThan(asked);
  });
});

describe('a phone browser', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it.each([
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile Safari/537.36', false, true],
    ['Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)', false, true],
    ['Mozilla/5.0 (X11; Linux x86_64) Chrome/126.0', true, true],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/126.0', false, false],
  ])('%s with a coarse pointer: %s → %s', (userAgent, coarse, phone) => {
    vi.stubGlobal('navigator', { ...navigator, userAgent });
    vi.stubGlobal('matchMedia', () => ({ matches: coarse }));
    expect(isPhoneBrowser()).toBe(phone);
  });
});
