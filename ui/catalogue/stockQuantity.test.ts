import { describe, expect, it } from 'vitest';
import {
  ABOVE_ZERO,
  AMBIGUOUS_UNITS,
  BULK_DECIMALS,
  NOT_A_NUMBER,
  readStockAmount,
  serviceQuantity,
  storedQuantity,
  WHOLE_UNITS,
} from './stockQuantity';

type Mode = 'unit' | 'bulk';
const amount = (stored: number) => ({ kind: 'amount', stored });
const invalid = (message: string) => ({ kind: 'invalid', message });

describe('reading a typed stock amount', () => {
  const cases: Array<[string, Mode, boolean, unknown]> = [
    ['3', 'unit', false, amount(3)],
    [' 12 ', 'unit', false, amount(12)],
    ['1000', 'unit', false, amount(1000)],
    ['1.000', 'unit', false, invalid(AMBIGUOUS_UNITS)],
    ['12.500', 'unit', true, invalid(AMBIGUOUS_UNITS)],
    ['1,5', 'unit', false, invalid(WHOLE_UNITS)],
    ['1.5', 'unit', false, invalid(WHOLE_UNITS)],
    ['2,0', 'unit', false, invalid(WHOLE_UNITS)],
    ['0', 'unit', false, invalid(ABOVE_ZERO)],
    ['-3', 'unit', false, invalid(ABOVE_ZERO)],
    ['abc', 'unit', false, invalid(NOT_A_NUMBER)],
    ['', 'unit', false, { kind: 'empty' }],
    ['1,25', 'bulk', false, amount(1250)],
    ['0.5', 'bulk', false, amount(500)],
    [',75', 'bulk', false, amount(750)],
    ['1.000', 'bulk', false, amount(1000)],
    ['1,2500', 'bulk', false, amount(1250)],
    ['0,0005', 'bulk', false, invalid(BULK_DECIMALS)],
    ['0,000', 'bulk', false, invalid(ABOVE_ZERO)],
    ['+5', 'unit', true, amount(5)],
    ['-3', 'unit', true, amount(-3)],
    ['\u22123', 'unit', true, amount(-3)],
    ['- 2', 'unit', true, amount(-2)],
    ['-0,25', 'bulk', true, amount(-250)],
    ['+', 'unit', true, { kind: 'empty' }],
    ['-', 'unit', true, { kind: 'empty' }],
    ['0', 'unit', true, amount(0)],
    ['5-', 'unit', true, invalid(NOT_A_NUMBER)],
    ['1e3', 'unit', false, invalid(NOT_A_NUMBER)],
  ];
  it.each(cases)('%j for a %s product (signed: %s)', (text, mode, signed, expected) => {
    expect(readStockAmount(text, mode, signed)).toEqual(expected);
  });
});

describe('stored amounts and the service', () => {
  it('sends thousandths as a decimal number and units as they are', () => {
    expect(serviceQuantity(1255, 'bulk')).toBe(1.255);
    expect(serviceQuantity(7, 'unit')).toBe(7);
  });
  it('reads what the service sends back into stored units', () => {
    expect(storedQuantity(1.255, 'bulk')).toBe(1255);
    expect(storedQuantity(0.1, 'bulk')).toBe(100);
    expect(storedQuantity(4, 'unit')).toBe(4);
    expect(storedQuantity(null, 'unit')).toBe(0);
  });
});
