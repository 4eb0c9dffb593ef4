import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { cartLine, cartPanel, freeStock, openCounter, type Product, pesos, searchField } from '../harness/counter';
import { DEMO_CASHIER, type ServiceApi, signInByApi, useServiceAndBrowser } from '../harness/suite';

interface Sale {
  id: number;
  sale_number: number;
  status: string;
  total: number;
  payments: { method: string; amount: number }[];
  dte_emision: { status: string; folio: number | null } | null;
}

describe('checkout against the local service', () => {
  const suite = useServiceAndBrowser();
  let api: ServiceApi;
  let branchId: number;
  const call = <T>(method: string, path: string, body?: unknown) => api.call<T>(method, path, body);

  beforeAll(async () => {
    api = await signInByApi(suite.service.origin, DEMO_CASHIER);
    const me = await call<{ user: { default_branch_id: number } }>('GET', '/auth/me');
    branchId = me.user.default_branch_id;
  });

  const catalogue = async () => (await call<{ products: Product[] }>('GET', '/products/pos-catalog')).products;
  const freeHere = (product: Product) => freeStock(product, branchId);
  /** Stock of each product in the counter's branch, as the service reads it now. */
  async function stockHere(ids: number[]): Promise<number[]> {
    const products = await catalogue();
    return ids.map((id) => {
      const product = products.find((p) => p.id === id);
      if (!product) throw new Error(`product ${id} is not in the catalogue`);
      return product.stocks.find((stock) => stock.branch_id === branchId)?.quantity ?? 0;
    });
  }
  async function unitProducts(count: number, skip: number[] = []): Promise<Product[]> {
    const found = (await catalogue())
      .filter((p) => p.sale_mode === 'unit' && p.tracks_stock && p.barcode && freeHere(p) >= 3 && !skip.includes(p.id))
      .slice(0, count);
    if (found.length < count) throw new Error('the demo shop lacks unit products with stock here');
    return found;
  }

  const counter = async () => openCounter((await suite.device()).page, suite.service.origin);
  const cart = cartPanel;
  const chargeButton = (page: Page) => cart(page).getByRole('button', { name: /^Cobrar / });

  async function scan(page: Page, product: Product): Promise<void> {
    const field = searchField(page);
    await field.click();
    await field.pressSequentially(product.barcode as string, { delay: 8 });
    await cartLine(page, product.id).waitFor();
  }
  async function chooseMeAsSeller(page: Page): Promise<void> {
    await cart(page).getByRole('combobox', { name: 'Atiende' }).selectOption({ label: 'Matías Fuentes' });
  }
  /** The sale the page creates, as the service answered it. */
  function createdSale(page: Page): Promise<Sale> {
    return page
      .waitForResponse((r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/api/sales')
      .then((r) => r.json() as Promise<Sale>);
  }

  it('the cashier opens the register from checkout, sells two products in cash with change and sees the sale paid with its folio', async () => {
    await expect(call('GET', `/cash/current?branch_id=${branchId}`)).resolves.toBeNull();
    const page = await counter();
    const [first, second] = await unitProducts(2);
    await scan(page, first);
    await cartLine(page, first.id).getByRole('button', { name: 'Agregar una unidad' }).click();
    await expect.poll(() => cartLine(page, first.id).getByLabel('Cantidad').innerText()).toBe('2');
    await scan(page, second);
    await chooseMeAsSeller(page);
    const before = await stockHere([first.id, second.id]);
    const total = 2 * first.price + second.price;
    await expect.poll(() => chargeButton(page).innerText().then(pesos)).toBe(total);

    // The drawer is closed: charging opens the register dialog instead.
    await chargeButton(page).click();
    const register = page.getByRole('dialog', { name: 'Caja cerrada' });
    await register.getByRole('textbox', { name: 'Efectivo inicial (CLP)' }).fill('20000');
    await register.getByRole('button', { name: 'Abrir caja' }).click();
    await register.waitFor({ state: 'detached' });
    const session = await call<{ opening_amount: number; status: string }>(
      'GET',
      `/cash/current?branch_id=${branchId}`,
    );
    expect(session).toMatchObject({ status: 'open', opening_amount: 20000 });

    await chargeButton(page).click();
    const dialog = page.getByRole('dialog', { name: 'Cobrar' });
    await dialog.getByRole('combobox', { name: 'Método 1' }).selectOption('cash');
    const handedOver = Math.ceil((total + 1) / 10000) * 10000;
    await dialog.getByRole('textbox', { name: 'Monto 1' }).fill(String(handedOver));
    await expect
      .poll(() => dialog.getByText('Vuelto').locator('xpath=following-sibling::*[1]').innerText().then(pesos))
      .toBe(handedOver - total);
    const created = createdSale(page);
    await dialog.getByRole('button', { name: 'Confirmar cobro' }).click();
    const sale = await created;
    expect(sale.status).toBe('pending_payment');
    expect(sale.payments).toEqual([expect.objectContaining({ method: 'cash', amount: total })]);
    // Nothing moves while the payment waits.
    await expect(stockHere([first.id, second.id])).resolves.toEqual(before);

    const waiting = page.getByRole('dialog', { name: 'Confirmando pago en efectivo' });
    await waiting.getByRole('button', { name: /^Efectivo recibido/ }).click();
    const panel = page.getByRole('dialog', { name: 'Venta cobrada' });
    await panel.getByText('Pagada', { exact: true }).waitFor();
    const paid = await call<Sale>('GET', `/sales/${sale.id}`);
    expect(paid.status).toBe('paid');
    expect(paid.dte_emision).toMatchObject({ status: 'emitted' });
    await panel.getByText(`Folio ${paid.dte_emision?.folio}`, { exact: true }).waitFor();

    // Stock went down by exactly what was sold, and the cash is in the drawer.
    await expect(stockHere([first.id, second.id])).resolves.toEqual([before[0] - 2, before[1] - 1]);
    const drawer = await call<{ stats: { cash_sales_total: number } }>('GET', `/cash/current?branch_id=${branchId}`);
    expect(drawer.stats.cash_sales_total).toBe(total);
    await panel.getByRole('button', { name: 'Nueva venta' }).click();
    await panel.waitFor({ state: 'detached' });
  });

  it('a transfer sale left waiting for its payment and then rejected leaves stock untouched', async () => {
    if (!(await call('GET', `/cash/current?branch_id=${branchId}`))) {
      await call('POST', '/cash/sessions', { branch_id: branchId, opening_amount: 0, notes: null });
    }
    const page = await counter();
    const [product] = await unitProducts(1);
    await scan(page, product);
    await chooseMeAsSeller(page);
    const before = await stockHere([product.id]);

    await chargeButton(page).click();
    const dialog = page.getByRole('dialog', { name: 'Cobrar' });
    await dialog.getByRole('combobox', { name: 'Método 1' }).selectOption('transfer');
    await expect
      .poll(() => dialog.getByRole('textbox', { name: 'Monto 1' }).inputValue().then(pesos))
      .toBe(product.price);
    const created = createdSale(page);
    await dialog.getByRole('button', { name: 'Confirmar cobro' }).click();
    const sale = await created;

    const waiting = page.getByRole('dialog', { name: 'Esperando confirmación del pago' });
    await waiting.getByText(`Venta #${sale.sale_number}`).waitFor();
    await expect(call<Sale>('GET', `/sales/${sale.id}`)).resolves.toMatchObject({ status: 'pending_payment' });
    await expect(stockHere([product.id])).resolves.toEqual(before);

    await waiting.getByRole('button', { name: 'Pago rechazado' }).click();
    await waiting.waitFor({ state: 'detached' });
    await expect(call<Sale>('GET', `/sales/${sale.id}`)).resolves.toMatchObject({
      status: 'payment_rejected',
      dte_emision: null,
    });
    await expect(stockHere([product.id])).resolves.toEqual(before);
    // The cart stays, ready to be charged another way.
    await cartLine(page, product.id).waitFor();
  });
});
