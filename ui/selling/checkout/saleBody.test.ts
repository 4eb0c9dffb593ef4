import { describe, expect, it } from 'vitest';
import type { CheckoutHandoff } from '../cart/handoff';
import { newCatalogLine } from '../cart/lines';
import { product } from '../test-fixtures';
import type { CatalogLine, OpenLine } from '../types';
import { type SaleDraft, SaleKeyKeeper, saleBodyWithoutKey } from './saleBody';
import { EMPTY_DOCUMENT, ISSUE_RECEIPT } from './types';

const shirt = product({ id: 41, price: 12_990 });
const flour = product({ id: 42, sale_mode: 'bulk', sale_unit: 'kg', price: 1490 });

const unitLine: CatalogLine = {
  ...newCatalogLine(shirt, 2, null),
  discountValue: 10,
  discountType: 'percent',
  discountOpen: true,
};
const bulkLine: CatalogLine = {
  ...newCatalogLine(flour, 1.25, 3, true),
  pendingDelivery: true,
  deliveryNotes: '  dejar en conserjería  ',
  discountValue: -5,
};
const openLine: OpenLine = { kind: 'open', id: 'o-1', description: 'Ajuste de cadena', amount: 5000 };

function draft(patch: Partial<SaleDraft> = {}, handoff: Partial<CheckoutHandoff> = {}): SaleDraft {
  return {
    handoff: {
      lines: [unitLine, openLine],
      globalDiscount: { value: 0, type: 'amount' },
      pointsToRedeem: 0,
      total: 10_000,
      sellerId: null,
      branchId: 10,
      ...handoff,
    },
    payments: [{ id: 1, method: 'cash', amount: 10_000 }],
    document: EMPTY_DOCUMENT,
    invoicesEnabled: false,
    customerId: null,
    delivery: { method: 'pickup', pickupBranchId: null, address: '', cost: 4990 },
    receipt: ISSUE_RECEIPT,
    ...patch,
  };
}

describe('the body of a new sale', () => {
  it('a plain cash sale: items in cart order, empty fields as null, awaiting payment', () => {
    expect(saleBodyWithoutKey(draft())).toEqual({
      items: [
        {
          item_type: 'catalog',
          product_id: 41,
          quantity: 2,
          unit_price: 12_990,
          stock_branch_id: null,
          delivery_status: 'delivered',
          delivery_notes: null,
          discount_value: 10,
          discount_type: 'percent',
          sell_without_stock: false,
        },
        { item_type: 'open', description: 'Ajuste de cadena', amount: 5000 },
      ],
      payments: [{ method: 'cash', amount: 10_000, note: null }],
      payment_method: 'cash',
      discount_value: 0,
      discount_type: 'amount',
      points_redeem: 0,
      skip_dte: false,
      skip_dte_reason: null,
      branch_id: 10,
      seller_id: null,
      document_type: 'boleta',
      customer_rut: null,
      customer_name: null,
      customer_giro: null,
      customer_address: null,
      customer_comuna: null,
      customer_id: null,
      delivery_method: null,
      pickup_branch_id: null,
      shipping_address: null,
      shipping_cost: null,
      awaiting_payment: true,
    });
  });

  it('a pending line: its notes trimmed, its stock branch, no negative discount, the over-sell mark', () => {
    const body = saleBodyWithoutKey(draft({}, { lines: [bulkLine] }));
    expect(body.items).toEqual([
      {
        item_type: 'catalog',
        product_id: 42,
        quantity: 1.25,
        unit_price: 1490,
        stock_branch_id: 3,
        delivery_status: 'pending',
        delivery_notes: 'dejar en conserjería',
        discount_value: 0,
        discount_type: 'amount',
        sell_without_stock: true,
      },
    ]);
  });

  it.each([
    {
      name: 'pickup with pending lines',
      lines: [unitLine, bulkLine],
      delivery: { method: 'pickup' as const, pickupBranchId: 2, address: 'Av. Prat 1', cost: 4990 },
      expected: { delivery_method: 'pickup', pickup_branch_id: 2, shipping_address: null, shipping_cost: null },
    },
    {
      name: 'shipping with pending lines',
      lines: [bulkLine],
      delivery: { method: 'shipping' as const, pickupBranchId: 2, address: '  Av. Prat 1, Valparaíso ', cost: 3500 },
      expected: {
        delivery_method: 'shipping',
        pickup_branch_id: null,
        shipping_address: 'Av. Prat 1, Valparaíso',
        shipping_cost: 3500,
      },
    },
    {
      name: 'shipping chosen but nothing pending',
      lines: [unitLine],
      delivery: { method: 'shipping' as const, pickupBranchId: null, address: 'Av. Prat 1', cost: 3500 },
      expected: { delivery_method: null, pickup_branch_id: null, shipping_address: null, shipping_cost: null },
    },
  ])('delivery: $name', ({ lines, delivery, expected }) => {
    expect(saleBodyWithoutKey(draft({ delivery }, { lines }))).toMatchObject(expected);
  });

  it('the document data trimmed, the type only when invoices are enabled, the linked customer', () => {
    const document = {
      type: 'factura' as const,
      rut: ' 76.086.428-5 ',
      name: ' Comercial Sur SpA ',
      giro: ' Ferretería ',
      address: '   ',
      comuna: 'Ñuñoa',
    };
    const invoice = saleBodyWithoutKey(draft({ document, invoicesEnabled: true, customerId: 77 }));
    expect(invoice).toMatchObject({
      document_type: 'factura',
      customer_rut: '76.086.428-5',
      customer_name: 'Comercial Sur SpA',
      customer_giro: 'Ferretería',
      customer_address: null,
      customer_comuna: 'Ñuñoa',
      customer_id: 77,
    });
    expect(saleBodyWithoutKey(draft({ document, invoicesEnabled: false })).document_type).toBe('boleta');
  });

  it('discount, points, seller, the first payment method, and "card" with no line', () => {
    const body = saleBodyWithoutKey(
      draft(
        {
          payments: [
            { id: 1, method: 'transfer', amount: 4000 },
            { id: 2, method: 'cash', amount: 6000 },
          ],
        },
        { globalDiscount: { value: 15, type: 'percent' }, pointsToRedeem: 200, sellerId: 3 },
      ),
    );
    expect(body).toMatchObject({
      discount_value: 15,
      discount_type: 'percent',
      points_redeem: 200,
      seller_id: 3,
      payment_method: 'transfer',
    });
    expect(saleBodyWithoutKey(draft({ payments: [] })).payment_method).toBe('card');
  });

  it('each catalogue line carries the unit price the cart used: before discounts, per sale unit for bulk', () => {
    // The service compares it with its own price, so a price changed since the catalogue was read
    // never goes through unnoticed.
    const repriced: CatalogLine = { ...unitLine, product: { ...shirt, price: 13_490 } };
    const items = saleBodyWithoutKey(draft({}, { lines: [repriced, bulkLine, openLine] })).items;
    expect(items.map((item) => (item.item_type === 'catalog' ? item.unit_price : null))).toEqual([13_490, 1490, null]);
    expect(items[2]).not.toHaveProperty('unit_price');
  });

  it.each([
    { value: 2500.4, type: 'amount' as const, sent: 2500 },
    { value: 2499.5, type: 'amount' as const, sent: 2500 },
    { value: 12.5, type: 'percent' as const, sent: 12.5 },
    { value: -3, type: 'amount' as const, sent: 0 },
  ])('a $type discount of $value is sent as $sent, on the line and on the total', ({ value, type, sent }) => {
    const line: CatalogLine = { ...unitLine, discountValue: value, discountType: type };
    const body = saleBodyWithoutKey(draft({}, { lines: [line], globalDiscount: { value, type } }));
    expect(body.discount_value).toBe(sent);
    expect(body.items[0]).toMatchObject({ discount_value: sent, discount_type: type });
  });

  it.each([
    [{ skip: false, reason: 'algo' }, false, null],
    [{ skip: true, reason: '  cliente extranjero ' }, true, 'cliente extranjero'],
    [{ skip: true, reason: '   ' }, true, null],
  ])('receipt choice %j', (receipt, skip, reason) => {
    expect(saleBodyWithoutKey(draft({ receipt }))).toMatchObject({ skip_dte: skip, skip_dte_reason: reason });
  });
});

describe('the idempotency key', () => {
  function keeper() {
    let n = 0;
    return new SaleKeyKeeper(() => `key-${++n}`);
  }

  it('is kept while the same sale is sent again, renewed when anything changes or after it went through', () => {
    const keys = keeper();
    expect(keys.bodyFor(draft()).idempotency_key).toBe('key-1');
    // A retry after a failure or a time-out: same body, same key.
    expect(keys.bodyFor(draft()).idempotency_key).toBe('key-1');
    const changed = draft({ payments: [{ id: 1, method: 'card', amount: 10_000 }] });
    expect(keys.bodyFor(changed).idempotency_key).toBe('key-2');
    expect(keys.bodyFor(changed).idempotency_key).toBe('key-2');
    // Going back to the first body is another attempt, not the first one.
    expect(keys.bodyFor(draft()).idempotency_key).toBe('key-3');
    keys.settle();
    expect(keys.bodyFor(draft()).idempotency_key).toBe('key-4');
    // A price the service corrected is another sale body, so another key.
    const repriced = draft({}, { lines: [{ ...unitLine, product: { ...shirt, price: 13_490 } }, openLine] });
    expect(keys.bodyFor(repriced).idempotency_key).toBe('key-5');
  });

  it('is a random UUID by default', () => {
    const key = new SaleKeyKeeper().bodyFor(draft()).idempotency_key;
    expect(key).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});
