import { describe, expect, it } from 'vitest';
import fixture from '../../fixtures/rounding_cases.json';
import { roundHalfAway } from './rounding';

describe('roundHalfAway', () => {
  it.each(fixture.cases)('rounds $numerator / $denominator to $expected', ({ numerator, denominator, expected }) => {
    expect(roundHalfAway(numerator, denominator)).toBe(expected);
  });

  it('rounds a refund to the exact negative of its sale', () => {
    for (const [n, d] of [
      [5, 2],
      [1299000, 119],
      [2990500, 1000],
      [7, 3],
    ]) {
      expect(roundHalfAway(-n, d)).toBe(-roundHalfAway(n, d));
      expect(roundHalfAway(n, -d)).toBe(-roundHalfAway(n, d));
    }
  });

  it('stays exact for products beyond the safe range passed as BigInt', () => {
    // The product needs more than 53 bits; a double would lose the final half.
    expect(roundHalfAway(9000000000001n * 1000500n, 1000n)).toBe(9004500000001001);
    expect(roundHalfAway(-9000000000001n * 1000500n, 1000n)).toBe(-9004500000001001);
  });

  it.each([
    [1, 0],
    [1.5, 1],
    [1, 0.5],
    [Number.NaN, 1],
    [2 ** 60, 1],
  ])('refuses %s / %s', (n, d) => {
    expect(() => roundHalfAway(n, d)).toThrow(RangeError);
  });

  it('refuses a quotient that a number cannot hold exactly', () => {
    expect(() => roundHalfAway(2n ** 60n, 1n)).toThrow(RangeError);
  });
});
