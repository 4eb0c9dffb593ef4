import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { axeViolations } from '../harness/axe';
import { cartLine, cartPanel, freeStock, type Product, searchField } from '../harness/counter';
import { signInWithPassword } from '../harness/sign-in';
import {
  DEMO_CASHIER,
  DEMO_OWNER,
  DEMO_PASSWORD,
  type ServiceApi,
  signInByApi,
  useServiceAndBrowser,
} from '../harness/suite';

interface CashSession {
  id: number;
  status: string;
  closing_expected: number | null;
  closing_declared: number | null;
  closing_difference: number | null;
  closing_denominations: Record<string, number> | null;
  tolerance_amount: number;
  stats: { expected_amount: number; cash_sales_total: number; withdrawals_total: number };
  movements: Array<{ kind: string; amount: number; destination: string | null; handed_to: string | null }>;
}

const DENOMINATIONS = [20000, 10000, 5000, 2000, 1000, 500, 100, 50, 10];

/** The fewest bills and coins that make `amount` (a multiple of 10). */
function billsFor(amount: number): Array<[number, number]> {
  const counts: Array<[number, number]> = [];
  let left = amount;
  for (const value of DENOMINATIONS) {
    const count = Math.floor(left / value);
    if (count > 0) counts.push([value, count]);
    left -= count * value;
  }
  if (left !== 0) throw new Error(`${amount} is not a count of Chilean bills and coins`);
  return counts;
}

/** Records every toast the page shows from now on, including those another replaces at once. */
async function recordToasts(page: Page): Promise<() => Promise<string[]>> {
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __toasts: string[] }).__toasts = seen;
    new MutationObserver(() => {
      for (const toast of document.querySelectorAll('.toast')) {
        const text = toast.textContent ?? '';
        if (seen.at(-1) !== text) seen.push(text);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  return () => page.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts);
}

describe('the cash drawer against the local service', () => {
  const suite = useServiceAndBrowser();
  let api: ServiceApi;
  let branchId: number;
  const call = <T>(method: string, path: string, body?: unknown) => api.call<T>(method, path, body);

  beforeAll(async () => {
    api = await signInByApi(suite.service.origin, DEMO_CASHIER);
    const me = await call<{ user: { default_branch_id: number } }>('GET', '/auth/me');
    branchId = me.user.default_branch_id;
  });

  async function expectAccessible(page: Page, where: string): Promise<void> {
    expect({ where, violations: await axeViolations(page) }).toEqual({ where, violations: [] });
  }

  async function sellInCash(page: Page): Promise<number> {
    const products = (await call<{ products: Product[] }>('GET', '/products/pos-catalog')).products;
    const product = products.find(
      (p) => p.sale_mode === 'unit' && p.tracks_stock && p.barcode && freeStock(p, branchId) >= 1 && p.price % 10 === 0,
    );
    if (!product) throw new Error('the demo shop lacks a unit product with stock here');
    // Already signed in: straight to the counter.
    await page.goto(`${suite.service.origin}/vender`);
    await page.locator('.sales-tile').first().waitFor();
    const field = searchField(page);
    await field.click();
    await field.pressSequentially(product.barcode as string, { delay: 8 });
    await cartLine(page, product.id).waitFor();
    await cartPanel(page).getByRole('combobox', { name: 'Atiende' }).selectOption({ label: 'Matías Fuentes' });
    await cartPanel(page).getByRole('button', { name: /^Cobrar / }).click();
    const dialog = page.getByRole('dialog', { name: 'Cobrar' });
    await dialog.getByRole('combobox', { name: 'Método 1' }).selectOption('cash');
    await dialog.getByRole('textbox', { name: 'Monto 1' }).fill(String(product.price));
    await dialog.getByRole('button', { name: 'Confirmar cobro' }).click();
    await page
      .getByRole('dialog', { name: 'Confirmando pago en efectivo' })
      .getByRole('button', { name: /^Efectivo recibido/ })
      .click();
    await page.getByRole('dialog', { name: 'Venta cobrada' }).getByText('Pagada', { exact: true }).waitFor();
    return product.price;
  }

  it('the cashier opens the drawer, sells in cash, keeps cash in the safe and closes 500 short by bill', async () => {
    await expect(call('GET', `/cash/current?branch_id=${branchId}`)).resolves.toBeNull();
    const { page } = await suite.device();
    await signInWithPassword(page, suite.service.origin, DEMO_CASHIER, DEMO_PASSWORD);
    await page.goto(`${suite.service.origin}/caja`);
    const drawer = page.getByRole('region', { name: 'En el cajón' });
    await drawer.getByText('Cerrada', { exact: true }).waitFor();
    await expectAccessible(page, '/caja with the drawer closed');

    // Opening.
    await drawer.getByRole('button', { name: 'Abrir caja' }).click();
    const opening = page.getByRole('dialog', { name: 'Abrir caja' });
    const counted = opening.getByRole('textbox', { name: 'Efectivo contado (CLP)' });
    const confirm = opening.getByRole('button', { name: 'No, hay otra cantidad' });
    await counted.or(confirm).first().waitFor();
    if (await confirm.isVisible()) await confirm.click();
    await expectAccessible(page, 'the opening dialog');
    await counted.fill('20000');
    await opening.getByRole('button', { name: 'Abrir caja' }).click();
    await opening.waitFor({ state: 'detached' });
    await drawer.getByText('Abierta', { exact: true }).waitFor();
    const { id: sessionId } = await call<{ id: number }>('GET', `/cash/current?branch_id=${branchId}`);

    // A cash sale at the counter lands in the drawer.
    const sold = await sellInCash(page);
    await page.goto(`${suite.service.origin}/caja`);
    await drawer.getByText('Abierta', { exact: true }).waitFor();
    await expectAccessible(page, '/caja with the drawer open');

    // A withdrawal to the safe.
    await drawer.getByRole('button', { name: 'Movimiento' }).click();
    const movement = page.getByRole('dialog', { name: 'Registrar movimiento' });
    await expect.poll(() => movement.getByRole('combobox', { name: '¿Quién lo guarda?' }).inputValue()).not.toBe('');
    await expectAccessible(page, 'the movement dialog');
    await movement.getByRole('textbox', { name: 'Monto (CLP)' }).fill('10000');
    const voucher = page.waitForEvent('download');
    await movement.getByRole('button', { name: 'Registrar' }).click();
    await movement.waitFor({ state: 'detached' });
    expect((await voucher).suggestedFilename()).toMatch(/^voucher-\d+\.bin$/);

    const open = await call<CashSession>('GET', `/cash/sessions/${sessionId}`);
    const expected = 20000 + sold - 10000;
    expect(open.stats).toMatchObject({ expected_amount: expected, cash_sales_total: sold, withdrawals_total: 10000 });
    expect(open.movements).toEqual([
      expect.objectContaining({ kind: 'withdrawal', amount: 10000, destination: 'safe', handed_to: expect.any(String) }),
    ]);
    expect(open.tolerance_amount).toBeGreaterThanOrEqual(500);

    // The close, counted bill by bill, $500 short.
    await page.getByRole('region', { name: 'En el cajón' }).getByText(`$${expected.toLocaleString('es-CL')}`).waitFor();
    await drawer.getByRole('button', { name: 'Cerrar caja' }).click();
    const closing = page.getByRole('dialog', { name: 'Cerrar caja' });
    await closing.getByRole('button', { name: 'Contar por billete' }).click();
    await expectAccessible(page, 'the close dialog');
    const declared = expected - 500;
    const bills = billsFor(declared);
    for (const [value, count] of bills) {
      await closing.getByRole('textbox', { name: `$${value.toLocaleString('es-CL')}`, exact: true }).fill(String(count));
    }
    await closing.getByText('Faltaron $500 en el cajón. Pasa; queda anotado.').waitFor();
    const toasts = await recordToasts(page);
    const ticket = page.waitForEvent('download');
    await closing.getByRole('button', { name: 'Cerrar caja' }).click();
    await closing.waitFor({ state: 'detached' });
    expect((await ticket).suggestedFilename()).toBe(`cierre-caja-${sessionId}.bin`);
    await expect.poll(toasts).toContain('Caja cerrada con cuadre.');
    await drawer.getByText('Cerrada', { exact: true }).waitFor();

    const closed = await call<CashSession>('GET', `/cash/sessions/${sessionId}`);
    expect(closed).toMatchObject({
      status: 'closed',
      closing_expected: expected,
      closing_declared: declared,
      closing_difference: -500,
      closing_denominations: Object.fromEntries(bills.map(([value, count]) => [String(value), count])),
    });
  });

  it('the cash settings pass the accessibility rules', async () => {
    const { page } = await suite.device();
    await signInWithPassword(page, suite.service.origin, DEMO_OWNER, DEMO_PASSWORD);
    await page.goto(`${suite.service.origin}/configuracion/caja`);
    await page.getByRole('textbox', { name: 'Hasta cuánto se considera cuadrada' }).waitFor();
    await page.getByText(/^Hoy: /).first().waitFor();
    await expectAccessible(page, '/configuracion/caja');
  });
});
