import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { axeViolations } from '../harness/axe';
import { cartLine, cartPanel, freeStock, openCounter, type Product, searchField } from '../harness/counter';
import { DEMO_CASHIER, DEMO_OWNER, type ServiceApi, signInByApi, useServiceAndBrowser } from '../harness/suite';

interface Sale {
  id: number;
  sale_number: number;
  status: string;
  total: number;
  pos_transactions: Array<{ provider: string; amount: number; card_last4: string | null }>;
}

interface Payment {
  order_id: string;
  status: string;
}

describe('card sales charged on a driven terminal', () => {
  const suite = useServiceAndBrowser();
  let cashier: ServiceApi;
  let owner: ServiceApi;
  let branchId: number;
  const used = new Set<number>();

  beforeAll(async () => {
    cashier = await signInByApi(suite.service.origin, DEMO_CASHIER);
    owner = await signInByApi(suite.service.origin, DEMO_OWNER);
    const me = await cashier.call<{ user: { default_branch_id: number } }>('GET', '/auth/me');
    branchId = me.user.default_branch_id;
    // Card sales need the drawer open like any other.
    await cashier.call('POST', '/cash/sessions', { branch_id: branchId, opening_amount: 0, notes: null });
  });

  /** A product with stock here that no earlier test of this file sold. */
  async function freshProduct(): Promise<Product> {
    const { products } = await cashier.call<{ products: Product[] }>('GET', '/products/pos-catalog');
    const product = products.find(
      (p) => p.sale_mode === 'unit' && p.tracks_stock && p.barcode && freeStock(p, branchId) >= 2 && !used.has(p.id),
    );
    if (!product) throw new Error('the demo shop lacks a unit product with stock here');
    used.add(product.id);
    return product;
  }

  async function stockOf(productId: number): Promise<number> {
    const { products } = await cashier.call<{ products: Product[] }>('GET', '/products/pos-catalog');
    const product = products.find((p) => p.id === productId);
    return product?.stocks.find((s) => s.branch_id === branchId)?.quantity ?? 0;
  }

  /** Scans the product and confirms a card charge for the total; answers the sale as created. */
  async function sellByCard(page: Page, product: Product): Promise<Sale> {
    const field = searchField(page);
    await field.click();
    await field.pressSequentially(product.barcode as string, { delay: 8 });
    await cartLine(page, product.id).waitFor();
    await cartPanel(page).getByRole('combobox', { name: 'Atiende' }).selectOption({ label: 'Matías Fuentes' });
    await cartPanel(page)
      .getByRole('button', { name: /^Cobrar / })
      .click();
    const dialog = page.getByRole('dialog', { name: 'Cobrar' });
    const created = page
      .waitForResponse((r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/api/sales')
      .then((r) => r.json() as Promise<Sale>);
    await dialog.getByRole('button', { name: 'Confirmar cobro' }).click();
    return created;
  }

  async function steer(body: Record<string, unknown>): Promise<void> {
    await owner.call('POST', '/test-hooks/terminals', { provider: 'mercado_pago_point', branch_id: branchId, ...body });
  }

  it('with the simulator, a card sale is charged on its own and the voucher is stored with the sale', async () => {
    const { page } = await suite.device();
    await page.addInitScript(() => {
      localStorage.setItem('quelmora.pos.providerId', 'mock');
      // The simulator rejects one charge in ten at random: this one must be approved.
      Math.random = () => 0.5;
    });
    await openCounter(page, suite.service.origin);
    const product = await freshProduct();
    const sale = await sellByCard(page, product);

    const waiting = page.getByRole('dialog', { name: 'Esperando confirmación del pago' });
    await waiting.getByText('Quelmora está cobrando automáticamente en la maquinita de prueba.').waitFor();
    expect({ where: 'charging', violations: await axeViolations(page) }).toEqual({ where: 'charging', violations: [] });
    await page.getByRole('dialog', { name: 'Venta cobrada' }).waitFor();

    const stored = await cashier.call<Sale>('GET', `/sales/${sale.id}`);
    expect(stored.status).toBe('paid');
    expect(stored.pos_transactions).toEqual([
      expect.objectContaining({ provider: 'transbank', amount: product.price, card_last4: expect.any(String) }),
    ]);
  });

  describe('with a Mercado Pago Point in the branch', () => {
    beforeAll(async () => {
      const { authorization_url } = await owner.call<{ authorization_url: string }>(
        'POST',
        '/mercado-pago-point/oauth/start',
        {},
      );
      // The owner authorises the account in the browser the address opens.
      const authorised = await fetch(new URL(authorization_url, suite.service.origin));
      expect(authorised.ok).toBe(true);
      const terminals = await owner.call<Array<{ id: string }> | { terminals: Array<{ id: string }> }>(
        'GET',
        '/mercado-pago-point/terminals',
      );
      const [first] = Array.isArray(terminals) ? terminals : terminals.terminals;
      await owner.call('POST', '/mercado-pago-point/terminals/select', { terminal_id: first.id, branch_id: branchId });
      await owner.call('PATCH', '/companies/me', { pos_provider: 'mercado_pago_point' });
    });

    it('a charge approved after a few seconds completes the sale', async () => {
      await steer({ outcome: 'approve', delay_ms: 3000 });
      const { page } = await suite.device();
      await openCounter(page, suite.service.origin);
      const product = await freshProduct();
      const sale = await sellByCard(page, product);

      const waiting = page.getByRole('dialog', { name: 'Esperando confirmación del pago' });
      await waiting.getByText('Quelmora está cobrando automáticamente en la maquinita Mercado Pago.').waitFor();
      await page.getByRole('dialog', { name: 'Venta cobrada' }).waitFor({ timeout: 20_000 });
      const stored = await cashier.call<Sale>('GET', `/sales/${sale.id}`);
      expect(stored.status).toBe('paid');
      expect(stored.pos_transactions).toEqual([
        expect.objectContaining({ provider: 'mercado_pago_point', amount: product.price }),
      ]);
    });

    it('a stalled charge shows the slow state, is left for review, and a later status query registers it once', async () => {
      await steer({ outcome: 'stall' });
      const { page } = await suite.device();
      await page.clock.install();
      await openCounter(page, suite.service.origin);
      const product = await freshProduct();
      const before = await stockOf(product.id);
      const started = page
        .waitForResponse(
          (r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/api/mercado-pago-point/payments',
        )
        .then((r) => r.json() as Promise<Payment>);
      const sale = await sellByCard(page, product);
      const payment = await started;

      const waiting = page.getByRole('dialog', { name: 'Esperando confirmación del pago' });
      await waiting.getByText('Esperando al cliente en la maquinita...').waitFor();
      // Two and a half minutes pass with the customer at the terminal.
      await page.clock.fastForward(151_000);
      await waiting.getByText('sigue vivo').waitFor();
      expect({ where: 'slow', violations: await axeViolations(page) }).toEqual({ where: 'slow', violations: [] });

      await waiting.getByRole('button', { name: '¿Problemas con el cobro?' }).click();
      await waiting.getByRole('button', { name: 'No pude cancelar — resolver después en Ventas' }).click();
      await page.getByText(`La venta #${sale.sale_number} quedó en revisión.`, { exact: false }).waitFor();
      await expect(cashier.call<Sale>('GET', `/sales/${sale.id}`)).resolves.toMatchObject({
        status: 'pending_payment',
      });

      // The customer's card went through in the end; the next status query finds it.
      await steer({ outcome: 'approve', delay_ms: 0 });
      for (let i = 0; i < 2; i++) {
        const answer = await cashier.call<Payment>('GET', `/mercado-pago-point/payments/${payment.order_id}`);
        expect(answer.status).toBe('approved');
      }
      const stored = await cashier.call<Sale>('GET', `/sales/${sale.id}`);
      expect(stored.status).toBe('paid');
      expect(stored.pos_transactions).toHaveLength(1);
      await expect(stockOf(product.id)).resolves.toBe(before - 1);
    });
  });
});
