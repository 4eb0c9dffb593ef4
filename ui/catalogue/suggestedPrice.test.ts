import { describe, expect, it } from 'vitest';
import { marginFor, suggestedPrice } from './suggestedPrice';

describe('the suggested price', () => {
  it.each([
    // cost, margin %, suggestion
    [900, 10, 990],
    [991, 0, 1990],
    [990, 0, 990],
    [1, 0, 990],
    [1990, 0, 1990],
    [1991, 0, 2990],
    [1000, 30, 1990],
    [5000, 40, 7990],
    [3000, 33.3, 4990],
    [750, 32, 990],
    [751, 32, 1990],
    [12_345, 0.5, 12_990],
    [10_000, -20, 8990],
    [0, 30, null],
    [-5, 30, null],
    [null, 30, null],
    [1000, null, null],
  ])('a cost of %s at %s%% suggests %s', (cost, margin, expected) => {
    expect(suggestedPrice(cost, margin)).toBe(expected);
  });

  it.each([
    [{ Anillos: 80, _default: 50 }, 'Anillos', 80],
    [{ Anillos: 80, _default: 50 }, '  Anillos ', 80],
    [{ Anillos: 80, _default: 50 }, 'Cadenas', 50],
    [{ Anillos: 80, _default: 50 }, null, 50],
    [{ Anillos: 0, _default: 50 }, 'Anillos', 0],
    [{ Anillos: 80 }, 'Cadenas', null],
    [{}, 'Anillos', null],
    [null, 'Anillos', null],
  ])('margins %j for category %j give %s', (margins, category, expected) => {
    expect(marginFor(margins, category)).toBe(expected);
  });
});
