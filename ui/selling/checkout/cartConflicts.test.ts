import { describe, expect, it } from 'vitest';
import { ApiError } from '../../core/api';
import { newCatalogLine } from '../cart/lines';
import { product } from '../test-fixtures';
import type { CartLine, CatalogLine, OpenLine } from '../types';
import { applyPriceChanges, priceChangeMessage, readCartConflict, stockQuestions } from './cartConflicts';

function refusal(status: number, detail: unknown): ApiError {
  const code =
    typeof detail === 'object' && detail !== null ? (detail as { error_code?: string }).error_code : undefined;
  return new ApiError(status, 'No se pudo registrar la venta.', { detail }, code);
}

const cafe = product({ id: 1, name: 'Café de Grano', price: 8990 });
const aceite = product({ id: 2, name: 'Aceite Maravilla 1 L', price: 2990 });
const queso = product({ id: 3, name: 'Queso Mantecoso', price: 9000, sale_mode: 'bulk', sale_unit: 'kg' });
const free: OpenLine = { kind: 'open', id: 'o-1', description: 'Ajuste', amount: 3000 };
const cart: CartLine[] = [
  { ...newCatalogLine(cafe, 2, null), discountValue: 10, discountType: 'percent', discountOpen: true },
  free,
  newCatalogLine(aceite, 3, 12),
  newCatalogLine(queso, 1.5, null),
];

describe('reading what the service says changed under the cart', () => {
  it('prices: each line with a whole-peso price; entries that cannot be read are left out', () => {
    const conflict = readCartConflict(
      refusal(409, {
        message: 'Cambiaron precios.',
        error_code: 'prices_changed',
        lines: [
          { index: 0, product_id: 1, price: 9490, cart_price: 8990 },
          { index: 2, product_id: 2, price: 2990.5, cart_price: 2990 },
          { index: -1, product_id: 2, price: 3000 },
          { index: 2, product_id: '2', price: 3000 },
          'nada',
        ],
      }),
    );
    expect(conflict).toEqual({ kind: 'prices', changes: [{ index: 0, productId: 1, price: 9490 }] });
  });

  it('stock: what is free now, never below zero, in the sale unit', () => {
    const conflict = readCartConflict(
      refusal(409, {
        message: 'Se acabó el stock.',
        error_code: 'stock_changed',
        lines: [
          { index: 2, product_id: 2, stock_branch_id: 12, available: 1 },
          { index: 3, product_id: 3, stock_branch_id: null, available: 0.75 },
          { index: 0, product_id: 1, stock_branch_id: null, available: -2 },
          { index: 0, product_id: 1, available: null },
        ],
      }),
    );
    expect(conflict).toEqual({
      kind: 'stock',
      shortfalls: [
        { index: 2, productId: 2, available: 1 },
        { index: 3, productId: 3, available: 0.75 },
        { index: 0, productId: 1, available: 0 },
      ],
    });
  });

  it.each([
    ['another 409', refusal(409, { message: 'Caja cerrada', error_code: 'cash_session_closed' })],
    ['the code on another status', refusal(422, { message: 'x', error_code: 'prices_changed', lines: [] })],
    ['a text detail', refusal(409, 'Conflicto')],
    ['not a service error', new Error('prices_changed')],
  ])('%s is not a cart conflict', (_name, error) => {
    expect(readCartConflict(error)).toBeNull();
  });
});

describe('taking the new prices into the cart', () => {
  it('changes only the prices, finds a line by its product when its place does not match, and says so', () => {
    const { lines, repriced } = applyPriceChanges(cart, [
      { index: 3, productId: 3, price: 9500 },
      { index: 0, productId: 2, price: 3190 }, // place 0 is the coffee: found by the product instead
      { index: 0, productId: 1, price: 8990 }, // unchanged
      { index: 5, productId: 99, price: 100 }, // not in the cart
    ]);
    const [coffee, open, oil, cheese] = lines as [CatalogLine, OpenLine, CatalogLine, CatalogLine];
    expect(coffee).toBe(cart[0]);
    expect(open).toBe(free);
    expect(oil).toEqual({ ...cart[2], product: { ...aceite, price: 3190 } });
    expect(cheese).toEqual({ ...cart[3], product: { ...queso, price: 9500 } });
    // The original cart is untouched.
    expect((cart[2] as CatalogLine).product.price).toBe(2990);
    expect(repriced).toEqual([
      { name: 'Aceite Maravilla 1 L', before: 2990, after: 3190, unit: null },
      { name: 'Queso Mantecoso', before: 9000, after: 9500, unit: 'kg' },
    ]);
    expect(priceChangeMessage(repriced)).toBe(
      'Cambiaron estos precios: Aceite Maravilla 1 L $2.990 → $3.190; Queso Mantecoso $9.000/kg → $9.500/kg. ' +
        'El carrito ya tiene los precios nuevos: revisa el total con el cliente y vuelve a ingresar el pago.',
    );
  });

  it('names a single change on its own, and says nothing when nothing in the cart changed', () => {
    const { repriced } = applyPriceChanges(cart, [{ index: 0, productId: 1, price: 9490 }]);
    expect(priceChangeMessage(repriced)).toBe(
      'Cambió el precio de Café de Grano: $8.990 → $9.490. ' +
        'El carrito ya tiene los precios nuevos: revisa el total con el cliente y vuelve a ingresar el pago.',
    );
    expect(priceChangeMessage(applyPriceChanges(cart, []).repriced)).toBeNull();
  });
});

describe('asking about stock that ran out', () => {
  it('one over-sell question per unit line in cart order; a bulk line is told to change its quantity', () => {
    const { questions, bulkMessages } = stockQuestions(cart, [
      { index: 3, productId: 3, available: 0.75 },
      { index: 2, productId: 2, available: 1 },
      { index: 0, productId: 1, available: 0 },
      { index: 0, productId: 1, available: 0 }, // the same line twice is asked once
      { index: 9, productId: 99, available: 0 },
    ]);
    expect(questions).toEqual([
      { mode: 'add', product: cafe, target: 2, available: 0 },
      { mode: 'qty', product: aceite, target: 3, available: 1 },
    ]);
    expect(bulkMessages).toEqual(['De Queso Mantecoso solo hay 0,75 kg: cambia la cantidad para poder cobrar.']);
  });
});
