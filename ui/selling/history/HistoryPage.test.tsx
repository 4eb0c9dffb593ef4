import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { RecordedRequest } from '../../core/api/test-support';
import { addDays, todayInSantiago } from '../../core/dates';
import { cashierAccount, ownerAccount, renderSignedIn, withSalesService } from '../test-render';
import type { SaleDetail, SaleSummary } from './api';
import { HistoryPage } from './HistoryPage';

vi.setConfig({ testTimeout: 20_000 });
const context = withSalesService();
const FIND = { timeout: 5000 };

const HOUR = 3_600_000;
const now = Date.now();

function summary(patch: Partial<SaleSummary>): SaleSummary {
  return {
    id: 9,
    sale_number: 41,
    created_at: new Date(now - HOUR).toISOString(),
    status: 'paid',
    total: 8000,
    branch_id: 10,
    branch_name: 'Casa Matriz',
    seller_name: 'Pedro Caja',
    payments: [{ method: 'card', amount: 8000 }],
    ...patch,
  };
}

function detail(patch: Partial<SaleDetail> = {}): SaleDetail {
  return {
    ...summary({}),
    items: [
      {
        id: 101,
        product_name: 'Taza',
        quantity: 3,
        unit_price: 10_990,
        line_total: 32_970,
        effective_line_total: 29_990,
      },
    ],
    ...patch,
  } as SaleDetail;
}

const bodyOf = (request: RecordedRequest) => JSON.parse(request.body.toString() || 'null');
const requestsTo = (method: string, path: string) =>
  context.server.requests.filter((r) => r.method === method && r.path === path);

function serveSale(sale: SaleDetail) {
  context.server.route('GET', `/api/sales/${sale.id}`, { body: sale });
  context.server.route('GET', `/api/sales/${sale.id}/exchange-info`, { body: {} });
}

async function showHistory(account = cashierAccount(), path = '/ventas') {
  const view = await renderSignedIn(context.server, account, <HistoryPage />, path);
  return { ...view, user: userEvent.setup() };
}

describe('finding sales', () => {
  it('asks for the chosen period and searches the answered sales locally', async () => {
    const today = todayInSantiago();
    context.server.route('GET', '/api/sales', {
      body: [
        summary({ id: 1, sale_number: 12, customer_name: 'María Pérez' }),
        summary({ id: 2, sale_number: 120 }),
        summary({ id: 3, sale_number: 7, status: 'cancelled', credit_note_folio: 15 }),
      ],
    });
    const { user } = await showHistory();
    expect(await screen.findByRole('button', { name: '#120' }, FIND)).toBeInTheDocument();
    const first = requestsTo('GET', '/api/sales')[0].query;
    expect(Object.fromEntries(first)).toEqual({ from: today, to: today });
    expect(screen.getByText('Ventas · Hoy')).toBeInTheDocument();
    expect(screen.getByTestId('paid-count')).toHaveTextContent('2');
    expect(screen.getByTestId('paid-total')).toHaveTextContent('$16.000');
    expect(screen.getByText('Cancelada')).toBeInTheDocument();
    expect(screen.getByText(/NC #15/)).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: '7 días' }));
    await waitFor(() =>
      expect(Object.fromEntries(requestsTo('GET', '/api/sales').at(-1)?.query ?? [])).toEqual({
        from: addDays(today, -6),
        to: today,
      }),
    );

    const search = screen.getByRole('searchbox', { name: 'Buscar por N° venta, folio, cliente o vendedor…' });
    await user.type(search, 'maria');
    expect(screen.getByRole('button', { name: '#12' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: '#120' })).not.toBeInTheDocument();
    expect(screen.getByText('Ventas filtradas')).toBeInTheDocument();
    await user.clear(search);
    await user.type(search, 'zz');
    expect(
      screen.getByText('Ninguna venta coincide con "zz". Prueba con el N° de la boleta o el RUT del cliente.'),
    ).toBeInTheDocument();
  });

  it("filters an owner's list by branch", async () => {
    context.server.route('GET', '/api/sales', { body: [] });
    const { user } = await showHistory(ownerAccount());
    const branch = await screen.findByRole('combobox', { name: 'Filtrar por local' }, FIND);
    await user.selectOptions(branch, 'Mall');
    await waitFor(() => expect(requestsTo('GET', '/api/sales').at(-1)?.query.get('branch_id')).toBe('12'));
    expect(await screen.findByText(/Sin ventas en este período/, {}, FIND)).toBeInTheDocument();
  });

  it('a failed load says so and retries on demand', async () => {
    context.server.route('GET', '/api/sales', { status: 500, body: {} });
    const { user } = await showHistory();
    expect(await screen.findByRole('alert', {}, FIND)).toBeInTheDocument();
    context.server.route('GET', '/api/sales', { body: [summary({})] });
    await user.click(screen.getByRole('button', { name: 'Reintentar' }));
    expect(await screen.findByRole('button', { name: '#41' }, FIND)).toBeInTheDocument();
  });

  it('opens the sale named in the address and then clears the address', async () => {
    context.server.route('GET', '/api/sales', { body: [] });
    serveSale(detail());
    const view = await showHistory(cashierAccount(), '/ventas?sale_id=9');
    expect(await screen.findByRole('heading', { name: 'Venta #41' }, FIND)).toBeInTheDocument();
    await waitFor(() => expect(view.location()).toBe('/ventas'));
  });
});

describe('voiding a whole sale', () => {
  it("a cashier's void asks for the owner's PIN and repeats the same void with it", async () => {
    context.server.route('GET', '/api/sales', { body: [summary({})] });
    serveSale(detail());
    let attempt = 0;
    context.server.route('POST', '/api/sales/9/cancel', (request) => {
      attempt += 1;
      if (attempt === 1) {
        return {
          status: 403,
          body: { detail: { message: 'Requiere autorización.', reason: 'owner_authorization_required' } },
        };
      }
      expect(bodyOf(request).authorization_pin).toBe('2468');
      return {
        body: {
          sale: detail({ status: 'cancelled', credit_note_folio: 31 }),
          refund_movement_id: null,
          refund_session_id: null,
          refund_amount: null,
        },
      };
    });
    const { user } = await showHistory();
    await user.click(await screen.findByRole('button', { name: '#41' }, FIND));
    await user.click(await screen.findByRole('button', { name: 'Cancelar venta completa' }, FIND));
    const confirm = await screen.findByRole('dialog', { name: 'Cancelar venta completa' }, FIND);
    expect(confirm).toHaveTextContent('Vas a cancelar toda la venta #41 por $8.000.');
    await user.click(within(confirm).getByRole('button', { name: 'Sí, cancelar toda la venta' }));

    const authorize = await screen.findByRole('dialog', { name: 'Autorización para cancelar' }, FIND);
    await user.type(within(authorize).getByLabelText('PIN del dueño', { selector: 'input' }), '2468{Enter}');

    expect(await screen.findByText('Venta #41 cancelada. Stock devuelto.', {}, FIND)).toBeInTheDocument();
    expect(screen.getByTestId('sale-status')).toHaveTextContent('Cancelada');
    expect(screen.getByTestId('credit-note')).toHaveTextContent('Folio 31');
    const [refused, authorised] = requestsTo('POST', '/api/sales/9/cancel').map(bodyOf);
    expect(refused).toEqual({ refund: false, idempotency_key: expect.any(String) });
    expect(authorised).toEqual({ refund: false, idempotency_key: refused.idempotency_key, authorization_pin: '2468' });
    expect(requestsTo('POST', '/api/sales/9/cancel').every((r) => r.url === '/api/sales/9/cancel')).toBe(true);
  });

  it('cash of an earlier shift asks about the refund; a retried answer keeps its key, another answer gets a new one', async () => {
    const yesterday = detail({
      created_at: new Date(now - 30 * HOUR).toISOString(),
      payments: [{ method: 'cash', amount: 5000 }],
      total: 5000,
    });
    context.server.route('GET', '/api/sales', { body: [yesterday] });
    serveSale(yesterday);
    context.server.route('GET', '/api/cash/current', {
      body: { id: 55, opened_at: new Date(now - 2 * HOUR).toISOString() },
    });
    context.server.route('POST', '/api/sales/9/cancel', { status: 503, body: { detail: 'Servicio ocupado.' } });
    const { user } = await showHistory();
    await user.click(await screen.findByRole('button', { name: '#41' }, FIND));

    const refundQuestion = async () => {
      await user.click(await screen.findByRole('button', { name: 'Cancelar venta completa' }, FIND));
      const dialog = await screen.findByRole('dialog', { name: 'Cancelar venta completa #41' }, FIND);
      expect(dialog).toHaveTextContent('se pagó $5.000 en efectivo');
      return dialog;
    };
    await user.click(within(await refundQuestion()).getByRole('button', { name: /Sí, devolví el dinero/ }));
    expect(await screen.findByText('Servicio ocupado.', {}, FIND)).toBeInTheDocument();
    await user.click(within(await refundQuestion()).getByRole('button', { name: /Sí, devolví el dinero/ }));
    await waitFor(() => expect(requestsTo('POST', '/api/sales/9/cancel')).toHaveLength(2));
    await user.click(within(await refundQuestion()).getByRole('button', { name: /No, sin devolución/ }));
    await waitFor(() => expect(requestsTo('POST', '/api/sales/9/cancel')).toHaveLength(3));

    const [first, retry, other] = requestsTo('POST', '/api/sales/9/cancel').map(bodyOf);
    expect(first.refund).toBe(true);
    expect(retry).toEqual(first);
    expect(other.refund).toBe(false);
    expect(other.idempotency_key).not.toBe(first.idempotency_key);
    expect(screen.getByTestId('sale-status')).toHaveTextContent('Pagada');
  });
});

describe('pending payments', () => {
  it.each([
    [
      'Confirmar pago (sí se cobró)',
      'Sí, el pago se cobró',
      'confirm-payment',
      'paid',
      'Venta #41 confirmada como pagada.',
    ],
    [
      'Cancelar venta (el pago no se cobró)',
      'Sí, cancelar (no se cobró)',
      'reject-payment',
      'payment_rejected',
      'Venta #41 cancelada — el pago no se cobró.',
    ],
  ])('"%s" asks first and then sends it', async (button, yes, path, status, toast) => {
    const pending = detail({ status: 'pending_payment' });
    context.server.route('GET', '/api/sales', { body: [pending] });
    serveSale(pending);
    context.server.route('POST', `/api/sales/9/${path}`, { body: { ...pending, status } });
    const { user } = await showHistory();
    await user.click(await screen.findByRole('button', { name: '#41' }, FIND));
    await user.click(await screen.findByRole('button', { name: button }, FIND));
    await user.click(within(await screen.findByRole('dialog', {}, FIND)).getByRole('button', { name: yes }));
    expect(await screen.findByText(toast, {}, FIND)).toBeInTheDocument();
    expect(requestsTo('POST', `/api/sales/9/${path}`).map(bodyOf)).toEqual([{}]);
  });

  it('the owner reopens a rejected sale after confirming', async () => {
    const rejected = detail({ status: 'payment_rejected' });
    context.server.route('GET', '/api/sales', { body: [rejected] });
    serveSale(rejected);
    context.server.route('POST', '/api/sales/9/reopen-payment', { body: { ...rejected, status: 'pending_payment' } });
    const { user } = await showHistory(ownerAccount());
    await user.click(await screen.findByRole('button', { name: '#41' }, FIND));
    await user.click(await screen.findByRole('button', { name: 'Reabrir venta (el cobro sí salió)' }, FIND));
    const dialog = await screen.findByRole('dialog', { name: '¿Reabrir la venta #41?' }, FIND);
    await user.click(within(dialog).getByRole('button', { name: 'Sí, reabrir la venta' }));
    expect(
      await screen.findByText('Venta #41 reabierta. Confirma el pago para emitir la boleta.', {}, FIND),
    ).toBeVisible();
    expect(screen.getByTestId('sale-status')).toHaveTextContent('Esperando pago');
    expect(await screen.findByRole('button', { name: 'Confirmar pago (sí se cobró)' }, FIND)).toBeInTheDocument();
  });

  it('a reopen is offered only to the owner', async () => {
    const rejected = detail({ status: 'payment_rejected' });
    context.server.route('GET', '/api/sales', { body: [rejected] });
    serveSale(rejected);
    const { user } = await showHistory();
    await user.click(await screen.findByRole('button', { name: '#41' }, FIND));
    await screen.findByRole('heading', { name: 'Venta #41' }, FIND);
    expect(screen.queryByRole('button', { name: 'Reabrir venta (el cobro sí salió)' })).not.toBeInTheDocument();
  });
});

describe('the credit note', () => {
  it('returns 1 of 3 discounted units for 9.997 and keeps the form when the service refuses', async () => {
    const emitted = detail({ dte_emision: { status: 'emitted', tipo_dte: 39, folio: 880 } });
    context.server.route('GET', '/api/sales', { body: [emitted] });
    serveSale(emitted);
    context.server.route('POST', '/api/sales/9/credit-note', {
      status: 409,
      body: { detail: 'No quedan folios de nota de crédito.' },
    });
    const { user } = await showHistory(ownerAccount());
    await user.click(await screen.findByRole('button', { name: '#41' }, FIND));
    await user.click(await screen.findByRole('button', { name: 'Devolución parcial o ajuste' }, FIND));
    const dialog = await screen.findByRole('dialog', { name: 'Devolución parcial o ajuste' }, FIND);
    const send = within(dialog).getByRole('button', { name: 'Emitir nota de crédito' });
    expect(send).toBeDisabled();
    await user.type(within(dialog).getByLabelText('Motivo'), 'Devolvió una taza');
    await user.click(within(dialog).getByRole('button', { name: 'Devolver una unidad más de Taza' }));
    expect(within(dialog).getByTestId('credit-total')).toHaveTextContent('$9.997');
    expect(dialog).toHaveTextContent('Con el descuento de la venta se pagaron $29.990 por esta línea');
    await user.click(send);
    expect(await within(dialog).findByRole('alert', {}, FIND)).toHaveTextContent(
      'No quedan folios de nota de crédito.',
    );
    expect(within(dialog).getByLabelText('Motivo')).toHaveValue('Devolvió una taza');
    expect(requestsTo('POST', '/api/sales/9/credit-note').map(bodyOf)).toEqual([
      { kind: 'partial_return', reason: 'Devolvió una taza', items: [{ sale_item_id: 101, return_quantity: 1 }] },
    ]);
  });
});

describe('the owner moves a sale to another seller', () => {
  it('lists the others, sends the choice with a trimmed reason and keeps it when refused', async () => {
    const paid = detail({ seller_id: 7, seller_name: 'Pedro Caja' });
    context.server.route('GET', '/api/sales', { body: [paid] });
    serveSale(paid);
    context.server.route('GET', '/api/sales/reassignable-sellers', {
      body: [
        { id: 7, full_name: 'Pedro Caja' },
        { id: 8, full_name: 'Rivu Tapia' },
        { id: 9, full_name: null },
      ],
    });
    let refuse = true;
    context.server.route('POST', '/api/sales/9/reassign-seller', () =>
      refuse ? { status: 409, body: { detail: 'Esa vendedora no está activa.' } } : { body: { ...paid, seller_id: 8 } },
    );
    const { user } = await showHistory(ownerAccount());
    await user.click(await screen.findByRole('button', { name: '#41' }, FIND));
    await user.click(await screen.findByRole('button', { name: 'Cambiar' }, FIND));
    const dialog = await screen.findByRole('dialog', { name: 'Cambiar vendedora' }, FIND);
    const choice = within(dialog).getByRole('combobox', { name: 'Pasa a' });
    await waitFor(() =>
      expect(
        within(choice)
          .getAllByRole('option')
          .map((o) => o.textContent),
      ).toEqual(['Elige a quién…', 'Rivu Tapia', 'Usuario 9']),
    );
    await user.selectOptions(choice, 'Rivu Tapia');
    await user.type(within(dialog).getByLabelText('Motivo (opcional)'), '  la atendió Rivu ');
    await user.click(within(dialog).getByRole('button', { name: 'Cambiar vendedora' }));
    expect(await screen.findByText('Esa vendedora no está activa.', {}, FIND)).toBeInTheDocument();
    expect(choice).toHaveValue('8');
    refuse = false;
    await user.click(within(dialog).getByRole('button', { name: 'Cambiar vendedora' }));
    expect(await screen.findByText('La venta #41 quedó a nombre de Rivu Tapia.', {}, FIND)).toBeInTheDocument();
    expect(requestsTo('POST', '/api/sales/9/reassign-seller').map(bodyOf)).toEqual([
      { seller_id: 8, reason: 'la atendió Rivu' },
      { seller_id: 8, reason: 'la atendió Rivu' },
    ]);
  });
});

describe('credit notes issued by hand', () => {
  it('a shop without its own folios lists what is owed and registers the folio', async () => {
    context.server.route('GET', '/api/sales', { body: [] });
    let owed = [
      {
        kind: 'cancellation',
        sale_id: 9,
        exchange_id: null,
        reason: 'Venta anulada',
        original_sale_number: 41,
        original_dte_type: 39,
        original_dte_folio: 880,
        original_dte_date: '2026-12-14',
        branch_name: 'Casa Matriz',
        items: [{ quantity: 2, product_name: 'Taza' }],
        nc_amount: 8000,
      },
    ];
    context.server.route('GET', '/api/sales/nc-pendientes', () => ({ body: owed }));
    context.server.route('POST', '/api/sales/nc-pendientes/resolver', () => {
      owed = [];
      return { body: {} };
    });
    const { user } = await showHistory(ownerAccount({ can_emit_nc: false }));
    const owedList = await screen.findByText('Pendientes de nota de crédito', {}, FIND);
    await user.click(owedList);
    expect(screen.getByText('Boleta N°880 · 14-12-2026 · Casa Matriz')).toBeInTheDocument();
    expect(screen.getByText('2 × Taza')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Marcar emitida' }));
    const dialog = await screen.findByRole('dialog', { name: 'Registrar nota de crédito emitida' }, FIND);
    const register = within(dialog).getByRole('button', { name: 'Registrar' });
    expect(register).toBeDisabled();
    await user.type(within(dialog).getByLabelText('Folio de la nota de crédito'), '54');
    await user.click(register);
    await waitFor(() => expect(screen.queryByText('Pendientes de nota de crédito')).not.toBeInTheDocument());
    expect(requestsTo('POST', '/api/sales/nc-pendientes/resolver').map(bodyOf)).toEqual([
      { exchange_id: null, sale_id: 9, folio: 54, emitted_date: todayInSantiago(), note: null },
    ]);
  });
});

describe("sending the sale's document", () => {
  it('e-mails it to the address typed, starting with the customer e-mail', async () => {
    const emitted = detail({
      dte_emision: { status: 'emitted', tipo_dte: 39, folio: 880 },
      customer_email: 'maria@correo.cl',
    });
    context.server.route('GET', '/api/sales', { body: [emitted] });
    serveSale(emitted);
    context.server.route('POST', '/api/sales/9/dte/email', (request) =>
      bodyOf(request).to === 'maria@correo.cl'
        ? { body: { ok: false, error: 'El buzón no existe.' } }
        : { body: { ok: true } },
    );
    const { user } = await showHistory();
    await user.click(await screen.findByRole('button', { name: '#41' }, FIND));
    await user.click(await screen.findByRole('button', { name: 'Enviar por correo' }, FIND));
    const field = screen.getByLabelText('Correo del cliente');
    expect(field).toHaveValue('maria@correo.cl');
    await user.type(field, '{Enter}');
    expect(await screen.findByText('El buzón no existe.', {}, FIND)).toBeInTheDocument();
    await user.clear(field);
    await user.type(field, 'maria.perez@correo.cl{Enter}');
    expect(await screen.findByText('Enviada a maria.perez@correo.cl', {}, FIND)).toBeInTheDocument();
  });
});
