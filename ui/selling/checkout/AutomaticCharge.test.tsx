import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { RecordedRequest } from '../../core/api/test-support';
import { SalesPage } from '../SalesPage';
import { listUnregisteredCharges } from '../terminals/journal';
import { clearActiveProvider } from '../terminals/registry';
import { APPROVED, activate, endsWith, ScriptedProvider } from '../terminals/test-support';
import { product, stock } from '../test-fixtures';
import { COUNTER_BRANCH, cashierAccount, renderSignedIn, serveCounter, withSalesService } from '../test-render';
import type { Sale } from './types';

vi.setConfig({ testTimeout: 30_000 });

const ctx = withSalesService();

// The approval reaches the sale 900 ms after the terminal shows it.
const LONG = { timeout: 5000 };

const cafe = product({ name: 'Café de Grano', sku: 'CAF-1', price: 8990, stocks: [stock(COUNTER_BRANCH, 3)] });

const pendingSale: Sale = {
  id: 300,
  sale_number: 12,
  status: 'pending_payment',
  branch_id: COUNTER_BRANCH,
  total: 8990,
  payment_method: 'card',
  payments: [{ method: 'card', amount: 8990 }],
  items: [{ id: 1, quantity: 1, product_name: 'Café de Grano', line_total: 8990 }],
};
const paidSale: Sale = { ...pendingSale, status: 'paid', subtotal_net: 7555, tax_amount: 1435 };

function confirmations(): RecordedRequest[] {
  return ctx.server.requests.filter((r) => r.method === 'POST' && r.path === '/api/sales/300/confirm-payment');
}

const body = (request: RecordedRequest) => JSON.parse(request.body.toString() || 'null');

async function chargeByCard(provider: ScriptedProvider) {
  await activate(provider);
  ctx.server.route('GET', '/api/cash/current', { body: { id: 5 } });
  ctx.server.route('POST', '/api/sales', { status: 201, body: pendingSale });
  ctx.server.route('POST', '/api/sales/300/reject-payment', { body: {} });
  serveCounter(ctx.server, { catalog: { products: [cafe] } });
  await renderSignedIn(ctx.server, cashierAccount(), <SalesPage />);
  const user = userEvent.setup();
  await user.click(await screen.findByRole('button', { name: /Café de Grano/ }));
  await user.click(screen.getByRole('button', { name: 'Cobrar $8.990' }));
  await user.click(
    within(await screen.findByRole('dialog', { name: 'Cobrar' })).getByRole('button', { name: 'Confirmar cobro' }),
  );
  return user;
}

afterEach(async () => {
  vi.restoreAllMocks();
  await clearActiveProvider();
  localStorage.clear();
});

describe('a card sale on the driven terminal', () => {
  it('is charged for its card part and confirmed with the terminal’s voucher', async () => {
    ctx.server.route('POST', '/api/sales/300/confirm-payment', { body: paidSale });
    const provider = new ScriptedProvider('mock', endsWith(APPROVED));
    await chargeByCard(provider);

    expect(await screen.findByRole('dialog', { name: 'Venta cobrada' }, LONG)).toBeInTheDocument();
    expect(provider.requests[0]).toMatchObject({ amountClp: 8990, ticketNumber: '12', branchId: COUNTER_BRANCH });
    expect(body(confirmations()[0]).pos_voucher).toMatchObject({
      provider: 'transbank',
      amount: 8990,
      status: 'approved',
      auth_code: '654321',
      card_type: 'debit',
    });
    expect(listUnregisteredCharges(['sale_confirm'], null)).toEqual([]);
  });

  it('an approval whose confirmation failed stays in the journal and is retried with the same voucher', async () => {
    let fail = true;
    ctx.server.route('POST', '/api/sales/300/confirm-payment', () =>
      fail ? { status: 500, body: { detail: 'La base de datos no respondió.' } } : { body: paidSale },
    );
    const provider = new ScriptedProvider('mock', endsWith(APPROVED));
    const user = await chargeByCard(provider);

    const retry = await screen.findByRole('button', { name: 'Reintentar registro del pago aprobado' }, LONG);
    expect(screen.getByText('La base de datos no respondió.')).toBeInTheDocument();
    expect(listUnregisteredCharges(['sale_confirm'], null)).toMatchObject([
      { refId: 300, amount: 8990, label: 'Venta #12' },
    ]);
    // The banner offers it too, should the panel go away.
    expect(screen.getByRole('region', { name: 'Cobros sin registrar' })).toHaveTextContent('Venta #12');

    fail = false;
    await user.click(retry);
    expect(await screen.findByRole('dialog', { name: 'Venta cobrada' }, LONG)).toBeInTheDocument();
    const [first, second] = confirmations().map(body);
    expect(second.pos_voucher).toEqual(first.pos_voucher);
    expect(provider.requests).toHaveLength(1);
    expect(listUnregisteredCharges(['sale_confirm'], null)).toEqual([]);
  });

  it('a rejection by the terminal rejects the sale, keeps the cart and charges the retry under a new key', async () => {
    const provider = new ScriptedProvider('mock', endsWith({ status: 'rejected', errorMessage: 'Tarjeta vencida' }));
    const user = await chargeByCard(provider);
    await user.click(await screen.findByRole('button', { name: 'Cerrar y rehacer venta' }));
    await vi.waitFor(() =>
      expect(ctx.server.requests.some((r) => r.path === '/api/sales/300/reject-payment')).toBe(true),
    );
    await vi.waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());

    provider.script = endsWith(APPROVED);
    ctx.server.route('POST', '/api/sales/300/confirm-payment', { body: paidSale });
    await user.click(screen.getByRole('button', { name: 'Cobrar $8.990' }));
    await user.click(
      within(await screen.findByRole('dialog', { name: 'Cobrar' })).getByRole('button', { name: 'Confirmar cobro' }),
    );
    await screen.findByRole('dialog', { name: 'Venta cobrada' }, LONG);
    expect(provider.requests[1].attemptKey).not.toBe(provider.requests[0].attemptKey);
  });

  it('left for review: the cart empties, the sale is neither confirmed nor rejected, and the next charge is another', async () => {
    const provider = new ScriptedProvider('mercado_pago_point', endsWith({ status: 'error', errorMessage: 'x' }));
    provider.assigned = [COUNTER_BRANCH];
    const user = await chargeByCard(provider);
    await user.click(await screen.findByRole('button', { name: 'Dejar en revisión y seguir atendiendo' }));

    expect(
      screen.getByText(
        'La venta #12 quedó en revisión. NO la cobres de nuevo hasta saber qué pasó con la maquinita: revisa el voucher y resuélvela en Ventas (confirmar el pago o rechazarlo).',
      ),
    ).toBeInTheDocument();
    expect(screen.getByText('Aún no hay líneas. Elige un producto o usa Venta libre.')).toBeInTheDocument();
    expect(ctx.server.requests.some((r) => /reject-payment|confirm-payment/.test(r.path))).toBe(false);

    provider.script = endsWith(APPROVED);
    ctx.server.route('POST', '/api/sales/300/confirm-payment', { body: paidSale });
    await user.click(screen.getByRole('button', { name: /Café de Grano/ }));
    await user.click(screen.getByRole('button', { name: 'Cobrar $8.990' }));
    await user.click(
      within(await screen.findByRole('dialog', { name: 'Cobrar' })).getByRole('button', { name: 'Confirmar cobro' }),
    );
    await screen.findByRole('dialog', { name: 'Venta cobrada' }, LONG);
    expect(provider.requests[1].attemptKey).not.toBe(provider.requests[0].attemptKey);
  });

  it('a branch without an assigned terminal is confirmed by hand', async () => {
    const provider = new ScriptedProvider('tuu', endsWith(APPROVED));
    provider.assigned = [COUNTER_BRANCH + 1];
    await chargeByCard(provider);
    expect(await screen.findByRole('dialog', { name: 'Esperando confirmación del pago' })).toHaveTextContent(
      'Ingresa el monto en la maquinita, pasa la tarjeta y vuelve aquí cuando tengas el resultado.',
    );
    expect(provider.requests).toHaveLength(0);
  });
});
