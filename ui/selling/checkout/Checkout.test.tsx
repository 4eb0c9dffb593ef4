import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { RecordedRequest } from '../../core/api/test-support';
import { SalesPage } from '../SalesPage';
import { product, stock } from '../test-fixtures';
import {
  type Account,
  COUNTER_BRANCH,
  cashierAccount,
  ownerAccount,
  renderSignedIn,
  type ServiceData,
  serveCounter,
  withSalesService,
} from '../test-render';
import type { Sale } from './types';

vi.setConfig({ testTimeout: 30_000 });

const ctx = withSalesService();

const aceite = product({ name: 'Aceite Maravilla 1 L', sku: 'ACE-1', price: 2990, stocks: [stock(COUNTER_BRANCH, 5)] });
const cafe = product({ name: 'Café de Grano', sku: 'CAF-1', price: 8990, stocks: [stock(COUNTER_BRANCH, 3)] });

const pendingSale: Sale = {
  id: 300,
  sale_number: 12,
  status: 'pending_payment',
  branch_id: COUNTER_BRANCH,
  total: 11_980,
  payment_method: 'cash',
  payments: [{ method: 'cash', amount: 11_980 }],
  items: [
    { id: 1, quantity: 1, product_name: 'Aceite Maravilla 1 L', line_total: 2990 },
    { id: 2, quantity: 1, product_name: 'Café de Grano', line_total: 8990 },
  ],
};

const paidSale: Sale = {
  ...pendingSale,
  status: 'paid',
  subtotal_net: 10_067,
  tax_amount: 1_913,
  points_discount: 0,
  seller_name: 'Pedro Caja',
  seller_message: '¡Vas en tu tercera venta del día!',
  unlocked_achievements: [{ key: 'first', title: 'Primera venta', points: 10 }],
  dte_emision: { status: 'emitted', folio: 1203, environment: 'sandbox' },
};

function json(request: RecordedRequest): Record<string, unknown> {
  return JSON.parse(request.body.toString() || 'null');
}

function sent(method: string, path: string): RecordedRequest[] {
  return ctx.server.requests.filter((r) => r.method === method && r.path === path);
}

async function openCounter(account: Account, data: ServiceData = {}) {
  serveCounter(ctx.server, { catalog: { products: [aceite, cafe] }, ...data });
  const view = await renderSignedIn(ctx.server, account, <SalesPage />);
  await screen.findByText(/Aceite Maravilla/);
  const user = userEvent.setup();
  await user.click(screen.getByRole('button', { name: /Aceite Maravilla/ }));
  await user.click(screen.getByRole('button', { name: /Café de Grano/ }));
  return { ...view, user };
}

const cart = () => within(screen.getByRole('complementary', { name: 'Carrito' }));
const charge = () => cart().getByRole('button', { name: /^Cobrar|Procesando/ });

async function payInCash(user: ReturnType<typeof userEvent.setup>, handedOver: string) {
  const dialog = await screen.findByRole('dialog', { name: 'Cobrar' });
  await user.selectOptions(within(dialog).getByRole('combobox', { name: 'Método 1' }), 'cash');
  const amount = within(dialog).getByRole('textbox', { name: 'Monto 1' });
  await user.clear(amount);
  await user.type(amount, handedOver);
  return dialog;
}

describe('checkout on the counter', () => {
  it('a cash sale with change: created awaiting payment, confirmed, and shown paid with its folio', async () => {
    ctx.server.route('GET', '/api/cash/current', { body: { id: 5 } });
    ctx.server.route('POST', '/api/sales', { status: 201, body: pendingSale });
    ctx.server.route('POST', '/api/sales/300/confirm-payment', { body: paidSale });
    const { user } = await openCounter(cashierAccount());
    expect(charge()).toHaveTextContent('Cobrar $11.980');

    await user.click(charge());
    const dialog = await payInCash(user, '20000');
    expect(within(dialog).getByText('Vuelto').nextSibling).toHaveTextContent('$8.020');
    await user.click(within(dialog).getByRole('button', { name: 'Confirmar cobro' }));

    const waiting = await screen.findByRole('dialog', { name: 'Confirmando pago en efectivo' });
    expect(within(waiting).getByText('Venta #12')).toBeInTheDocument();
    expect(within(waiting).getByText('2 productos · Efectivo')).toBeInTheDocument();
    expect(
      within(waiting).getByText(
        'Recibe el efectivo (y entrega el cambio si corresponde) y vuelve aquí para confirmar.',
      ),
    ).toBeInTheDocument();
    const [created] = sent('POST', '/api/sales');
    const body = json(created);
    // The sale records what it needs in cash, never the amount handed over.
    expect(body.payments).toEqual([{ method: 'cash', amount: 11_980, note: null }]);
    expect(body).toMatchObject({
      payment_method: 'cash',
      branch_id: COUNTER_BRANCH,
      awaiting_payment: true,
      document_type: 'boleta',
    });
    expect(body.items).toEqual([
      expect.objectContaining({ item_type: 'catalog', product_id: aceite.id, quantity: 1 }),
      expect.objectContaining({ item_type: 'catalog', product_id: cafe.id, quantity: 1 }),
    ]);
    expect(body.idempotency_key).toMatch(/^[0-9a-f-]{36}$/);

    const summaries = sent('GET', '/api/today/summary').length;
    const catalogues = sent('GET', '/api/products/pos-catalog').length;
    await user.click(within(waiting).getByRole('button', { name: 'Efectivo recibido $11.980' }));

    const panel = await screen.findByRole('dialog', { name: 'Venta cobrada' });
    expect(within(panel).getByText('Pagada')).toBeInTheDocument();
    expect(within(panel).getByText('Folio 1203')).toBeInTheDocument();
    expect(within(panel).getByText('Boleta electrónica · pruebas')).toBeInTheDocument();
    expect(within(panel).getByText('#12')).toBeInTheDocument();
    expect(within(panel).getByText('Pedro Caja')).toBeInTheDocument();
    expect(within(panel).getByText('¡Vas en tu tercera venta del día!')).toBeInTheDocument();
    expect(within(panel).getByText('Primera venta · +10 pts')).toBeInTheDocument();
    expect(within(panel).getByText('1× Café de Grano')).toBeInTheDocument();
    expect(within(panel).getByRole('button', { name: 'Descargar boleta (PDF)' })).toBeInTheDocument();
    expect(json(sent('POST', '/api/sales/300/confirm-payment')[0])).toEqual({});

    // The counter starts the next sale from scratch, with the day counter and catalogue asked again.
    expect(cart().getByText('Aún no hay líneas. Elige un producto o usa Venta libre.')).toBeInTheDocument();
    await vi.waitFor(() => expect(sent('GET', '/api/today/summary').length).toBeGreaterThan(summaries));
    await vi.waitFor(() => expect(sent('GET', '/api/products/pos-catalog').length).toBeGreaterThan(catalogues));
    await user.click(within(panel).getByRole('button', { name: 'Nueva venta' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('a closed register answered by the service opens the register dialog and keeps the cart', async () => {
    let open = true;
    ctx.server.route('GET', '/api/cash/current', () => ({ body: open ? { id: 5 } : null }));
    let attempts = 0;
    ctx.server.route('POST', '/api/sales', () => {
      attempts += 1;
      if (attempts === 1) {
        open = false;
        return {
          status: 409,
          body: { detail: { message: 'La caja está cerrada.', error_code: 'cash_session_closed' } },
        };
      }
      return { status: 201, body: pendingSale };
    });
    let openings = 0;
    ctx.server.route('POST', '/api/cash/sessions', () => {
      openings += 1;
      // The first opening may have reached the service although its answer was lost.
      if (openings === 1) return { status: 503, body: { detail: { message: 'El servicio no respondió.' } } };
      open = true;
      return { status: 201, body: { id: 6 } };
    });
    const { user } = await openCounter(cashierAccount());

    await user.click(charge());
    await payInCash(user, '11980');
    await user.click(screen.getByRole('button', { name: 'Confirmar cobro' }));

    const register = await screen.findByRole('dialog', { name: 'Caja cerrada' });
    expect(screen.queryByRole('dialog', { name: 'Cobrar' })).not.toBeInTheDocument();
    expect(register).toHaveTextContent(
      'No hay una caja abierta en Casa Matriz. Para registrar la venta y que cuadre al cierre, abre la caja antes de cobrar. Tu carrito se mantiene tal cual.',
    );
    expect(cart().getByText('Aceite Maravilla 1 L')).toBeInTheDocument();
    expect(cart().getByText('Café de Grano')).toBeInTheDocument();
    // The state was asked again: the header now says the register is closed.
    expect(await cart().findByText('Caja cerrada')).toBeInTheDocument();
    expect(cart().getByText('Abre la caja para cobrar.')).toBeInTheDocument();

    await user.type(within(register).getByRole('textbox', { name: 'Efectivo inicial (CLP)' }), '20000');
    await user.type(within(register).getByRole('textbox', { name: 'Notas (opcional)' }), '  Turno tarde ');
    await user.click(within(register).getByRole('button', { name: 'Abrir caja' }));
    expect(await within(register).findByRole('alert')).toHaveTextContent('El servicio no respondió.');
    await user.click(within(register).getByRole('button', { name: 'Abrir caja' }));
    await vi.waitFor(() => expect(screen.queryByRole('dialog', { name: 'Caja cerrada' })).not.toBeInTheDocument());
    const [first, retried] = sent('POST', '/api/cash/sessions').map(json);
    expect(first).toEqual({
      branch_id: COUNTER_BRANCH,
      opening_amount: 20_000,
      notes: 'Turno tarde',
      idempotency_key: expect.any(String),
    });
    expect(retried).toEqual(first);
    await vi.waitFor(() => expect(cart().queryByText('Caja cerrada')).not.toBeInTheDocument());

    await user.click(charge());
    await payInCash(user, '11980');
    await user.click(screen.getByRole('button', { name: 'Confirmar cobro' }));
    await screen.findByRole('dialog', { name: 'Confirmando pago en efectivo' });
    // The same cart goes again with the same key.
    const [refused, created] = sent('POST', '/api/sales').map(json);
    expect(created).toEqual(refused);
  });

  it('a closed register blocks the charge button, unless the company does not require an open one', async () => {
    ctx.server.route('GET', '/api/cash/current', { body: null });
    const { user, unmount } = await openCounter(cashierAccount());
    expect(await cart().findByText('Caja cerrada')).toHaveAttribute(
      'title',
      'Abre la caja de esta sucursal para poder cobrar.',
    );
    await user.click(charge());
    const register = screen.getByRole('dialog', { name: 'Caja cerrada' });
    await user.click(within(register).getByRole('button', { name: 'Ahora no' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(cart().getByText('Café de Grano')).toBeInTheDocument();
    unmount();

    const relaxed = await openCounter(cashierAccount({ require_open_cash_session: false }));
    await vi.waitFor(() => expect(sent('GET', '/api/cash/current').length).toBeGreaterThan(1));
    await new Promise((resolve) => setTimeout(resolve, 100));
    await relaxed.user.click(charge());
    expect(screen.getByRole('dialog', { name: 'Cobrar' })).toBeInTheDocument();
    expect(cart().queryByText('Caja cerrada')).not.toBeInTheDocument();
    expect(sent('POST', '/api/sales')).toHaveLength(0);
  });

  it('a server failure keeps everything typed and retries with the same key; a rejection keeps the cart', async () => {
    ctx.server.route('GET', '/api/cash/current', { body: { id: 5 } });
    let attempts = 0;
    ctx.server.route('POST', '/api/sales', () => {
      attempts += 1;
      if (attempts === 1) return { status: 503, body: { detail: 'El servicio está ocupado. Intenta de nuevo.' } };
      return {
        status: 201,
        body: { ...pendingSale, payment_method: 'transfer', payments: [{ method: 'transfer', amount: 11_980 }] },
      };
    });
    ctx.server.route('POST', '/api/sales/300/reject-payment', { body: { ...pendingSale, status: 'payment_rejected' } });
    const { user } = await openCounter(cashierAccount());

    await user.click(charge());
    const dialog = await screen.findByRole('dialog', { name: 'Cobrar' });
    await user.selectOptions(within(dialog).getByRole('combobox', { name: 'Método 1' }), 'transfer');
    await user.click(within(dialog).getByRole('button', { name: 'Confirmar cobro' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('El servicio está ocupado. Intenta de nuevo.');
    expect(within(dialog).getByRole('combobox', { name: 'Método 1' })).toHaveValue('transfer');
    expect(within(dialog).getByRole('textbox', { name: 'Monto 1' })).toHaveValue('11.980');

    await user.click(within(dialog).getByRole('button', { name: 'Confirmar cobro' }));
    const waiting = await screen.findByRole('dialog', { name: 'Esperando confirmación del pago' });
    const [first, second] = sent('POST', '/api/sales').map(json);
    expect(second.idempotency_key).toBe(first.idempotency_key);
    expect(second).toEqual(first);

    await user.click(within(waiting).getByRole('button', { name: 'Pago rechazado' }));
    await vi.waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(sent('POST', '/api/sales/300/reject-payment')).toHaveLength(1);
    expect(cart().getByText('Aceite Maravilla 1 L')).toBeInTheDocument();
    expect(charge()).toHaveTextContent('Cobrar $11.980');
  });

  it('pending delivery: the shipping address is asked before charging and its cost stays out of the charge', async () => {
    ctx.server.route('GET', '/api/cash/current', { body: { id: 5 } });
    ctx.server.route('POST', '/api/sales', { status: 201, body: pendingSale });
    const account = cashierAccount({ default_shipping_cost: 3500 });
    account.branches = [
      ...account.branches,
      { id: 14, name: 'Local Centro', sells_at_counter: true, is_pickup_location: true },
    ];
    const { user } = await openCounter(account);
    const cafeLine = cart().getByText('Café de Grano').closest('li') as HTMLElement;
    await user.click(within(cafeLine).getByRole('checkbox', { name: 'Queda pendiente de entrega' }));
    await user.type(within(cafeLine).getByRole('textbox', { name: 'Notas de entrega (opcional)' }), ' regalo ');

    // The only other branch that takes pickups is chosen by itself.
    expect(await cart().findByRole('combobox', { name: 'Sucursal de retiro' })).toHaveValue('14');
    await user.click(cart().getByRole('button', { name: 'Envío a domicilio' }));
    await user.click(charge());
    expect(screen.getByRole('alert')).toHaveTextContent('Falta la dirección de envío.');
    expect(screen.queryByRole('dialog', { name: 'Cobrar' })).not.toBeInTheDocument();

    await user.type(cart().getByRole('textbox', { name: 'Dirección de envío' }), 'Av. Prat 123, Valparaíso');
    expect(cart().getByText('+ Envío aprox $3.500')).toBeInTheDocument();
    expect(cart().getByText('(por pagar al cliente al entregar — no incluido en este cobro)')).toBeInTheDocument();
    await user.click(charge());
    const dialog = screen.getByRole('dialog', { name: 'Cobrar' });
    expect(within(dialog).getByRole('textbox', { name: 'Monto 1' })).toHaveValue('11.980');
    await user.click(within(dialog).getByRole('button', { name: 'Confirmar cobro' }));
    await screen.findByRole('dialog', { name: 'Confirmando pago en efectivo' });
    const body = json(sent('POST', '/api/sales')[0]);
    expect(body).toMatchObject({
      delivery_method: 'shipping',
      pickup_branch_id: null,
      shipping_address: 'Av. Prat 123, Valparaíso',
      shipping_cost: 3500,
      payments: [{ method: 'card', amount: 11_980, note: null }],
      payment_method: 'card',
    });
    expect(body.items).toEqual([
      expect.objectContaining({ product_id: aceite.id, delivery_status: 'delivered', delivery_notes: null }),
      expect.objectContaining({ product_id: cafe.id, delivery_status: 'pending', delivery_notes: 'regalo' }),
    ]);
  });

  it('the owner may skip the receipt when the company allows it, with a reason', async () => {
    ctx.server.route('GET', '/api/cash/current', { body: { id: 5 } });
    ctx.server.route('POST', '/api/sales', { status: 201, body: pendingSale });
    const { user } = await openCounter(ownerAccount({ dte_enabled: true, allow_skip_dte: true }));
    const issue = cart().getByRole('checkbox', { name: 'Emitir boleta' });
    expect(issue).toBeChecked();
    await user.click(issue);
    await user.type(
      cart().getByRole('textbox', { name: 'Motivo (opcional): por qué no se emite boleta' }),
      ' venta interna ',
    );
    await user.click(charge());
    await user.click(screen.getByRole('button', { name: 'Confirmar cobro' }));
    await screen.findByRole('dialog', { name: 'Confirmando pago en efectivo' });
    expect(json(sent('POST', '/api/sales')[0])).toMatchObject({ skip_dte: true, skip_dte_reason: 'venta interna' });
  });

  it('a cashier is never offered to skip the receipt', async () => {
    ctx.server.route('GET', '/api/cash/current', { body: { id: 5 } });
    await openCounter(cashierAccount({ dte_enabled: true, allow_skip_dte: true }));
    expect(cart().queryByRole('checkbox', { name: 'Emitir boleta' })).not.toBeInTheDocument();
  });
});

describe('when the shop changed under the cart', () => {
  function itemsOf(body: Record<string, unknown>): Array<Record<string, unknown>> {
    return body.items as Array<Record<string, unknown>>;
  }

  it('a price changed since the catalogue was read: the cart takes it, says so, and charges the new total', async () => {
    ctx.server.route('GET', '/api/cash/current', { body: { id: 5 } });
    ctx.server.route('POST', '/api/sales', (request) => {
      const [, coffee] = itemsOf(json(request));
      if (coffee.unit_price === 9490) {
        const payments = [{ method: 'card', amount: 20_970 }];
        return { status: 201, body: { ...pendingSale, total: 20_970, payment_method: 'card', payments } };
      }
      return {
        status: 409,
        body: {
          detail: {
            message: 'Cambiaron precios desde que se cargó el catálogo.',
            error_code: 'prices_changed',
            lines: [{ index: 1, product_id: cafe.id, price: 9490, cart_price: coffee.unit_price }],
          },
        },
      };
    });
    const sellers = [
      { id: 3, full_name: 'Zoe Rivas', role: 'cashier' },
      { id: 7, full_name: 'Pedro Caja', role: 'cashier' },
    ];
    const { user } = await openCounter(cashierAccount(), { sellers });
    await user.selectOptions(await cart().findByRole('combobox', { name: 'Atiende' }), '3');
    const cafeLine = cart().getByText('Café de Grano').closest('li') as HTMLElement;
    await user.click(within(cafeLine).getByRole('button', { name: 'Agregar una unidad' }));
    await user.click(within(cafeLine).getByRole('button', { name: '% Agregar descuento' }));
    await user.type(within(cafeLine).getByRole('textbox', { name: 'Descuento de Café de Grano' }), '1000');
    expect(charge()).toHaveTextContent('Cobrar $19.970'); // 2.990 + 2 × 8.990 − 1.000
    const catalogues = sent('GET', '/api/products/pos-catalog').length;
    // The service now sells the coffee at its new price.
    ctx.server.route('GET', '/api/products/pos-catalog', {
      body: { products: [aceite, { ...cafe, price: 9490 }] },
    });

    await user.click(charge());
    const dialog = await payInCash(user, '20000');
    await user.click(within(dialog).getByRole('button', { name: 'Confirmar cobro' }));

    // The dialog stays for the new total, its payment typed again from scratch.
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Cambió el precio de Café de Grano: $8.990 → $9.490. El carrito ya tiene los precios nuevos: revisa el total con el cliente y vuelve a ingresar el pago.',
    );
    const again = screen.getByRole('dialog', { name: 'Cobrar' });
    expect(within(again).getByText('$20.970', { selector: '.checkout-charge__total' })).toBeInTheDocument();
    expect(within(again).getByRole('combobox', { name: 'Método 1' })).toHaveValue('card');
    expect(within(again).getByRole('textbox', { name: 'Monto 1' })).toHaveValue('20.970');
    // Everything else stays: lines, quantities, the discount, the seller.
    expect(cart().getByText('$9.490 c/u')).toBeInTheDocument();
    expect(within(cafeLine).getByRole('status', { name: 'Cantidad' })).toHaveTextContent('2');
    expect(within(cafeLine).getByRole('textbox', { name: 'Descuento de Café de Grano' })).toHaveValue('1.000');
    expect(cart().getByRole('combobox', { name: 'Atiende' })).toHaveValue('3');
    expect(charge()).toHaveTextContent('Cobrar $20.970');
    await vi.waitFor(() => expect(sent('GET', '/api/products/pos-catalog').length).toBeGreaterThan(catalogues));

    await user.click(within(again).getByRole('button', { name: 'Confirmar cobro' }));
    await screen.findByRole('dialog', { name: 'Esperando confirmación del pago' });
    const [refused, created] = sent('POST', '/api/sales').map(json);
    expect(itemsOf(refused).map((item) => item.unit_price)).toEqual([2990, 8990]);
    expect(itemsOf(created).map((item) => item.unit_price)).toEqual([2990, 9490]);
    expect(itemsOf(created)[1]).toMatchObject({ quantity: 2, discount_value: 1000, discount_type: 'amount' });
    expect(created).toMatchObject({ seller_id: 3, payments: [{ method: 'card', amount: 20_970, note: null }] });
    // Another body, so another key: the refused attempt is not replayed.
    expect(created.idempotency_key).not.toBe(refused.idempotency_key);
  });

  it('stock that ran out meanwhile: each line is asked about; declining keeps the cart, confirming sells it', async () => {
    ctx.server.route('GET', '/api/cash/current', { body: { id: 5 } });
    ctx.server.route('POST', '/api/sales', (request) => {
      const items = itemsOf(json(request));
      const short = [
        { index: 0, product_id: aceite.id, stock_branch_id: null, available: 0 },
        { index: 1, product_id: cafe.id, stock_branch_id: null, available: 1 },
      ].filter((line) => items[line.index].sell_without_stock !== true);
      if (short.length === 0) return { status: 201, body: pendingSale };
      return {
        status: 409,
        body: {
          detail: { message: 'Se vendió stock mientras cobrabas.', error_code: 'stock_changed', lines: short },
        },
      };
    });
    const { user } = await openCounter(cashierAccount());
    const cafeLine = cart().getByText('Café de Grano').closest('li') as HTMLElement;
    await user.click(within(cafeLine).getByRole('button', { name: 'Agregar una unidad' }));

    await user.click(charge());
    await user.click(await screen.findByRole('button', { name: 'Confirmar cobro' }));
    let question = await screen.findByRole('dialog', { name: 'El sistema no registra unidades' });
    expect(screen.queryByRole('dialog', { name: 'Cobrar' })).not.toBeInTheDocument();
    expect(question).toHaveTextContent('De Aceite Maravilla 1 L no queda ninguna según Quelmora.');
    expect(screen.getByRole('alert')).toHaveTextContent('Se vendió stock mientras cobrabas.');
    // No: the cart stays as it was, and nothing more is asked.
    await user.click(within(question).getByRole('button', { name: 'No, cancelar' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(cart().queryByText('Sin stock en sistema')).not.toBeInTheDocument();
    expect(within(cafeLine).getByRole('status', { name: 'Cantidad' })).toHaveTextContent('2');

    await user.click(charge());
    await user.click(await screen.findByRole('button', { name: 'Confirmar cobro' }));
    question = await screen.findByRole('dialog', { name: 'El sistema no registra unidades' });
    await user.click(within(question).getByRole('button', { name: 'Sí, la tengo — vender' }));
    question = screen.getByRole('dialog', { name: 'Estás pasando el stock registrado' });
    expect(question).toHaveTextContent('De Café de Grano hay 1 y estás vendiendo 2.');
    await user.click(within(question).getByRole('button', { name: 'Sí, la tengo — vender' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(cart().getAllByText('Sin stock en sistema')).toHaveLength(2);
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(within(cafeLine).getByRole('status', { name: 'Cantidad' })).toHaveTextContent('2');

    await user.click(charge());
    await user.click(await screen.findByRole('button', { name: 'Confirmar cobro' }));
    await screen.findByRole('dialog', { name: 'Confirmando pago en efectivo' });
    const bodies = sent('POST', '/api/sales').map(json);
    expect(bodies).toHaveLength(3);
    expect(itemsOf(bodies[2]).map((item) => [item.quantity, item.sell_without_stock])).toEqual([
      [1, true],
      [2, true],
    ]);
    // Declining changed nothing, so the same attempt went again; the marked lines are a new one.
    expect(bodies[1].idempotency_key).toBe(bodies[0].idempotency_key);
    expect(bodies[2].idempotency_key).not.toBe(bodies[0].idempotency_key);
  });

  it('a waiting sale confirmed with the register closed: the register is opened and the sale confirmed', async () => {
    let open = true;
    ctx.server.route('GET', '/api/cash/current', () => ({ body: open ? { id: 5 } : null }));
    ctx.server.route('POST', '/api/sales', { status: 201, body: pendingSale });
    ctx.server.route('POST', '/api/sales/300/confirm-payment', () => {
      if (open) return { body: paidSale };
      return {
        status: 409,
        body: {
          detail: { message: 'La caja de esta sucursal está cerrada.', error_code: 'cash_session_closed' },
        },
      };
    });
    ctx.server.route('POST', '/api/cash/sessions', () => {
      open = true;
      return { status: 201, body: { id: 6 } };
    });
    const { user } = await openCounter(cashierAccount());
    await user.click(charge());
    await payInCash(user, '11980');
    await user.click(screen.getByRole('button', { name: 'Confirmar cobro' }));
    const confirm = async () => {
      const waiting = await screen.findByRole('dialog', { name: 'Confirmando pago en efectivo' });
      await user.click(within(waiting).getByRole('button', { name: 'Efectivo recibido $11.980' }));
    };
    // Somebody closed the register while the customer was paying.
    open = false;

    await confirm();
    let register = await screen.findByRole('dialog', { name: 'Caja cerrada' });
    expect(screen.queryByRole('dialog', { name: 'Confirmando pago en efectivo' })).not.toBeInTheDocument();
    // "Ahora no": the sale is still waiting, and says why it was not confirmed.
    await user.click(within(register).getByRole('button', { name: 'Ahora no' }));
    const waiting = await screen.findByRole('dialog', { name: 'Confirmando pago en efectivo' });
    expect(within(waiting).getByRole('alert')).toHaveTextContent('La caja de esta sucursal está cerrada.');
    expect(within(waiting).getByText('Venta #12')).toBeInTheDocument();

    await confirm();
    register = await screen.findByRole('dialog', { name: 'Caja cerrada' });
    await user.type(within(register).getByRole('textbox', { name: 'Efectivo inicial (CLP)' }), '15000');
    await user.click(within(register).getByRole('button', { name: 'Abrir caja' }));
    const back = await screen.findByRole('dialog', { name: 'Confirmando pago en efectivo' });
    expect(within(back).queryByRole('alert')).not.toBeInTheDocument();
    expect(cart().getByText('Café de Grano')).toBeInTheDocument();

    await confirm();
    expect(await screen.findByRole('dialog', { name: 'Venta cobrada' })).toBeInTheDocument();
    expect(sent('POST', '/api/sales/300/confirm-payment')).toHaveLength(3);
    expect(sent('POST', '/api/sales')).toHaveLength(1);
    expect(json(sent('POST', '/api/cash/sessions')[0])).toMatchObject({
      branch_id: COUNTER_BRANCH,
      opening_amount: 15_000,
    });
  });
});
