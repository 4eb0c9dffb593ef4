import { execFileSync } from 'node:child_process';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { cartLine, cartPanel, freeStock, openCounter, type Product, pesos, searchField } from '../harness/counter';
import { DEMO_CASHIER, type ServiceApi, signInByApi, useServiceAndBrowser } from '../harness/suite';

interface Sale {
  id: number;
  status: string;
  total: number;
  items: { product_id: number | null; unit_price: number }[];
}

interface Refusal {
  detail: { error_code: string; message: string; lines: { product_id: number; price: number; cart_price: number }[] };
}

describe('a price changed while the cashier charges', () => {
  const suite = useServiceAndBrowser();
  let api: ServiceApi;
  let branchId: number;
  const call = <T>(method: string, path: string, body?: unknown) => api.call<T>(method, path, body);

  beforeAll(async () => {
    api = await signInByApi(suite.service.origin, DEMO_CASHIER);
    const me = await call<{ user: { default_branch_id: number } }>('GET', '/auth/me');
    branchId = me.user.default_branch_id;
    await call('POST', '/cash/sessions', { branch_id: branchId, opening_amount: 0, notes: null });
  });

  /** The owner changes the price in the back office: here, straight in the service's database file. */
  function changePrice(productId: number, price: number): void {
    if (!Number.isSafeInteger(productId) || !Number.isSafeInteger(price)) throw new Error('not an id and a price');
    execFileSync('sqlite3', [
      '-cmd',
      '.timeout 5000',
      suite.service.dbPath,
      `UPDATE products SET price = ${price} WHERE id = ${productId}`,
    ]);
  }

  /** The next answer of createSale, as the page receives it. */
  function nextCreateSale(page: Page): Promise<{ status: number; body: unknown }> {
    return page
      .waitForResponse((r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/api/sales')
      .then(async (r) => ({ status: r.status(), body: await r.json() }));
  }

  async function payInCash(page: Page, handedOver: number): Promise<void> {
    const dialog = page.getByRole('dialog', { name: 'Cobrar' });
    await dialog.getByRole('combobox', { name: 'Método 1' }).selectOption('cash');
    await dialog.getByRole('textbox', { name: 'Monto 1' }).fill(String(handedOver));
  }

  it('shows the changed price, charges the new total on the second try and records it', async () => {
    const { products } = await call<{ products: Product[] }>('GET', '/products/pos-catalog');
    const product = products.find(
      (p) => p.sale_mode === 'unit' && p.tracks_stock && p.barcode && freeStock(p, branchId) >= 1,
    );
    if (!product) throw new Error('the demo shop lacks a unit product with stock here');
    const oldPrice = product.price;
    const newPrice = oldPrice + 500;

    const page = await openCounter((await suite.device()).page, suite.service.origin);
    const field = searchField(page);
    await field.click();
    await field.pressSequentially(product.barcode as string, { delay: 8 });
    await cartLine(page, product.id).waitFor();
    await cartPanel(page).getByRole('combobox', { name: 'Atiende' }).selectOption({ label: 'Matías Fuentes' });
    const chargeButton = cartPanel(page).getByRole('button', { name: /^Cobrar / });
    await expect.poll(() => chargeButton.innerText().then(pesos)).toBe(oldPrice);

    // Meanwhile the price changes in the service.
    changePrice(product.id, newPrice);

    await chargeButton.click();
    await payInCash(page, oldPrice);
    const refusal = nextCreateSale(page);
    const dialog = page.getByRole('dialog', { name: 'Cobrar' });
    await dialog.getByRole('button', { name: 'Confirmar cobro' }).click();
    const refused = await refusal;
    expect(refused.status).toBe(409);
    expect((refused.body as Refusal).detail).toMatchObject({
      error_code: 'prices_changed',
      lines: [{ product_id: product.id, price: newPrice, cart_price: oldPrice }],
    });

    // The counter names the change, and the cart and the dialog hold the new price.
    const money = (n: number) => `$${String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '.')}`;
    await page
      .getByRole('alert')
      .filter({ hasText: `Cambió el precio de ${product.name}: ${money(oldPrice)} → ${money(newPrice)}.` })
      .waitFor();
    await expect.poll(() => chargeButton.innerText().then(pesos)).toBe(newPrice);
    await cartLine(page, product.id).getByText(money(newPrice), { exact: false }).first().waitFor();
    await expect
      .poll(() => dialog.locator('.checkout-charge__total').innerText().then(pesos))
      .toBe(newPrice);

    // Charging again makes the sale at the new total.
    await payInCash(page, newPrice);
    const creation = nextCreateSale(page);
    await dialog.getByRole('button', { name: 'Confirmar cobro' }).click();
    const created = await creation;
    expect(created.status).toBe(201);
    const sale = created.body as Sale;
    expect(sale).toMatchObject({ status: 'pending_payment', total: newPrice });
    expect(sale.items).toEqual([expect.objectContaining({ product_id: product.id, unit_price: newPrice })]);

    const waiting = page.getByRole('dialog', { name: 'Confirmando pago en efectivo' });
    await waiting.getByRole('button', { name: /^Efectivo recibido/ }).click();
    await page.getByRole('dialog', { name: 'Venta cobrada' }).getByText('Pagada', { exact: true }).waitFor();
    await expect(call<Sale>('GET', `/sales/${sale.id}`)).resolves.toMatchObject({ status: 'paid', total: newPrice });
  });
});
