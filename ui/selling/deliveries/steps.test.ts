import { describe, expect, it } from 'vitest';
import type { PendingLine } from './api';
import {
  actingBranch,
  groupIntoSections,
  isPrepared,
  mayAct,
  nextAction,
  orderResultText,
  pathOf,
  pickupMessage,
  sharedDestinations,
  trackerSteps,
  waitingText,
  whatsappAddress,
} from './steps';

let nextItem = 1;
function line(patch: Partial<PendingLine>): PendingLine {
  return {
    item_id: nextItem++,
    sale_id: 1,
    sale_number: 1,
    sale_created_at: '2026-12-15T15:00:00Z',
    product_name: 'Taza',
    quantity: 1,
    line_total: 5000,
    ...patch,
  };
}

describe('the step of a line', () => {
  it.each([
    ['to_transfer', 'pickup', 'transfer', 'in_transit', 'Entregué para traslado', 'Anotando…'],
    ['in_transit', 'pickup', 'transfer', 'ready', 'Recibí y guardé', 'Guardando…'],
    ['to_prepare', 'shipping', 'shipping', 'packed', 'Ya está preparado', 'Anotando…'],
    ['to_prepare', 'pickup', 'pickup', 'ready', 'Ya está preparado', 'Anotando…'],
    ['to_prepare', null, 'pickup', 'ready', 'Ya está preparado', 'Anotando…'],
    ['packed', 'shipping', 'shipping', 'shipped', 'Ya lo despaché', 'Anotando…'],
    ['ready', 'pickup', 'pickup', 'deliver', 'Ya se lo entregué', 'Anotando…'],
  ] as const)('%s (%s) follows the %s path and sends %s', (step, method, path, sent, button, sending) => {
    const candidate = line({ fulfillment_step: step, delivery_method: method });
    expect(pathOf(candidate)).toBe(path);
    expect(nextAction(candidate)).toEqual({ step: sent, button, sending });
  });

  it('the trackers of the three paths', () => {
    expect(trackerSteps({ delivery_method: 'pickup', fulfillment_step: 'in_transit' })).toEqual([
      'to_transfer',
      'in_transit',
      'ready',
      'delivered',
    ]);
    expect(trackerSteps({ delivery_method: 'shipping', fulfillment_step: 'packed' })).toEqual([
      'to_prepare',
      'packed',
      'shipped',
    ]);
  });
});

const AT_STOCK = { stock_branch_id: 2, stock_branch_name: 'Bodega', sale_branch_id: 1, sale_branch_name: 'Centro' };
const PICKUP_3 = { delivery_method: 'pickup' as const, pickup_branch_id: 3, pickup_branch_name: 'Plaza' };

describe('who acts on a line', () => {
  it.each([
    ['to_transfer: the stock branch', line({ ...AT_STOCK, ...PICKUP_3, fulfillment_step: 'to_transfer' }), 2],
    [
      'to_transfer without stock branch: the sale branch',
      line({ sale_branch_id: 1, fulfillment_step: 'to_transfer' }),
      1,
    ],
    ['in_transit: the pickup branch', line({ ...AT_STOCK, ...PICKUP_3, fulfillment_step: 'in_transit' }), 3],
    ['ready: the pickup branch', line({ ...AT_STOCK, ...PICKUP_3, fulfillment_step: 'ready' }), 3],
    ['a pickup to prepare: the pickup branch', line({ ...AT_STOCK, ...PICKUP_3, fulfillment_step: 'to_prepare' }), 3],
    [
      'a shipment to prepare: the stock branch',
      line({ ...AT_STOCK, delivery_method: 'shipping', fulfillment_step: 'to_prepare' }),
      2,
    ],
  ])('%s', (_name, candidate, branch) => {
    expect(actingBranch(candidate).id).toBe(branch);
  });

  it('a seller of branch 2 waits on a line in transit to branch 3', () => {
    const inTransit = line({ ...AT_STOCK, ...PICKUP_3, fulfillment_step: 'in_transit' });
    expect(mayAct(inTransit, { role: 'cashier', default_branch_id: 2 })).toBe(false);
    expect(waitingText(inTransit)).toBe('Va en camino a Plaza.');
    expect(mayAct(inTransit, { role: 'cashier', default_branch_id: 3 })).toBe(true);
    expect(mayAct(inTransit, { role: 'owner', default_branch_id: 2 })).toBe(true);
  });

  it.each([
    ['to_transfer', 'Bodega tiene que despacharlo.'],
    ['ready', 'Plaza se lo entrega a la clienta.'],
    ['to_prepare', 'Plaza lo está preparando.'],
  ])('waiting at %s reads "%s"', (step, text) => {
    expect(waitingText(line({ ...AT_STOCK, ...PICKUP_3, fulfillment_step: step }))).toBe(text);
  });

  it('an unnamed branch is "el otro local"', () => {
    expect(waitingText(line({ delivery_method: 'pickup', pickup_branch_id: 3, fulfillment_step: 'ready' }))).toBe(
      'el otro local se lo entrega a la clienta.',
    );
  });
});

describe('orders and sections', () => {
  it('an order with one line to transfer and one ready is listed under "Por trasladar"', () => {
    const lines = [
      line({ sale_id: 5, fulfillment_step: 'ready' }),
      line({ sale_id: 6, fulfillment_step: 'to_prepare' }),
      line({ sale_id: 5, fulfillment_step: 'to_transfer' }),
      line({ sale_id: 7, fulfillment_step: 'something_else' }),
    ];
    const sections = groupIntoSections(lines);
    const where = Object.fromEntries(sections.map((s) => [s.step, s.groups.map((g) => g.saleId)]));
    expect(where).toEqual({ to_transfer: [5], in_transit: [], to_prepare: [6], packed: [], ready: [7] });
    expect(sections[0].groups[0].lines).toHaveLength(2);
  });

  it('two sales shipping to one address written differently share the destination', () => {
    const shared = sharedDestinations([
      line({ sale_id: 1, delivery_method: 'shipping', shipping_address: 'Av. Italia  1234' }),
      line({ sale_id: 2, delivery_method: 'shipping', shipping_address: ' av. italia 1234 ' }),
      line({ sale_id: 3, delivery_method: 'shipping', shipping_address: 'Otra 1' }),
      line({ sale_id: 3, delivery_method: 'shipping', shipping_address: 'Otra 1' }),
    ]);
    expect([...shared]).toEqual(['envio:av. italia 1234']);
  });

  it.each([
    ['packed', 'shipping', true],
    ['ready', 'pickup', true],
    ['to_prepare', 'shipping', false],
    ['to_transfer', 'pickup', false],
  ] as const)('a line at %s (%s) counts as prepared: %s', (step, method, prepared) => {
    expect(isPrepared(line({ fulfillment_step: step, delivery_method: method }))).toBe(prepared);
  });

  it.each([
    [
      3,
      1,
      'El courier no responde.',
      'El courier no responde. Alcanzaron a quedar 1 de 3; las demás siguen pendientes.',
    ],
    [3, 0, 'El courier no responde.', 'El courier no responde.'],
    [3, 3, null, 'Anotado: el pedido salió completo, con sus 3 productos.'],
    [1, 1, null, 'Listo.'],
  ])('an order of %i with %i done', (total, done, failure, text) => {
    expect(orderResultText(total, done, failure, 'Listo.')).toBe(text);
  });
});

describe('telling the customer', () => {
  it.each([
    [
      { customer_name: 'María José Pérez', pickup_branch_name: 'Plaza' },
      'Hola María, tu Taza ya está listo para retirar en Plaza. Te esperamos cuando puedas pasar.',
    ],
    [{ customer_name: null }, 'Hola, tu Taza ya está listo para retirar. Te esperamos cuando puedas pasar.'],
  ])('%o', (patch, text) => {
    expect(pickupMessage(line(patch))).toBe(text);
  });

  it('the WhatsApp address keeps the digits only', () => {
    expect(whatsappAddress('+56 9 8765-4321', 'Hola, ya')).toBe('https://wa.me/56987654321?text=Hola%2C%20ya');
  });
});
