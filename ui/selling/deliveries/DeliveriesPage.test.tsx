import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { RecordedRequest } from '../../core/api/test-support';
import { cashierAccount, ownerAccount, renderSignedIn, withSalesService } from '../test-render';
import type { PendingLine } from './api';
import { DeliveriesPage } from './DeliveriesPage';

vi.setConfig({ testTimeout: 20_000 });
const context = withSalesService();
const FIND = { timeout: 5000 };

const bodyOf = (request: RecordedRequest) => JSON.parse(request.body.toString() || 'null');
const posts = () => context.server.requests.filter((r) => r.method === 'POST' && r.path.startsWith('/api/sales/'));

function line(patch: Partial<PendingLine>): PendingLine {
  return {
    item_id: 1,
    sale_id: 5,
    sale_number: 77,
    sale_created_at: '2026-12-15T15:00:00Z',
    product_name: 'Taza',
    quantity: 1,
    line_total: 5000,
    delivery_method: 'pickup',
    pickup_branch_id: 10,
    pickup_branch_name: 'Casa Matriz',
    stock_branch_id: 10,
    stock_branch_name: 'Casa Matriz',
    fulfillment_step: 'to_prepare',
    customer_name: 'María José',
    ...patch,
  };
}

async function showDeliveries(account = cashierAccount()) {
  const view = await renderSignedIn(context.server, account, <DeliveriesPage />, '/pendientes');
  return { ...view, user: userEvent.setup() };
}

describe('the pending deliveries', () => {
  it('an owner asks for the selected branch; the filters travel only when set', async () => {
    context.server.route('GET', '/api/sales/pending-deliveries', { body: [] });
    const { user } = await showDeliveries(ownerAccount());
    expect(await screen.findByText('Sin entregas pendientes.', {}, FIND)).toBeInTheDocument();
    const last = () =>
      Object.fromEntries(
        context.server.requests.filter((r) => r.path === '/api/sales/pending-deliveries').at(-1)?.query ?? [],
      );
    expect(last()).toEqual({ pickup_branch_id: '10' });
    await user.selectOptions(screen.getByRole('combobox', { name: 'Modalidad' }), 'Solo envíos');
    await user.selectOptions(screen.getByRole('combobox', { name: 'Canal' }), 'Solo online');
    await waitFor(() =>
      expect(last()).toEqual({ pickup_branch_id: '10', delivery_method: 'shipping', channel: 'online' }),
    );
  });

  it("each step's button sends the next step and the list reloads", async () => {
    let step = 'to_prepare';
    context.server.route('GET', '/api/sales/pending-deliveries', () => ({ body: [line({ fulfillment_step: step })] }));
    context.server.route('POST', '/api/sales/5/items/1/fulfillment', (request) => {
      step = bodyOf(request).step;
      return { body: {} };
    });
    context.server.route('POST', '/api/sales/5/items/1/deliver', { body: {} });
    const { user } = await showDeliveries();
    await user.click(await screen.findByRole('button', { name: 'Ya está preparado' }, FIND));
    expect(
      await screen.findByText('Listo. El producto quedó guardado y esperando a la clienta.', {}, FIND),
    ).toBeVisible();
    const ready = await screen.findByRole('button', { name: 'Ya se lo entregué' }, FIND);
    expect(screen.getByRole('heading', { name: /Listos para retirar/ })).toBeInTheDocument();
    await user.click(ready);
    expect(await screen.findByText('Taza entregado.', {}, FIND)).toBeInTheDocument();
    expect(posts().map((r) => [r.path, bodyOf(r)])).toEqual([
      ['/api/sales/5/items/1/fulfillment', { step: 'ready' }],
      ['/api/sales/5/items/1/deliver', {}],
    ]);
  });

  it('a seller of another branch sees who has the line instead of a button', async () => {
    context.server.route('GET', '/api/sales/pending-deliveries', {
      body: [
        line({
          fulfillment_step: 'in_transit',
          stock_branch_id: 10,
          pickup_branch_id: 12,
          pickup_branch_name: 'Mall',
        }),
      ],
    });
    await showDeliveries();
    expect(await screen.findByText('Va en camino a Mall.', {}, FIND)).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Recibí y guardé' })).not.toBeInTheDocument();
    expect(screen.getByText('Viene desde Casa Matriz · ya salió de ahí')).toBeInTheDocument();
  });

  it('an order ships its lines one after the other and reports how far it got', async () => {
    const order = [1, 2, 3].map((item) =>
      line({
        item_id: item,
        product_name: `Polera ${item}`,
        delivery_method: 'shipping',
        shipping_address: 'Av. Italia 1234',
        fulfillment_step: 'packed',
      }),
    );
    context.server.route('GET', '/api/sales/pending-deliveries', { body: order });
    context.server.route('POST', '/api/sales/5/items/1/fulfillment', { body: {} });
    context.server.route('POST', '/api/sales/5/items/2/fulfillment', {
      status: 502,
      body: { detail: 'El courier no responde.' },
    });
    context.server.route('POST', '/api/sales/5/items/3/fulfillment', { body: {} });
    const { user } = await showDeliveries();
    const card = await screen.findByRole('article', { name: 'Pedido #77' }, FIND);
    expect(card).toHaveTextContent('3 de 3 productos preparados');
    await user.click(within(card).getByRole('button', { name: 'Ya lo despaché' }));
    const form = await screen.findByRole('dialog', { name: 'Anotar el despacho' }, FIND);
    await user.type(within(form).getByLabelText('Courier'), '  Starken ');
    expect(within(form).getByLabelText('Número de seguimiento')).toHaveAttribute(
      'placeholder',
      'Opcional · el mismo para todas',
    );
    await user.click(within(form).getByRole('button', { name: 'Anotar el despacho' }));
    expect(
      await screen.findByText(
        'El courier no responde. Alcanzaron a quedar 1 de 3; las demás siguen pendientes.',
        {},
        FIND,
      ),
    ).toBeInTheDocument();
    expect(posts().map((r) => [r.path, bodyOf(r)])).toEqual([
      ['/api/sales/5/items/1/fulfillment', { step: 'shipped', shipping_carrier: 'Starken', tracking_code: null }],
      ['/api/sales/5/items/2/fulfillment', { step: 'shipped', shipping_carrier: 'Starken', tracking_code: null }],
    ]);
  });

  it('a ready line is sent back one step and the customer is told by e-mail', async () => {
    context.server.route('GET', '/api/sales/pending-deliveries', {
      body: [line({ fulfillment_step: 'ready', customer_email: 'maria@correo.cl' })],
    });
    context.server.route('POST', '/api/sales/5/items/1/fulfillment/revert', { body: {} });
    context.server.route('POST', '/api/sales/5/items/1/notify-pickup-ready', { body: { sent_to: 'maria@correo.cl' } });
    const { user } = await showDeliveries();
    await user.click(await screen.findByRole('button', { name: 'Avisar por correo' }, FIND));
    expect(await screen.findByText('Correo enviado a maria@correo.cl.', {}, FIND)).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Volver a Por preparar' }));
    expect(await screen.findByText('Listo, volvió a por preparar.', {}, FIND)).toBeInTheDocument();
  });
});
