import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { axeViolations } from '../harness/axe';
import { cartLine, cartPanel, openCounter, type Product, pesos, searchField } from '../harness/counter';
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
  credit_note_folio: number | null;
  dte_emision: { status: string; folio: number | null } | null;
}

describe('the sales history against the local service', () => {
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

  const catalogue = async () => (await call<{ products: Product[] }>('GET', '/products/pos-catalog')).products;
  async function stockHere(ids: number[]): Promise<number[]> {
    const products = await catalogue();
    return ids.map(
      (id) => products.find((p) => p.id === id)?.stocks.find((s) => s.branch_id === branchId)?.quantity ?? 0,
    );
  }
  const expectedInDrawer = async () =>
    (await call<{ stats: { expected_amount: number } }>('GET', `/cash/current?branch_id=${branchId}`)).stats
      .expected_amount;

  /** The cashier sells one unit of each of two products in cash; answers the paid sale. */
  async function sellTwoInCash(page: Page, products: Product[]): Promise<Sale> {
    for (const product of products) {
      const field = searchField(page);
      await field.click();
      await field.pressSequentially(product.barcode as string, { delay: 8 });
      await cartLine(page, product.id).waitFor();
    }
    await cartPanel(page).getByRole('combobox', { name: 'Atiende' }).selectOption({ label: 'Matías Fuentes' });
    const total = products.reduce((sum, p) => sum + p.price, 0);
    const charge = cartPanel(page).getByRole('button', { name: /^Cobrar / });
    await expect.poll(() => charge.innerText().then(pesos)).toBe(total);
    await charge.click();
    const dialog = page.getByRole('dialog', { name: 'Cobrar' });
    await dialog.getByRole('combobox', { name: 'Método 1' }).selectOption('cash');
    await dialog.getByRole('textbox', { name: 'Monto 1' }).fill(String(total));
    const created = page
      .waitForResponse((r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/api/sales')
      .then((r) => r.json() as Promise<Sale>);
    await dialog.getByRole('button', { name: 'Confirmar cobro' }).click();
    const sale = await created;
    await page
      .getByRole('dialog', { name: 'Confirmando pago en efectivo' })
      .getByRole('button', { name: /^Efectivo recibido/ })
      .click();
    await page.getByRole('dialog', { name: 'Venta cobrada' }).getByText('Pagada', { exact: true }).waitFor();
    return call<Sale>('GET', `/sales/${sale.id}`);
  }

  it('the owner approves from another device and the cashier voids a cash sale from the history', async () => {
    if (!(await call('GET', `/cash/current?branch_id=${branchId}`))) {
      await call('POST', '/cash/sessions', { branch_id: branchId, opening_amount: 20000, notes: null });
    }
    const products = (await catalogue())
      .filter((p) => p.sale_mode === 'unit' && p.tracks_stock && p.barcode && p.price % 10 === 0)
      .filter((p) => (p.stocks.find((s) => s.branch_id === branchId)?.quantity ?? 0) >= 2)
      .slice(0, 2);
    expect(products).toHaveLength(2);
    const ids = products.map((p) => p.id);

    const cashier = await openCounter((await suite.device()).page, suite.service.origin);
    const sale = await sellTwoInCash(cashier, products);
    expect(sale.status).toBe('paid');
    const stockSold = await stockHere(ids);
    const drawerSold = await expectedInDrawer();

    // The history lists today's sale; its detail offers the void.
    await cashier.goto(`${suite.service.origin}/ventas`);
    const row = cashier.getByRole('button', { name: `#${sale.sale_number}`, exact: true });
    await row.waitFor();
    await expectAccessible(cashier, '/ventas');
    await row.click();
    const detail = cashier.getByRole('region', { name: `Venta #${sale.sale_number}` });
    await detail.getByRole('button', { name: 'Cancelar venta completa' }).waitFor();
    await expectAccessible(cashier, 'the sale detail');
    await detail.getByRole('button', { name: 'Cancelar venta completa' }).click();
    const confirm = cashier.getByRole('dialog', { name: 'Cancelar venta completa' });
    await expectAccessible(cashier, 'the void confirmation');
    await confirm.getByRole('button', { name: 'Sí, cancelar toda la venta' }).click();

    // A cashier needs the owner: the request goes to the owner's phone.
    const authorize = cashier.getByRole('dialog', { name: 'Autorización para cancelar' });
    await authorize.waitFor();
    await authorize.getByRole('tab', { name: 'Desde el celular' }).click();
    await authorize.getByRole('button', { name: 'Pedir aprobación al dueño' }).click();
    const code = (await authorize.getByTestId('authorization-code').innerText()).replace(/\D/g, '');
    expect(code).toHaveLength(6);
    await expectAccessible(cashier, 'the authorization dialog');

    const owner = (await suite.device()).page;
    await signInWithPassword(owner, suite.service.origin, DEMO_OWNER, DEMO_PASSWORD);
    await owner.goto(`${suite.service.origin}/autorizar`);
    await owner.getByLabel('Código que te dictó la vendedora').fill(code);
    await owner.getByRole('button', { name: 'Buscar solicitud' }).click();
    await owner.getByRole('button', { name: 'Sí, autorizo' }).click();

    // The cashier's dialog sees the approval and completes the void.
    await authorize.waitFor({ state: 'detached', timeout: 20_000 });
    await detail.getByTestId('sale-status').getByText('Cancelada', { exact: true }).waitFor();

    const voided = await call<Sale>('GET', `/sales/${sale.id}`);
    expect(voided.status).toBe('cancelled');
    expect(voided.credit_note_folio).toEqual(expect.any(Number));
    await detail.getByText(`Folio ${voided.credit_note_folio}`, { exact: true }).waitFor();
    await expect(stockHere(ids)).resolves.toEqual(stockSold.map((quantity) => quantity + 1));
    await expect(expectedInDrawer()).resolves.toBe(drawerSold - sale.total);

    // The list shows it voided, with its credit note.
    const listed = cashier.getByRole('row').filter({ has: row });
    await listed.getByText('Cancelada', { exact: true }).waitFor();
    await listed.getByText(`NC #${voided.credit_note_folio}`).waitFor();
  });
});
