import { describe, expect, it } from 'vitest';
import { formatMoney, groupThousands, ivaFromTotal, lineAmount, netFromTotal, parsePesos } from './money';

describe('formatMoney', () => {
  it.each([
    [0, '$0'],
    [5, '$5'],
    [999, '$999'],
    [1000, '$1.000'],
    [12990, '$12.990'],
    [1234567, '$1.234.567'],
    [-1500, '-$1.500'],
    [1234.5, '$1.235'],
    [-1234.5, '-$1.235'],
    [-0.4, '$0'],
    [9007199254740991, '$9.007.199.254.740.991'],
    [Number.NaN, '—'],
  ])('%s shows as %s', (amount, shown) => {
    expect(formatMoney(amount)).toBe(shown);
  });
});

describe('groupThousands', () => {
  it.each([
    ['', ''],
    ['7', '7'],
    ['123', '123'],
    ['1234', '1.234'],
    ['123456', '123.456'],
    ['1234567', '1.234.567'],
  ])('%s → %s', (digits, grouped) => {
    expect(groupThousands(digits)).toBe(grouped);
  });
});

describe('net and IVA of a total', () => {
  it.each([
    // total, net, iva
    [0, 0, 0],
    [1, 1, 0],
    [119, 100, 19],
    [1190, 1000, 190],
    [12990, 10916, 2074],
    [59, 50, 9],
    [60, 50, 10],
    [-12990, -10916, -2074],
    [4000000, 3361345, 638655],
  ])('%s splits into net %s and IVA %s', (total, net, iva) => {
    expect(netFromTotal(total)).toBe(net);
    expect(ivaFromTotal(total)).toBe(iva);
  });

  it('refuses a total that is not whole pesos', () => {
    expect(() => netFromTotal(10.5)).toThrow(RangeError);
  });
});

describe('lineAmount', () => {
  it.each([
    // unit price, thousandths, amount
    [2990, 1000, 2990],
    [2990, 1250, 3738], // 3737.5 rounds up
    [2990, 125, 374], // 373.75
    [5990, 333, 1995], // 1994.67
    [1000, 1, 1],
    [1000, 0, 0],
    [499, 1, 0], // 0.499
    [500, 1, 1], // 0.5
    [-2990, 1250, -3738], // a refund mirrors the sale
    [9000000000001, 1000500, 9004500000001001], // beyond 53 bits before dividing
  ])('%s × %s thousandths = %s', (price, qty, amount) => {
    expect(lineAmount(price, qty)).toBe(amount);
  });

  it.each([
    [10.5, 1000],
    [1000, 1.5],
  ])('refuses %s × %s', (price, qty) => {
    expect(() => lineAmount(price, qty)).toThrow(RangeError);
  });
});

describe('parsePesos', () => {
  it.each([
    ['12990', 12990],
    ['$12.990', 12990],
    [' $ 12.990 ', 12990],
    ['CLP 12.990', 12990],
    ['12,990', 12990],
    ['12 990', 12990],
    ['1.234.567', 1234567],
    ['$12.990,50', 12991],
    ['$12.990,4', 12990],
    ['12.50', 13],
    ['0', 0],
    ['007', 7],
  ])('%s reads as %s', (text, pesos) => {
    expect(parsePesos(text)).toBe(pesos);
  });

  it.each(['', '$', 'abc', '-1.500', '12.99.0', '1.2345', '12.990,505', '1.234,567.000', '1234567890123456'])(
    '%s is not an amount',
    (text) => {
      expect(parsePesos(text)).toBeNull();
    },
  );
});
