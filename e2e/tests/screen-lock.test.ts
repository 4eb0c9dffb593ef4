import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { axeViolations } from '../harness/axe';
import { signInWithPassword } from '../harness/sign-in';
import { DEMO_OWNER, DEMO_PASSWORD, useServiceAndBrowser } from '../harness/suite';

describe("the owner's screen lock against the local service", () => {
  const suite = useServiceAndBrowser();

  async function expectAccessible(page: Page, where: string): Promise<void> {
    expect({ where, violations: await axeViolations(page) }).toEqual({ where, violations: [] });
  }

  const lockPanel = (page: Page) => page.getByRole('dialog', { name: 'Sesión pausada' });

  it('sets a PIN with a one-minute timeout, locks after a minute without input and unlocks with the PIN', async () => {
    const { page } = await suite.device();
    // The page's clock runs as usual, and the test moves it ahead when it needs a minute to pass.
    await page.clock.install();
    await signInWithPassword(page, suite.service.origin, DEMO_OWNER, DEMO_PASSWORD);

    await page.goto(`${suite.service.origin}/configuracion/seguridad`);
    const state = page.getByTestId('lock-state');
    await state.getByText('Sin bloqueo activado').waitFor();
    await expectAccessible(page, '/configuracion/seguridad');

    const pinCard = page.locator('.security-card').filter({ hasText: 'Eliges un PIN corto' });
    await pinCard.getByRole('button', { name: 'Activar' }).click();
    const form = page.getByRole('form', { name: 'Configurar PIN' });
    await form.getByLabel('PIN (4-8 dígitos)').fill('2468');
    await form.getByLabel('Confirma el PIN').fill('2468');
    await form.getByLabel('Bloquear después de').selectOption({ label: '1 minuto (pruebas)' });
    await form.getByLabel('Tu contraseña actual').fill(DEMO_PASSWORD);
    await expectAccessible(page, 'the PIN form');
    await form.getByRole('button', { name: 'Activar PIN' }).click();
    await state.getByText('Bloqueo activo: PIN numérico').waitFor();
    await state.getByText('Tu pantalla se bloquea después de 1 minuto sin actividad.').waitFor();
    // The session learns the new setting, and with it the timer starts.
    await expect
      .poll(() => page.evaluate(() => window.localStorage.getItem('quelmora.lastActivityAt')))
      .not.toBeNull();

    // Half a minute of nothing leaves the screen open; a full minute locks it.
    await page.clock.fastForward(30_000);
    expect(await lockPanel(page).count()).toBe(0);
    await page.clock.fastForward(31_000);
    await lockPanel(page).waitFor();
    await expect.poll(() => page.evaluate(() => window.localStorage.getItem('quelmora.screenLocked'))).toBe('1');
    await expectAccessible(page, 'the lock screen');

    const field = lockPanel(page).getByLabel('Tu PIN');
    await field.fill('1111');
    await field.press('Enter');
    await lockPanel(page).getByText('PIN incorrecto. Te quedan 4 intentos.').waitFor();

    // A reload keeps the screen covered.
    await page.reload();
    await lockPanel(page).waitFor();

    await lockPanel(page).getByLabel('Tu PIN').fill('2468');
    await lockPanel(page).getByLabel('Tu PIN').press('Enter');
    await lockPanel(page).waitFor({ state: 'detached' });
    expect(await page.evaluate(() => window.localStorage.getItem('quelmora.screenLocked'))).toBeNull();
    await state.getByText('Bloqueo activo: PIN numérico').waitFor();

    // "Bloquear ahora" locks at once.
    await state.getByRole('button', { name: 'Bloquear ahora' }).click();
    await lockPanel(page).waitFor();
  });
});
