import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { axeViolations } from '../harness/axe';
import { signInWithPassword } from '../harness/sign-in';
import { DEMO_OWNER, DEMO_PASSWORD, signInByApi, useServiceAndBrowser } from '../harness/suite';

interface PosMachine {
  branch_id: number;
  branch_name: string;
  provider: string | null;
  identifier: string | null;
}

/** Presses Tab until `target` has the focus: proves it is reachable from the keyboard alone. */
async function tabTo(page: Page, target: Locator, limit = 150): Promise<void> {
  for (let presses = 0; presses < limit; presses++) {
    if (await target.evaluate((element) => element === document.activeElement)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error(`${target} cannot be reached with Tab`);
}

describe('the payment-device settings against the local service', () => {
  const suite = useServiceAndBrowser();

  it('the owner connects TUU with an API key and gives a branch its device, all from the keyboard', async () => {
    const { page } = await suite.device();
    await signInWithPassword(page, suite.service.origin, DEMO_OWNER, DEMO_PASSWORD);
    await page.goto(`${suite.service.origin}/configuracion/cobro`);
    const machines = page.getByRole('region', { name: 'Tus máquinas de tarjeta' });
    await machines.getByText(/el cierre pide el total del papel/).first().waitFor();
    expect(await axeViolations(page)).toEqual([]);

    // The section opens without changing how the counter charges.
    await tabTo(page, machines.getByRole('button', { name: 'Configurar TUU' }));
    await page.keyboard.press('Enter');
    const tuu = page.getByRole('region', { name: 'Conectar TUU (Haulmer)' });
    const key = tuu.getByLabel('API Key de TUU');
    await key.waitFor();
    expect(await key.getAttribute('type')).toBe('password');
    await tabTo(page, key);
    const apiKey = 'tuu-e2e-clave-secreta';
    await page.keyboard.type(apiKey);
    await page.keyboard.press('Enter');
    await tuu.getByText('Cuenta TUU conectada. Ahora elige la maquinita.').waitFor();
    expect(await page.content()).not.toContain(apiKey);

    // The first counter branch gets the first device the account lists.
    const owner = await signInByApi(suite.service.origin, DEMO_OWNER);
    const counters = await owner.call<Array<{ id: number; name: string }>>('GET', '/branches?purpose=pos');
    const branch = counters[0];
    const chooser = tuu.getByRole('combobox', { name: `Maquinita de ${branch.name}` });
    await chooser.waitFor();
    expect(await axeViolations(page)).toEqual([]);
    await tabTo(page, chooser);
    await page.keyboard.press('ArrowDown');
    await tuu
      .getByText(
        'Maquinita asignada. Quelmora la consultará al cerrar la caja. El cobro sigue como lo tienes configurado abajo.',
      )
      .waitFor();
    const serial = await chooser.inputValue();
    expect(serial).not.toBe('');

    // The service keeps the assignment, and the machine list shows it for the branch.
    const listed = await owner.call<{ branches: PosMachine[] }>('GET', '/pos-machines');
    const machine = listed.branches.find((entry) => entry.branch_id === branch.id);
    expect(machine).toMatchObject({ provider: 'tuu', identifier: serial });
    const row = machines.getByRole('listitem').filter({ hasText: branch.name });
    await row.getByText(`···${serial.slice(-4)}`, { exact: false }).waitFor();

    expect(await axeViolations(page)).toEqual([]);
  });
});
