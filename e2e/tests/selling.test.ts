import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { cartLine, cartPanel, freeStock, openCounter, type Product, pesos, searchField } from '../harness/counter';
import { DEMO_CASHIER, type ServiceApi, signInByApi, useServiceAndBrowser } from '../harness/suite';

describe('the sales screen against the local service', () => {
  const suite = useServiceAndBrowser();
  let api: ServiceApi;
  let branchId: number;
  let products: Product[];
  const call = <T>(method: string, path: string, body?: unknown) => api.call<T>(method, path, body);

  const freeHere = (product: Product) => freeStock(product, branchId);
  const unitWithStock = (skip: number[] = []) => {
    const found = products.find(
      (p) => p.sale_mode === 'unit' && p.tracks_stock && p.barcode && freeHere(p) >= 3 && !skip.includes(p.id),
    );
    if (!found) throw new Error('the demo shop has no unit product with stock here');
    return found;
  };
  const bulkWithStock = () => {
    const found = products.find((p) => p.sale_mode === 'bulk' && p.tracks_stock && freeHere(p) >= 2);
    if (!found) throw new Error('the demo shop has no bulk product with 2 kg here');
    return found;
  };

  beforeAll(async () => {
    api = await signInByApi(suite.service.origin, DEMO_CASHIER);
    const me = await call<{ user: { default_branch_id: number } }>('GET', '/auth/me');
    branchId = me.user.default_branch_id;
    products = (await call<{ products: Product[] }>('GET', '/products/pos-catalog')).products;
  });

  /** The cashier at the counter, the catalogue loaded. */
  const counter = async () => openCounter((await suite.device()).page, suite.service.origin);
  const search = searchField;
  const cart = cartPanel;

  /** Types like a barcode scanner: every character a few milliseconds apart, no Enter. */
  async function scan(page: Page, code: string): Promise<void> {
    const field = search(page);
    await field.click();
    await field.pressSequentially(code, { delay: 8 });
  }

  async function addByWeight(page: Page, product: Product, typed: string): Promise<void> {
    await search(page).fill(product.name);
    await page.locator(`.sales-tile[data-product-id="${product.id}"]`).click();
    const dialog = page.getByRole('dialog', { name: product.name });
    await dialog.getByLabel(/Cantidad/).fill(typed);
    await dialog.getByRole('button', { name: 'Agregar al carro' }).click();
    await cartLine(page, product.id).waitFor();
  }

  async function shownTotals(page: Page): Promise<Record<string, number>> {
    const totals = page.locator('.sales-totals');
    const labels = await totals.locator('dt').allInnerTexts();
    const values = await totals.locator('dd').allInnerTexts();
    return Object.fromEntries(labels.map((label, i) => [label.trim(), pesos(values[i])]));
  }

  it('a scanned barcode, typed as fast as a scanner types, becomes a cart line', async () => {
    const page = await counter();
    const product = unitWithStock();
    await scan(page, product.barcode as string);
    await cartLine(page, product.id).waitFor();
    await expect(cartLine(page, product.id).innerText()).resolves.toContain(product.name);
    await expect(search(page).inputValue()).resolves.toBe('');
    // The same code again is one more of the same line.
    await scan(page, product.barcode as string);
    await expect.poll(() => cartLine(page, product.id).getByLabel('Cantidad').innerText()).toBe('2');
    await expect(cart(page).locator('li.sales-line').count()).resolves.toBe(1);
  });

  it('a search without accents finds accented products', async () => {
    const page = await counter();
    await search(page).fill('cafe instantaneo');
    const tiles = page.locator('.sales-tile');
    await expect.poll(() => tiles.first().innerText()).toContain('Café instantáneo');
    for (const name of await tiles.locator('.sales-tile__name').allInnerTexts()) {
      expect(name).toContain('Café instantáneo');
    }
    await search(page).fill('AZUCAR granulada');
    await expect.poll(() => tiles.first().innerText()).toContain('Azúcar granulada');
  });

  it('a bulk product is added by weight, priced in whole pesos', async () => {
    const page = await counter();
    const product = bulkWithStock();
    await addByWeight(page, product, '1,005');
    const line = cartLine(page, product.id);
    await expect(line.innerText()).resolves.toContain('1,005 kg');
    // Integer arithmetic: 1,005 kg at the kilo price, rounded once.
    const expected = Math.floor((product.price * 1005 + 500) / 1000);
    await expect(line.locator('.sales-line__amount').innerText().then(pesos)).resolves.toBe(expected);
    const quote = await call<{ total: number }>('POST', '/sales/quote', {
      items: [{ item_type: 'catalog', product_id: product.id, quantity: 1.005 }],
    });
    expect(quote.total).toBe(expected);
  });

  it("the totals match the service's own computation of the same cart", async () => {
    const page = await counter();
    const first = unitWithStock();
    const second = unitWithStock([first.id]);
    const bulk = bulkWithStock();
    await scan(page, first.barcode as string);
    await cartLine(page, first.id).waitFor();
    await cartLine(page, first.id).getByRole('button', { name: 'Agregar una unidad' }).click();
    await scan(page, second.barcode as string);
    await cartLine(page, second.id).waitFor();
    await addByWeight(page, bulk, '1.25');

    // A 10 % discount on the second line.
    const discounted = cartLine(page, second.id);
    await discounted.getByRole('button', { name: '% Agregar descuento' }).click();
    await discounted.getByRole('button', { name: '%', exact: true }).click();
    await discounted.getByRole('spinbutton').fill('10');
    await discounted.getByText(/Línea queda en/).waitFor();

    const quote = await call<{ total: number; net: number; iva: number }>('POST', '/sales/quote', {
      items: [
        { item_type: 'catalog', product_id: first.id, quantity: 2 },
        {
          item_type: 'catalog',
          product_id: second.id,
          quantity: 1,
          discount_value: 10,
          discount_type: 'percent',
        },
        { item_type: 'catalog', product_id: bulk.id, quantity: 1.25 },
      ],
    });
    await expect.poll(() => shownTotals(page)).toEqual({ Neto: quote.net, 'IVA (19%)': quote.iva, Total: quote.total });
    const charge = page.getByRole('button', { name: /^Cobrar / });
    await expect(charge.innerText().then(pesos)).resolves.toBe(quote.total);
    await expect(charge.isEnabled()).resolves.toBe(true);
  });
});
