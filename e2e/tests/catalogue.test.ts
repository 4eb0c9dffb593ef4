import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { axeViolations } from '../harness/axe';
import { cartLine, openCounter, pesos, searchField } from '../harness/counter';
import { signInWithPassword } from '../harness/sign-in';
import {
  DEMO_CASHIER,
  DEMO_OWNER,
  DEMO_PASSWORD,
  type ServiceApi,
  signInByApi,
  useServiceAndBrowser,
} from '../harness/suite';

interface CatalogueProduct {
  id: number;
  sku: string;
  name: string;
  barcode: string | null;
  price: number;
  image_url: string | null;
  stocks: Array<{ branch_id: number; quantity: number }>;
}

// A real one-pixel PNG: the service checks an upload by its first bytes.
const PIXEL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

/** Twelve digits and their EAN-13 check digit. */
function ean13(first12: string): string {
  let sum = 0;
  for (let i = 0; i < 12; i++) sum += Number(first12[i]) * (i % 2 === 0 ? 1 : 3);
  return `${first12}${(10 - (sum % 10)) % 10}`;
}

describe('the catalogue against the local service', () => {
  const suite = useServiceAndBrowser();
  let owner: ServiceApi;
  let branchId: number;
  let branchName: string;

  beforeAll(async () => {
    owner = await signInByApi(suite.service.origin, DEMO_OWNER);
    const cashier = await signInByApi(suite.service.origin, DEMO_CASHIER);
    const me = await cashier.call<{
      user: { default_branch_id: number };
      branches: Array<{ id: number; name: string }>;
    }>('GET', '/auth/me');
    branchId = me.user.default_branch_id;
    const branches = await owner.call<Array<{ id: number; name: string }>>('GET', '/branches?purpose=stock');
    branchName = branches.find((branch) => branch.id === branchId)?.name ?? '';
  });

  async function expectAccessible(page: Page, where: string): Promise<void> {
    expect({ where, violations: await axeViolations(page) }).toEqual({ where, violations: [] });
  }

  it('the owner creates a product with a barcode and a photo, the counter scans it, and a price edited in place reaches the counter', async () => {
    const origin = suite.service.origin;
    const sku = 'E2E-TAZA-01';
    const name = 'Taza esmaltada de prueba';
    const barcode = ean13('780999000123');

    const { page } = await suite.device();
    await signInWithPassword(page, origin, DEMO_OWNER, DEMO_PASSWORD);
    await page.goto(`${origin}/inventario`);
    await page.locator('table.inv-table tbody tr').first().waitFor();
    await expectAccessible(page, '/inventario');

    // The form, opened and filled from the keyboard where it starts: on the SKU.
    await page.getByRole('button', { name: 'Nuevo producto' }).focus();
    await page.keyboard.press('Enter');
    const form = page.getByRole('dialog', { name: 'Nuevo producto' });
    await form.getByRole('textbox', { name: 'SKU' }).waitFor();
    await expect
      .poll(() => page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.required))
      .toBe(true);
    await page.keyboard.type(sku);
    await form.getByRole('button', { name: 'Ingresar / escanear código' }).focus();
    await page.keyboard.press('Enter');
    await form.getByRole('textbox', { name: 'Código de barras' }).fill(barcode);
    await form.getByRole('textbox', { name: 'Nombre' }).fill(name);
    await form.getByRole('textbox', { name: 'Costo (CLP)' }).fill('900');
    await form.getByRole('textbox', { name: 'Precio público (CLP)' }).fill('1990');
    await form.getByRole('textbox', { name: `Cantidad en ${branchName}` }).fill('5');
    await form.getByTestId('photo-file').setInputFiles({ name: 'taza.png', mimeType: 'image/png', buffer: PIXEL_PNG });
    await form.getByText('Subida al servidor').waitFor();
    await expectAccessible(page, 'the product form');
    await form.getByRole('button', { name: 'Crear producto' }).click();
    await form.waitFor({ state: 'detached' });

    const listed = await owner.call<{ items: CatalogueProduct[] }>('GET', `/products?q=${encodeURIComponent(sku)}`);
    const created = listed.items.find((product) => product.sku === sku);
    if (!created) throw new Error(`the new product ${sku} is not in the list`);
    expect(created).toMatchObject({ name, barcode, price: 1990 });
    expect(created.image_url).toMatch(/^\/api\/uploads\/products\/[^/]+\.(webp|jpg)$/);
    expect(created.stocks.find((stock) => stock.branch_id === branchId)?.quantity).toBe(5);
    const photo = await fetch(`${origin}${created.image_url}`);
    expect(photo.status).toBe(200);
    expect(photo.headers.get('x-content-type-options')).toBe('nosniff');

    // The counter finds it by its code.
    const counter = await openCounter((await suite.device()).page, origin);
    const scanner = searchField(counter);
    await scanner.click();
    await scanner.pressSequentially(barcode, { delay: 8 });
    await cartLine(counter, created.id).waitFor();
    await expect(cartLine(counter, created.id).innerText()).resolves.toContain(name);

    // The price, edited in place from the keyboard.
    await page.getByRole('searchbox', { name: 'Buscar en el inventario' }).fill(sku);
    const row = page.locator(`tr[data-product-id="${created.id}"]`);
    await row.waitFor();
    await expectAccessible(page, '/inventario searching the new product');
    await row.getByRole('button', { name: 'Editar precio: $1.990' }).focus();
    await page.keyboard.press('Enter');
    const field = row.getByRole('textbox', { name: `Precio de ${name}` });
    await field.waitFor();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('2490');
    await page.keyboard.press('Enter');
    await row.getByRole('button', { name: 'Editar precio: $2.490' }).waitFor();
    await page.getByText('Precio actualizado: $2.490.').waitFor();
    expect((await owner.call<CatalogueProduct>('GET', `/products/${created.id}`)).price).toBe(2490);

    // The detail dialog, opened and closed from the keyboard.
    await row.getByRole('button', { name: 'Ver detalle' }).focus();
    await page.keyboard.press('Enter');
    const detail = page.getByRole('dialog', { name: 'Detalle del producto' });
    await detail.getByText('$2.490').waitFor();
    await expectAccessible(page, 'the product detail');
    await page.keyboard.press('Escape');
    await detail.waitFor({ state: 'detached' });

    // The counter's next search shows the new price.
    await counter.goto(`${origin}/vender`);
    await counter.locator('.sales-tile').first().waitFor();
    await searchField(counter).fill(name);
    const tile = counter.locator('.sales-tile', { hasText: name });
    await expect.poll(() => tile.locator('.sales-tile__price').innerText().then(pesos)).toBe(2490);
  });
});
