import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { outbox } from '../harness/service';
import {
  addVirtualAuthenticator,
  registerFingerprint,
  signInWithPassword,
  storedToken,
  submitPasswordForm,
} from '../harness/sign-in';
import { serviceApi, useServiceAndBrowser } from '../harness/suite';

const PASSWORD = 'Demo2026!';
const OWNER = 'duena@tienda-demo.cl';
const PARTNER = 'socia@tienda-demo.cl';
const PARTNER_RECOVERY = 'rocio.vera@correo.cl';
const SUPPORT = 'soporte@quelmora.cl';

describe('signing in against the local service', () => {
  const suite = useServiceAndBrowser();
  const device = () => suite.device();

  async function api(path: string, token: string): Promise<{ status: number; body: unknown }> {
    const response = await serviceApi(suite.service.origin, token).fetch('GET', path);
    return { status: response.status, body: await response.json() };
  }

  const signedInName = (page: Page) => page.getByTestId('signed-in-user');

  it('the demo owner signs in with the password, keeps the session on reload, and signs out', async () => {
    const { page } = await device();
    await page.goto(`${suite.service.origin}/login`);
    await expect(page.getByRole('heading', { name: 'Bienvenida de vuelta' }).isVisible()).resolves.toBe(true);
    await submitPasswordForm(page, OWNER, 'no-es-la-clave');
    await page.getByText('Correo o contraseña incorrectos.').waitFor();

    await submitPasswordForm(page, OWNER, PASSWORD);
    await page.waitForURL(`${suite.service.origin}/hoy`);
    await expect(signedInName(page).textContent()).resolves.toContain('Daniela Ortiz');

    await page.reload();
    await signedInName(page).waitFor();
    expect(new URL(page.url()).pathname).toBe('/hoy');
    await expect(signedInName(page).textContent()).resolves.toContain('Daniela Ortiz');

    const token = await storedToken(page);
    expect(token).toBeTruthy();
    await page.getByRole('button', { name: 'Cerrar sesión' }).click();
    await page.waitForURL(/\/login/);
    await expect(storedToken(page)).resolves.toBeNull();
    // The service ended the session too: the old token no longer opens anything.
    await expect.poll(async () => (await api('/auth/me', token as string)).status).toBe(401);

    await page.goto(`${suite.service.origin}/hoy`);
    await page.waitForURL(/\/login\?next=%2Fhoy/);
  });

  it('a sign-in that needs the phone is approved from another device signed in as the same user', async () => {
    // The phone: Rocío's first session there comes from the recovery link sent to her confirmed address.
    const phone = await device();
    await phone.page.goto(`${suite.service.origin}/recuperar-acceso`);
    await phone.page.getByLabel('Tu correo de inicio de sesión').fill(PARTNER);
    await phone.page.getByRole('button', { name: 'Enviarme el link' }).click();
    await phone.page.getByRole('heading', { name: 'Revisa tu correo' }).waitFor();
    const [recoveryMail] = await outbox(suite.service, PARTNER_RECOVERY);
    expect(recoveryMail?.link).toContain('/recuperar-acceso?token=');
    await phone.page.goto(recoveryMail.link as string);
    await phone.page.waitForURL(`${suite.service.origin}/hoy`);
    await expect(signedInName(phone.page).textContent()).resolves.toContain('Rocío Vera');

    // The computer: the right password is not enough, the sign-in waits for the phone.
    const computer = await device();
    await computer.page.goto(`${suite.service.origin}/login`);
    await submitPasswordForm(computer.page, PARTNER, PASSWORD);
    await computer.page.getByRole('heading', { name: 'Aprueba desde tu celular' }).waitFor();
    await computer.page.getByTestId('approval-qr').locator('svg').waitFor();
    const unlockUrl = (await computer.page.locator('code.copy-link__value').textContent()) ?? '';
    expect(unlockUrl).toMatch(new RegExp(`^${suite.service.origin}/desbloquear/[A-Za-z0-9_-]+$`));
    const [push] = await outbox(suite.service, PARTNER);
    expect(push).toMatchObject({ channel: 'push', link: unlockUrl });
    await expect(storedToken(computer.page)).resolves.toBeNull();

    await phone.page.goto(unlockUrl);
    await phone.page.getByRole('heading', { name: 'Aprobar inicio de sesión' }).waitFor();
    await phone.page.getByText('Alguien con tu correo y contraseña está intentando iniciar sesión.').waitFor();
    await phone.page.getByRole('button', { name: 'Sí, soy yo. Aprobar' }).click();
    await phone.page.getByText('Inicio aprobado').waitFor();

    await computer.page.waitForURL(`${suite.service.origin}/hoy`);
    await expect(signedInName(computer.page).textContent()).resolves.toContain('Rocío Vera');
    await expect(storedToken(computer.page)).resolves.toBeTruthy();
  });

  it('signs in with the fingerprint through a virtual platform authenticator', async () => {
    // Browsers run fingerprint ceremonies only for a host name, so this device opens "localhost".
    const origin = suite.service.localhostOrigin;
    const { context, page } = await device();
    const { cdp, authenticatorId } = await addVirtualAuthenticator(context, page);
    await signInWithPassword(page, origin, OWNER, PASSWORD);
    const credentialId = await registerFingerprint(page, 'Chromium de pruebas');
    expect(credentialId).toBeGreaterThan(0);
    const { credentials } = await cdp.send('WebAuthn.getCredentials', {
      authenticatorId,
    });
    expect(credentials).toHaveLength(1);

    await page.getByRole('button', { name: 'Cerrar sesión' }).click();
    await page.waitForURL(/\/login/);
    // The account picker remembers the owner and offers the fingerprint.
    await page.getByText('Elige tu cuenta para entrar.').waitFor();
    await page.getByRole('button', { name: 'Entrar con huella' }).click();
    await page.waitForURL(`${origin}/hoy`);
    await expect(signedInName(page).textContent()).resolves.toContain('Daniela Ortiz');

    const token = (await storedToken(page)) as string;
    const list = (await api('/webauthn/credentials', token)).body as {
      credentials: {
        id: number;
        device_name: string;
        last_used_at: string | null;
      }[];
    };
    expect(list.credentials).toEqual([
      expect.objectContaining({
        id: credentialId,
        device_name: 'Chromium de pruebas',
        last_used_at: expect.any(String),
      }),
    ]);
    const [after] = (await cdp.send('WebAuthn.getCredentials', { authenticatorId })).credentials;
    expect(after.signCount).toBeGreaterThan(0);
  });

  it('a support session enters the demo company and leaves it', async () => {
    const { page } = await device();
    // A sign-in renews its token at once: the staff member's own token is the renewed one, read
    // once the page holds it, not the one the renewal may still be replacing.
    const renewal = page.waitForResponse((response) => new URL(response.url()).pathname === '/api/auth/renew');
    await signInWithPassword(page, suite.service.origin, SUPPORT, PASSWORD);
    await expect(signedInName(page).textContent()).resolves.toContain('Soporte Quelmora');
    const renewed = ((await (await renewal).json()) as { access_token: string }).access_token;
    await expect.poll(() => storedToken(page)).toBe(renewed);
    const staffToken = (await storedToken(page)) as string;

    await page.getByRole('link', { name: 'Soporte', exact: true }).click();
    await page.waitForURL(`${suite.service.origin}/soporte`);
    const demoRow = page.getByRole('row', { name: /Tienda Demo/ });
    await demoRow.waitFor();
    await page.getByLabel('Motivo del acceso').fill('Revisar la caja');
    await demoRow.getByRole('button', { name: 'Entrar' }).click();

    await page.waitForURL(`${suite.service.origin}/hoy`);
    const banner = page.getByText(/Sesión de soporte/);
    await banner.waitFor();
    await expect(banner.textContent()).resolves.toContain('Tienda Demo');
    await expect(signedInName(page).textContent()).resolves.toContain('Daniela Ortiz');
    const supportToken = (await storedToken(page)) as string;
    expect(supportToken).not.toBe(staffToken);

    type LogEntry = {
      target_company_name: string;
      reason: string | null;
      active: boolean;
      ended_at: string | null;
    };
    const log = async () => (await api('/admin/impersonation/log', staffToken)).body as LogEntry[];
    expect((await log())[0]).toMatchObject({
      target_company_name: 'Tienda Demo',
      reason: 'Revisar la caja',
      active: true,
    });

    await page.getByRole('button', { name: 'Salir de soporte' }).click();
    await expect.poll(async () => signedInName(page).textContent()).toContain('Soporte Quelmora');
    expect(await banner.count()).toBe(0);
    await expect(storedToken(page)).resolves.toBe(staffToken);
    expect((await log())[0]).toMatchObject({
      active: false,
      ended_at: expect.any(String),
    });
    expect((await api('/auth/me', supportToken)).status).toBe(401);
  });
});
