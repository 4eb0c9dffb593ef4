import { describe, expect, it } from 'vitest';
import {
  formatQuantity,
  formatSaleQuantity,
  fromThousandths,
  parseBulkQuantity,
  parseUnitQuantity,
  toThousandths,
} from './quantity';

describe('parseBulkQuantity', () => {
  it.each([
    ['1,25', 1250],
    ['1.25', 1250],
    ['0,125', 125],
    ['12,30', 12300],
    ['2', 2000],
    [' 0,5 ', 500],
    [',75', 750],
    ['3,', 3000],
    ['1,2500', 1250],
    ['007,5', 7500],
    ['0,001', 1],
  ])('%s → %s thousandths', (text, thousandths) => {
    expect(parseBulkQuantity(text)).toBe(thousandths);
  });

  it.each([
    '',
    ',',
    '0',
    '0,000',
    '-1',
    '1,2,3',
    '1,250.5',
    '1.5kg',
    'abc',
    '1e3',
    '0,0005',
    '1,2345',
    '1 5',
    '1234567890',
  ])('%s is refused', (text) => {
    expect(parseBulkQuantity(text)).toBeNull();
  });
});

describe('parseUnitQuantity', () => {
  it.each([
    ['1', 1],
    ['12', 12],
    [' 3 ', 3],
    ['007', 7],
  ])('%s → %s', (text, units) => {
    expect(parseUnitQuantity(text)).toBe(units);
  });

  it.each(['', '0', '-2', '1,5', '1.0', 'dos', '1234567890'])('%s is refused', (text) => {
    expect(parseUnitQuantity(text)).toBeNull();
  });
});

describe('formatQuantity', () => {
  it.each([
    [1250, 'kg', 0, '1,25 kg'],
    [125, 'kg', 0, '0,125 kg'],
    [1000, 'kg', 0, '1 kg'],
    [1500, 'g', 0, '1,5 g'],
    [3, null, 0, '0,003'],
    [0, null, 0, '0'],
    [1000, 'kg', 2, '1,00 kg'],
    [1500, 'kg', 2, '1,50 kg'],
    [125, 'kg', 2, '0,125 kg'],
    [12340, undefined, 2, '12,34'],
    [-2500, null, 2, '-2,50'],
    [-250, 'L', 0, '-0,25 L'],
  ])('%s thousandths of %s (min %s decimals) → %s', (thousandths, unit, minDecimals, shown) => {
    expect(formatQuantity(thousandths, unit, minDecimals)).toBe(shown);
  });

  it('refuses a quantity that is not whole thousandths', () => {
    expect(() => formatQuantity(1.5)).toThrow(RangeError);
  });
});

describe('service quantities', () => {
  it.each([
    [1.25, 1250],
    [0.125, 125],
    [1.005, 1005],
    [0.1 + 0.2, 300],
    [-1.25, -1250],
    [3, 3000],
  ])('%s ↔ %s thousandths', (quantity, thousandths) => {
    expect(toThousandths(quantity)).toBe(thousandths);
    expect(fromThousandths(thousandths)).toBeCloseTo(quantity, 9);
  });

  it.each([
    [3, 'unit', null, '3'],
    [1.5, 'bulk', 'kg', '1,50 kg'],
    [0.125, 'bulk', 'kg', '0,125 kg'],
    [2, 'bulk', 'L', '2,00 L'],
  ] as const)('%s sold by %s in %s shows as %s', (quantity, mode, unit, shown) => {
    expect(formatSaleQuantity(quantity, mode, unit)).toBe(shown);
  });
});
