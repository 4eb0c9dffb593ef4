import { describe, expect, it } from 'vitest';
import { product } from '../test-fixtures';
import type { CartLine, Discount, DiscountType } from '../types';
import { newCatalogLine } from './lines';
import { newOpenLine } from './openLine';
import { availableRewards, cartTotals, discountAmount, lineTotal, parseDiscountInput } from './totals';

const NONE: Discount = { value: 0, type: 'amount' };

function line(price: number, qty: number, discountValue = 0, discountType: DiscountType = 'amount') {
  return { ...newCatalogLine(product({ price }), qty, null), discountValue, discountType };
}

describe('discounts', () => {
  it.each<[number, number, DiscountType, number]>([
    [10000, 10, 'percent', 1000],
    [10000, 150, 'percent', 10000], // capped at 100%
    [10000, 15000, 'amount', 10000], // capped at the base
    [10000, 2500, 'amount', 2500],
    [999, 50, 'percent', 500], // 499,5 rounds half up
    [995, 12.5, 'percent', 124], // 124,375
    [10000, 0, 'percent', 0],
    [10000, -5, 'amount', 0],
    [0, 50, 'percent', 0],
  ])('base %i, %d %s → %i', (base, value, type, expected) => {
    expect(discountAmount(base, value, type)).toBe(expected);
  });

  it.each([
    ['150', 150],
    ['12,5', 12.5],
    ['-20', 0],
    ['', 0],
    ['abc', 0],
  ])('typed %j → %d', (text, expected) => {
    expect(parseDiscountInput(text)).toBe(expected);
  });

  it('a line of $10.000 with 150% or $15.000 off is $0', () => {
    expect(lineTotal(line(10000, 1, 150, 'percent'))).toBe(0);
    expect(lineTotal(line(10000, 1, 15000, 'amount'))).toBe(0);
  });

  it('open lines are never discounted', () => {
    expect(lineTotal(newOpenLine('Ajuste', 5000))).toBe(5000);
  });
});

describe('totals', () => {
  it('a global discount applies to the sum of line totals', () => {
    const cart: CartLine[] = [line(10000, 2, 10, 'percent'), line(3000, 1), newOpenLine('Arreglo', 2000)];
    const totals = cartTotals(cart, { value: 10, type: 'percent' }, null, false);
    expect(totals).toMatchObject({ subtotal: 23000, globalDiscount: 2300, afterDiscount: 20700, total: 20700 });
    expect(cartTotals(cart, { value: 50000, type: 'amount' }, null, false).total).toBe(0);
  });

  it.each([
    [1000, 840, 160],
    [12990, 10916, 2074],
    [1, 1, 0],
    [0, 0, 0],
  ])('a total of %i shows Neto %i and IVA %i', (total, net, iva) => {
    const totals = cartTotals([newOpenLine('Monto', total)], NONE, null, false);
    expect(totals).toMatchObject({ total, net, iva });
  });

  it('bulk lines are priced once, in thousandths', () => {
    const kilo = { ...newCatalogLine(product({ price: 1000, sale_mode: 'bulk', sale_unit: 'kg' }), 1.005, null) };
    expect(cartTotals([kilo], NONE, null, false).total).toBe(1005);
  });
});

describe('points reward', () => {
  const reward = { threshold: 100, rewardValue: 1000, balance: 350 };

  it('balance 350, threshold 100, reward $1.000, $2.500 to pay: two rewards, 200 points, $500 left', () => {
    const cart = [line(2500, 1)];
    const offered = cartTotals(cart, NONE, reward, false);
    expect(offered).toMatchObject({ rewards: 2, pointsToRedeem: 0, pointsDiscount: 0, total: 2500 });
    expect(cartTotals(cart, NONE, reward, true)).toMatchObject({
      rewards: 2,
      pointsToRedeem: 200,
      pointsDiscount: 2000,
      total: 500,
    });
  });

  it.each([
    [1000, 0], // a reward would leave nothing to pay
    [1001, 1],
    [100000, 3], // as many as the balance pays for
    [0, 0],
  ])('after discounts %i → %i rewards', (afterDiscount, expected) => {
    expect(availableRewards(afterDiscount, reward)).toBe(expected);
  });

  it('rewards follow the discounted total, not the gross', () => {
    expect(cartTotals([line(5000, 1)], { value: 4000, type: 'amount' }, reward, true)).toMatchObject({
      afterDiscount: 1000,
      rewards: 0,
      pointsDiscount: 0,
      total: 1000,
    });
  });
});
