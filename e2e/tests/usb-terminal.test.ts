import type { Locator, Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { axeViolations } from '../harness/axe';
import { cartLine, cartPanel, freeStock, openCounter, type Product, searchField } from '../harness/counter';
import { plugInSimulatedTerminal, terminalRequests } from '../harness/serialTerminal';
import { signInWithPassword } from '../harness/sign-in';
import {
  DEMO_CASHIER,
  DEMO_OWNER,
  DEMO_PASSWORD,
  type ServiceApi,
  signInByApi,
  useServiceAndBrowser,
} from '../harness/suite';

interface Sale {
  id: number;
  sale_number: number;
  status: string;
  total: number;
  pos_transactions: Array<Record<string, unknown>>;
}

/** Presses Tab until `target` has the focus: proves it is reachable from the keyboard alone. */
async function tabTo(page: Page, target: Locator, limit = 200): Promise<void> {
  for (let presses = 0; presses < limit; presses++) {
    if (await target.evaluate((element) => element === document.activeElement)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error(`${target} cannot be reached with Tab`);
}

describe('the Transbank terminal on the USB port', () => {
  const suite = useServiceAndBrowser();
  let cashier: ServiceApi;
  let branchId: number;

  beforeAll(async () => {
    const owner = await signInByApi(suite.service.origin, DEMO_OWNER);
    await owner.call('PATCH', '/companies/me', { pos_provider: 'transbank', transbank_pos_enabled: true });
    cashier = await signInByApi(suite.service.origin, DEMO_CASHIER);
    const me = await cashier.call<{ user: { default_branch_id: number } }>('GET', '/auth/me');
    branchId = me.user.default_branch_id;
    await cashier.call('POST', '/cash/sessions', { branch_id: branchId, opening_amount: 0, notes: null });
  });

  it('charges a card sale at the counter and stores the voucher with the paid sale', async () => {
    const { page } = await suite.device();
    await plugInSimulatedTerminal(page, {
      allowed: true,
      stepMs: 400,
      plan: [{ intermediate: [78, 79, 88], answer: { last4Digits: '123', cardType: 'CR', cardBrand: 'VI' } }],
    });
    await openCounter(page, suite.service.origin);

    const { products } = await cashier.call<{ products: Product[] }>('GET', '/products/pos-catalog');
    const product = products.find(
      (p) => p.sale_mode === 'unit' && p.tracks_stock && p.barcode && freeStock(p, branchId) >= 1,
    ) as Product;
    const field = searchField(page);
    await field.click();
    await field.pressSequentially(product.barcode as string, { delay: 8 });
    await cartLine(page, product.id).waitFor();
    await cartPanel(page).getByRole('combobox', { name: 'Atiende' }).selectOption({ label: 'Matías Fuentes' });
    await cartPanel(page)
      .getByRole('button', { name: /^Cobrar / })
      .click();
    const created = page
      .waitForResponse((r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/api/sales')
      .then((r) => r.json() as Promise<Sale>);
    await page.getByRole('dialog', { name: 'Cobrar' }).getByRole('button', { name: 'Confirmar cobro' }).click();
    const sale = await created;

    const waiting = page.getByRole('dialog', { name: 'Esperando confirmación del pago' });
    await waiting.getByText('Quelmora está cobrando automáticamente en la maquinita Transbank.').waitFor();
    await waiting.getByText('Esperando al cliente en la maquinita...').waitFor();
    expect({ where: 'charging', violations: await axeViolations(page) }).toEqual({ where: 'charging', violations: [] });
    await page.getByRole('dialog', { name: 'Venta cobrada' }).waitFor({ timeout: 20_000 });

    expect((await terminalRequests(page)).filter((r) => r.startsWith('0200'))).toEqual([
      `0200|${product.price}|${sale.sale_number}|||1`,
    ]);
    const stored = await cashier.call<Sale>('GET', `/sales/${sale.id}`);
    expect(stored.status).toBe('paid');
    expect(stored.pos_transactions).toEqual([
      expect.objectContaining({ provider: 'transbank', amount: product.price, card_last4: '0123' }),
    ]);
  });

  it('the owner attaches the terminal, runs a function from the keyboard and reads the log', async () => {
    const { page } = await suite.device();
    await plugInSimulatedTerminal(page, { allowed: false });
    await signInWithPassword(page, suite.service.origin, DEMO_OWNER, DEMO_PASSWORD);
    await page.goto(`${suite.service.origin}/configuracion/cobro`);
    const active = page.getByRole('region', { name: 'Activo ahora' });
    await active.getByText(/No hay terminal conectado/).waitFor();

    const usb = page.getByRole('region', { name: 'Cómo conectar el terminal Transbank en este PC' });
    await tabTo(page, usb.getByRole('button', { name: 'Conectar terminal' }));
    await page.keyboard.press('Enter');
    await active.getByText('versión web-serial 1.0.0 · Listo').waitFor();

    const functions = page.getByRole('region', { name: 'Funciones del terminal' });
    await tabTo(page, functions.getByRole('button', { name: 'Total de ventas' }));
    await page.keyboard.press('Enter');
    await functions.getByText('Total de ventas: código 0 · Aprobado').waitFor();
    const log = page.getByRole('region', { name: 'Log de pruebas (2)' });
    await log.waitFor();
    expect(await log.getByRole('log', { name: 'Mensajes del terminal' }).innerText()).toMatch(
      /caja→pos {2}0700\|\|\n.*pos→caja {2}Total de ventas: 0 Aprobado$/,
    );
    expect(await axeViolations(page)).toEqual([]);
  });
});
