import { describe, expect, it } from 'vitest';
import { buildQuery, pathSegment } from './query';

describe('buildQuery', () => {
  it.each([
    [{}, ''],
    [{ branch_id: undefined, q: null }, ''],
    [{ branch_id: 3, from: '2026-03-01' }, '?branch_id=3&from=2026-03-01'],
    [{ q: '  café con leche ' }, '?q=caf%C3%A9+con+leche'],
    [{ q: '   ' }, ''],
    [{ include_inactive: false, only_low: true }, '?include_inactive=false&only_low=true'],
    [{ amount_clp: 0 }, '?amount_clp=0'],
    [{ page: Number.NaN }, ''],
    [{ category: 'Útiles & Aseo' }, '?category=%C3%9Atiles+%26+Aseo'],
  ])('%j → "%s"', (params, query) => {
    expect(buildQuery(params)).toBe(query);
  });
});

describe('pathSegment', () => {
  it.each([
    ['a/b?c#d', 'a%2Fb%3Fc%23d'],
    ['token con espacio', 'token%20con%20espacio'],
    [42, '42'],
  ])('%s → %s', (value, encoded) => {
    expect(pathSegment(value)).toBe(encoded);
  });
});
