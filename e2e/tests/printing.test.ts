import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { cartPanel, freeStock, openCounter, type Product, searchField } from '../harness/counter';
import { signInWithPassword } from '../harness/sign-in';
import {
  DEMO_CASHIER,
  DEMO_OWNER,
  DEMO_PASSWORD,
  type ServiceApi,
  signInByApi,
  useServiceAndBrowser,
} from '../harness/suite';

interface SaleDetail {
  id: number;
  sale_number: number;
  total: number;
  subtotal_net: number;
  tax_amount: number;
  items: Array<{ product_name: string; quantity: number; line_total: number }>;
}

/** 12990 → "$12.990", as the ticket prints money. */
function money(amount: number): string {
  return `$${String(amount).replace(/\B(?=(\d{3})+(?!\d))/g, '.')}`;
}

describe('printing in the browser edition', () => {
  const suite = useServiceAndBrowser();

  describe('the ticket after a sale', () => {
    let cashier: ServiceApi;
    let branchId: number;
    let products: Product[];

    beforeAll(async () => {
      cashier = await signInByApi(suite.service.origin, DEMO_CASHIER);
      const me = await cashier.call<{ user: { default_branch_id: number } }>('GET', '/auth/me');
      branchId = me.user.default_branch_id;
      products = (await cashier.call<{ products: Product[] }>('GET', '/products/pos-catalog')).products;
      const open = await cashier.call<{ id: number } | null>('GET', `/cash/current?branch_id=${branchId}`);
      if (!open?.id) {
        await cashier.call('POST', '/cash/sessions', { branch_id: branchId, opening_amount: 50_000, notes: null });
      }
    });

    const withStock = (skip: number[] = []) => {
      const found = products.find(
        (p) => p.sale_mode === 'unit' && p.tracks_stock && freeStock(p, branchId) >= 3 && !skip.includes(p.id),
      );
      if (!found) throw new Error('the demo shop has no unit product with stock here');
      return found;
    };

    /** Sells the products in cash at the counter; answers the sale as the service confirmed it. */
    async function sellInCash(page: Page, picked: Product[]): Promise<SaleDetail> {
      const search = searchField(page);
      for (const product of picked) {
        await search.fill(product.name);
        await page.locator(`.sales-tile[data-product-id="${product.id}"]`).click();
      }
      const cart = cartPanel(page);
      // The demo shop asks who served the customer: the cashier herself.
      const seller = cart.getByRole('combobox', { name: 'Atiende' });
      if ((await seller.count()) > 0) await seller.selectOption({ index: 1 });
      await cart.getByRole('button', { name: /^Cobrar/ }).click();
      const dialog = page.getByRole('dialog', { name: 'Cobrar' });
      await dialog.getByRole('combobox', { name: 'Método 1' }).selectOption('cash');
      // Handed over with change, as a customer paying in cash often does.
      await dialog.getByRole('textbox', { name: 'Monto 1' }).fill('100000');
      await dialog.getByRole('button', { name: 'Confirmar cobro' }).click();
      const waiting = page.getByRole('dialog', { name: 'Confirmando pago en efectivo' });
      const confirmed = page.waitForResponse(
        (response) =>
          response.request().method() === 'POST' && /\/api\/sales\/\d+\/confirm-payment$/.test(response.url()),
      );
      await waiting.getByRole('button', { name: /^Efectivo recibido/ }).click();
      const answer = await confirmed;
      expect(answer.ok()).toBe(true);
      await page.getByRole('dialog', { name: 'Venta cobrada' }).waitFor();
      return (await answer.json()) as SaleDetail;
    }

    it("opens the browser's ticket page with the sale's lines and totals", async () => {
      const { context, page } = await suite.device();
      // The print window closes itself after the dialog; keep it open so that it can be read.
      await context.addInitScript(() => {
        if (window.name.startsWith('quelmora-ticket')) {
          window.close = () => {
            (window as unknown as { closedByTicket: boolean }).closedByTicket = true;
          };
        }
      });
      await openCounter(page, suite.service.origin);
      const first = withStock();
      const second = withStock([first.id]);
      const sale = await sellInCash(page, [first, second]);
      const saleNumber = sale.sale_number;

      const panel = page.getByRole('dialog', { name: 'Venta cobrada' });
      const popupOpened = context.waitForEvent('page');
      await panel.getByRole('button', { name: 'Ticket de venta' }).click();
      const ticket = await popupOpened;
      // The page asked for the print dialog and then closed its window.
      await expect
        .poll(
          () => ticket.evaluate(() => (window as unknown as { closedByTicket?: boolean }).closedByTicket === true),
          {
            timeout: 10_000,
          },
        )
        .toBe(true);
      await expect
        .poll(() => panel.innerText(), { timeout: 10_000 })
        .toContain('Diálogo de impresión abierto. Selecciona tu impresora térmica.');

      await expect(ticket.title()).resolves.toBe(`Ticket #${saleNumber}`);
      const rows = await ticket
        .locator('.row')
        .evaluateAll((elements) =>
          elements.map((row) => Array.from(row.querySelectorAll('span')).map((span) => span.textContent)),
        );
      for (const item of sale.items) {
        expect(rows).toContainEqual([`${item.quantity}× ${item.product_name}`, money(item.line_total)]);
      }
      expect(sale.items.map((item) => item.product_name).sort()).toEqual([first.name, second.name].sort());
      expect(rows).toContainEqual(['Neto', money(sale.subtotal_net)]);
      expect(rows).toContainEqual(['IVA (19%)', money(sale.tax_amount)]);
      expect(rows).toContainEqual(['TOTAL', money(sale.total)]);
      expect(rows).toContainEqual(['Pago', 'Efectivo']);
      await expect(ticket.locator('body').innerText()).resolves.toContain('VENTA INTERNA');
    });
  });

  it('saves the printing settings and shows them again after a reload', async () => {
    const { page } = await suite.device();
    await signInWithPassword(page, suite.service.origin, DEMO_OWNER, DEMO_PASSWORD);
    await page.goto(`${suite.service.origin}/configuracion/impresion`);
    const section = (title: string) => page.locator('details', { has: page.getByText(title, { exact: true }) });
    const open = async (title: string) => {
      const details = section(title);
      if ((await details.getAttribute('open')) === null) await details.locator('summary').click();
      return details;
    };

    const base = await open('Formato base');
    await base.getByLabel('Ajuste fino:').fill('50');
    await base.getByLabel('Ajuste fino:').press('Tab');
    const sale = await open('Ticket de venta');
    await sale.getByLabel('Imprimir dos copias del ticket').uncheck();
    await sale.getByLabel('Mensaje al pie de la boleta').fill('  Gracias por preferir el barrio  ');
    const exchange = await open('Ticket de cambio');
    await exchange.getByLabel('Días de validez del cambio').fill('30');
    await exchange.getByLabel('Días de validez del cambio').press('Tab');
    await exchange.getByLabel('Centrada').check();
    const labels = await open('Impresora y tamaño de etiqueta');
    await labels.getByLabel('Tamaño de etiqueta').selectOption('custom');
    await labels.getByLabel('ancho ×').fill('52.5');
    await labels.getByLabel('alto').fill('30');
    await labels.getByLabel('alto').press('Tab');
    const margins = await open('Ajuste físico (márgenes)');
    await margins.getByLabel('Margen izquierdo').fill('-1.5');
    await margins.getByLabel('Margen izquierdo').press('Tab');

    await expect(page.getByText('Tienes cambios sin guardar.').isVisible()).resolves.toBe(true);
    await page.getByRole('button', { name: 'Guardar configuración' }).click();
    await page.getByText('Guardado', { exact: true }).waitFor();

    await page.reload();
    await expect((await open('Formato base')).getByLabel('Ajuste fino:').inputValue()).resolves.toBe('50');
    await expect((await open('Formato base')).getByLabel('Ancho del papel').inputValue()).resolves.toBe('custom');
    const saleAgain = await open('Ticket de venta');
    await expect(saleAgain.getByLabel('Imprimir dos copias del ticket').isChecked()).resolves.toBe(false);
    await expect(saleAgain.getByLabel('Mensaje al pie de la boleta').inputValue()).resolves.toBe(
      'Gracias por preferir el barrio',
    );
    const exchangeAgain = await open('Ticket de cambio');
    await expect(exchangeAgain.getByLabel('Días de validez del cambio').inputValue()).resolves.toBe('30');
    await expect(exchangeAgain.getByLabel('Centrada').isChecked()).resolves.toBe(true);
    const labelsAgain = await open('Impresora y tamaño de etiqueta');
    await expect(labelsAgain.getByLabel('Tamaño de etiqueta').inputValue()).resolves.toBe('custom');
    await expect(labelsAgain.getByLabel('ancho ×').inputValue()).resolves.toBe('52.5');
    await expect(labelsAgain.getByLabel('alto').inputValue()).resolves.toBe('30');
    await expect((await open('Ajuste físico (márgenes)')).getByLabel('Margen izquierdo').inputValue()).resolves.toBe(
      '-1.5',
    );
    await expect(page.getByText('Tienes cambios sin guardar.').count()).resolves.toBe(0);

    // The service holds what the page shows.
    const owner = await signInByApi(suite.service.origin, DEMO_OWNER);
    const { company } = await owner.call<{ company: Record<string, unknown> }>('GET', '/auth/me');
    expect(company).toMatchObject({
      ticket_paper_width: 50,
      ticket_copies: 1,
      ticket_footer_text: 'Gracias por preferir el barrio',
      exchange_validity_days: 30,
      exchange_policy_align: 'center',
      label_size: 'custom',
      label_custom_width_mm: 52.5,
      label_custom_height_mm: 30,
      label_margin_left_mm: -1.5,
    });
  });
});
