import type { Locator, Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { axeViolations } from '../harness/axe';
import { searchField } from '../harness/counter';
import { signInWithPassword } from '../harness/sign-in';
import { DEMO_OWNER, DEMO_PASSWORD, type ServiceApi, signInByApi, useServiceAndBrowser } from '../harness/suite';

interface Branch {
  id: number;
  name: string;
  sells_at_counter?: boolean;
}

interface StockedProduct {
  id: number;
  stocks: Array<{ branch_id: number; quantity: number }>;
}

describe('stock moved between branches, against the local service', () => {
  const suite = useServiceAndBrowser();
  let owner: ServiceApi;
  let centro: Branch;
  let bodega: Branch;
  const sku = 'E2E-TRASPASO-01';
  const name = 'Lámpara de traspaso';

  beforeAll(async () => {
    owner = await signInByApi(suite.service.origin, DEMO_OWNER);
    const branches = await owner.call<Branch[]>('GET', '/branches?purpose=stock');
    centro = branches.find((branch) => branch.name === 'Sucursal Centro') as Branch;
    bodega = branches.find((branch) => branch.sells_at_counter === false) as Branch;
    await owner.call('POST', '/products', {
      sku,
      name,
      price: 8990,
      stocks: [
        { branch_id: centro.id, quantity: 1, reorder_point: null },
        { branch_id: bodega.id, quantity: 10, reorder_point: null },
      ],
    });
  });

  async function expectAccessible(page: Page, where: string): Promise<void> {
    expect({ where, violations: await axeViolations(page) }).toEqual({ where, violations: [] });
  }

  /** The owner's counter working at Sucursal Centro, showing the product's tile. */
  async function counterStock(page: Page): Promise<Locator> {
    await page.goto(`${suite.service.origin}/vender`);
    await page.locator('.sales-tile').first().waitFor();
    await searchField(page).fill(name);
    const tile = page.locator('.sales-tile', { hasText: name });
    await tile.waitFor();
    return tile.locator('.sales-tile__stock');
  }

  it('the owner moves 3 units from the warehouse to Sucursal Centro, and the counter there shows them at once', async () => {
    const origin = suite.service.origin;
    const counter = (await suite.device()).page;
    await signInWithPassword(counter, origin, DEMO_OWNER, DEMO_PASSWORD);
    await counter.evaluate((id) => localStorage.setItem('quelmora.selectedBranchId', String(id)), centro.id);
    const before = await counterStock(counter);
    await expect.poll(() => before.innerText()).toBe('stock: 1');

    const { page } = await suite.device();
    await signInWithPassword(page, origin, DEMO_OWNER, DEMO_PASSWORD);
    await page.goto(`${origin}/inventario/traspasos`);
    await page.getByText('Sin traspasos registrados todavía.').waitFor();
    await expectAccessible(page, '/inventario/traspasos');

    // The dialog from the keyboard: its fields, the scanner field, the quantity and the confirmation.
    await page.getByRole('button', { name: 'Nuevo traspaso' }).focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Nuevo traspaso' });
    await dialog.getByRole('combobox', { name: 'Desde' }).selectOption(String(bodega.id));
    await dialog.getByRole('combobox', { name: 'Hacia' }).selectOption(String(centro.id));
    const scan = dialog.getByRole('searchbox', { name: 'Agregar productos' });
    await scan.focus();
    await page.keyboard.type(sku);
    await page.keyboard.press('Enter');
    const quantity = dialog.getByRole('textbox', { name: `Cantidad de ${name}` });
    await quantity.waitFor();
    await expect(quantity.inputValue()).resolves.toBe('1');
    await quantity.focus();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('1.000');
    await dialog.getByText('Escribe las unidades sin punto: 1 o 1000.').waitFor();
    await expect(dialog.getByRole('button', { name: 'Confirmar traspaso' }).isDisabled()).resolves.toBe(true);
    await page.keyboard.press('Control+A');
    await page.keyboard.type('3');
    await dialog.getByText('1 producto · 3 items').waitFor();
    await expectAccessible(page, 'the new-transfer dialog');
    await dialog.getByRole('button', { name: 'Confirmar traspaso' }).focus();
    await page.keyboard.press('Enter');

    await page.getByText(/^Traspaso #\d+ registrado · 3 items movidos\.$/).waitFor();
    const row = page.locator('table.inv-table tbody tr', { hasText: `${bodega.name} → Sucursal Centro` });
    await row.waitFor();
    await row.getByRole('button', { name: 'Ver detalle' }).click();
    await page.getByRole('cell', { name: sku, exact: true }).waitFor();
    await expectAccessible(page, 'the transfer history with a transfer open');

    // The counter at Sucursal Centro reads the new stock on its next load; the warehouse has 3 fewer.
    // The counter keeps a copy of the catalogue and loads a fresh one on opening: the fresh one counts.
    const after = await counterStock(counter);
    await expect.poll(() => after.innerText()).toBe('stock: 4');
    const stored = await owner.call<{ items: StockedProduct[] }>('GET', `/products?q=${encodeURIComponent(sku)}`);
    const stocks = stored.items[0].stocks;
    expect(stocks.find((stock) => stock.branch_id === bodega.id)?.quantity).toBe(7);
    expect(stocks.find((stock) => stock.branch_id === centro.id)?.quantity).toBe(4);
  });

  it('the owner adjusts a branch from the keyboard in the inventory and the quantity changes in place', async () => {
    const origin = suite.service.origin;
    const { page } = await suite.device();
    await signInWithPassword(page, origin, DEMO_OWNER, DEMO_PASSWORD);
    await page.goto(`${origin}/inventario?q=${encodeURIComponent(sku)}`);
    const row = page.locator('table.inv-table tbody tr', { hasText: name });
    await row.waitFor();
    const quantity = row.getByRole('button', { name: /en Sucursal Centro\. Ajustar stock en esta sucursal$/ });
    await quantity.focus();
    await page.keyboard.press('Enter');
    const popover = page.getByRole('dialog', { name: /Lámpara de traspaso en Sucursal Centro/ });
    await popover.getByText('Stock actual: 4').waitFor();
    await page.keyboard.type('-2');
    await popover.getByText('Queda en 2').waitFor();
    await expectAccessible(page, 'the adjustment popover');
    await page.keyboard.press('Enter');
    await page.getByText('-2 en Sucursal Centro').waitFor();
    await expect(quantity.innerText()).resolves.toBe('2');

    // The history of the owner's work: archive without stock asks first and explains itself.
    await page.getByRole('button', { name: /^Archivados/ }).click();
    await page.getByRole('button', { name: 'Archivar sin stock' }).click();
    await page.getByRole('dialog', { name: 'Archivar productos sin stock' }).waitFor();
    await expectAccessible(page, 'the zero-stock archive dialog');
    await page.keyboard.press('Escape');
  });

  it('the owner hands out arrived goods to the counters in one pass', async () => {
    const origin = suite.service.origin;
    const { page } = await suite.device();
    await signInWithPassword(page, origin, DEMO_OWNER, DEMO_PASSWORD);
    await page.goto(`${origin}/inventario`);
    await page.locator('table.inv-table tbody tr').first().waitFor();
    await page.getByRole('button', { name: 'Repartir' }).click();
    const dialog = page.getByRole('dialog', { name: 'Repartir mercadería' });
    await dialog.getByRole('heading', { name: /^Hay en Bodega/ }).waitFor();
    const filter = dialog.getByRole('searchbox', { name: 'Pistolear o filtrar por SKU, nombre, código…' });
    await filter.focus();
    await page.keyboard.type(sku);
    await page.keyboard.press('Enter');
    await dialog.getByRole('textbox', { name: `${name} a Sucursal Centro` }).fill('2');
    await dialog.getByRole('textbox', { name: `${name} a Casa Matriz` }).fill('1');
    await dialog.getByText('3 unidades a repartir').waitFor();
    await expectAccessible(page, 'the distribution dialog');
    await dialog.getByRole('button', { name: 'Repartir' }).focus();
    await page.keyboard.press('Enter');
    await page.getByText(/^Repartido: 2 traspasos desde Bodega/).waitFor();
    const stored = await owner.call<{ items: StockedProduct[] }>('GET', `/products?q=${encodeURIComponent(sku)}`);
    expect(stored.items[0].stocks.find((stock) => stock.branch_id === bodega.id)?.quantity).toBe(4);
  });
});
