import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { axeViolations } from '../harness/axe';
import { outbox } from '../harness/service';
import { signInWithPassword, storedToken } from '../harness/sign-in';
import { DEMO_OWNER, DEMO_PASSWORD, useServiceAndBrowser } from '../harness/suite';

const WINDOWS_CHROME =
  'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36';

describe("the owner's security page against the local service", () => {
  const suite = useServiceAndBrowser();

  async function expectAccessible(page: Page, where: string): Promise<void> {
    expect({ where, violations: await axeViolations(page) }).toEqual({ where, violations: [] });
  }

  it('sets the recovery e-mail, sees the other device and signs it out', async () => {
    const origin = suite.service.origin;
    // The owner's second computer, signed in first.
    const other = await suite.device({ userAgent: WINDOWS_CHROME });
    await signInWithPassword(other.page, origin, DEMO_OWNER, DEMO_PASSWORD);

    const { page } = await suite.device();
    await signInWithPassword(page, origin, DEMO_OWNER, DEMO_PASSWORD);
    await page.goto(`${origin}/configuracion/seguridad`);

    // Every section has loaded before the page is checked.
    const checklist = page.getByTestId('security-checklist');
    await checklist.getByText('Deja tu cuenta a prueba de sustos').waitFor();
    await page.getByTestId('lock-state').getByText('Sin bloqueo activado').waitFor();
    const sessions = page.getByTestId('sessions');
    await sessions.getByRole('listitem').nth(1).waitFor();
    await page.locator('#huella').getByText('Actualizar lista').waitFor();
    await expectAccessible(page, '/configuracion/seguridad');

    // The recovery e-mail, typed and sent from the keyboard.
    const recovery = page.locator('#correo-recuperacion');
    await recovery.getByText('No configurado').waitFor();
    await recovery.getByRole('button', { name: 'Configurar correo de recuperación' }).press('Enter');
    const form = recovery.getByRole('form', { name: 'Guardar correo de recuperación' });
    await form.getByLabel('Correo de recuperación').fill('daniela.personal@correo.cl');
    await form.getByLabel('Tu contraseña actual').fill(DEMO_PASSWORD);
    await expectAccessible(page, 'the recovery e-mail form');
    await form.getByLabel('Tu contraseña actual').press('Enter');
    const recoveryState = recovery.getByTestId('recovery-state');
    await recoveryState.getByText('Pendiente de confirmar').waitFor();
    expect(await recoveryState.textContent()).toContain('daniela.personal@correo.cl');
    await recovery.getByText('Te enviamos un enlace a daniela.personal@correo.cl', { exact: false }).waitFor();
    const approval = page.locator('#aprobacion-login');
    await approval.getByText('Paso previo:').waitFor();

    // The owner opens the link that reached the recovery address.
    const [message] = await outbox(suite.service, 'daniela.personal@correo.cl');
    expect(message?.link).toContain('/verificar-recuperacion?token=');
    const link = new URL(message?.link ?? '');
    await page.goto(`${origin}${link.pathname}${link.search}`);
    await page.getByText('Correo confirmado').waitFor();
    await page.goto(`${origin}/configuracion/seguridad`);
    await recoveryState.getByText('Verificado').waitFor();
    await approval.getByRole('button', { name: 'Activar aprobación' }).waitFor();
    await checklist.getByText('1 de 4 listos').waitFor();

    // Two sessions: this one, and the other computer, which is closed from here.
    const rows = sessions.getByRole('listitem');
    await expect.poll(() => rows.count()).toBe(2);
    const current = rows.filter({ hasText: 'Este equipo' });
    expect(await current.count()).toBe(1);
    const otherRow = rows.filter({ hasText: 'Chrome en Windows' });
    await otherRow.getByText('Activa hace unos segundos').waitFor();
    await otherRow.getByRole('button', { name: 'Cerrar Chrome en Windows' }).press('Enter');
    await expect.poll(() => rows.count()).toBe(1);
    await sessions.getByText('Este equipo').waitFor();
    expect(await sessions.getByRole('button', { name: /Cerrar todas las otras sesiones/ }).count()).toBe(0);

    // The other computer learns it on its next request and is back at the sign-in page.
    await other.page.getByRole('link', { name: 'Inventario' }).first().click();
    await other.page.waitForURL('**/login**');
    expect(await storedToken(other.page)).toBeNull();

    // This one goes on working.
    await page.reload();
    await recoveryState.getByText('Verificado').waitFor();
    expect(await storedToken(page)).not.toBeNull();
  });
});
