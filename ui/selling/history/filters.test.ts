import { describe, expect, it } from 'vitest';
import type { SaleSummary } from './api';
import {
  countLabel,
  filterSales,
  type HistoryFilters,
  matchesSearch,
  monthRange,
  moveRange,
  paidFigures,
  rangeLabel,
  recentMonths,
  salesQuery,
  wholeMonthOf,
} from './filters';

const TODAY = '2026-12-15';

function filters(patch: Partial<HistoryFilters>): HistoryFilters {
  return { period: 'today', from: TODAY, to: TODAY, branchId: 11, ...patch };
}

function sale(patch: Partial<SaleSummary>): SaleSummary {
  return { id: 1, sale_number: 1, created_at: '2026-12-15T15:00:00Z', status: 'paid', total: 1000, ...patch };
}

describe('the list request of the history filters', () => {
  it.each([
    ['today', filters({}), true, { branchId: 11, from: TODAY, to: TODAY }],
    ['7 days back includes today', filters({ period: '7d' }), true, { branchId: 11, from: '2026-12-09', to: TODAY }],
    ['30 days crosses the month', filters({ period: 'month' }), true, { branchId: 11, from: '2026-11-16', to: TODAY }],
    ['everything has no dates', filters({ period: 'all', branchId: null }), true, { branchId: null }],
    [
      'a custom range',
      filters({ period: 'custom', from: '2026-02-01', to: '2026-02-28' }),
      true,
      { branchId: 11, from: '2026-02-01', to: '2026-02-28' },
    ],
    ['a cashier never names a branch', filters({ period: 'all' }), false, { branchId: null }],
  ])('%s', (_name, chosen, isOwner, expected) => {
    expect(salesQuery(chosen, TODAY, isOwner)).toEqual(expected);
  });
});

describe('the local search', () => {
  it.each([
    ['#12', sale({ sale_number: 12 }), true],
    ['#12', sale({ sale_number: 120 }), true],
    ['#12', sale({ sale_number: 21 }), false],
    ['4471', sale({ sale_number: 3, dte_folio: 4471 }), true],
    ['maria', sale({ customer_name: 'María Pérez' }), true],
    ['12.345.678', sale({ customer_rut: '12.345.678-5' }), true],
    ['pedro', sale({ seller_name: 'Pedro Caja' }), true],
    ['pedro', sale({ customer_name: 'Ana' }), false],
    ['   ', sale({}), true],
  ])('"%s"', (query, candidate, matches) => {
    expect(matchesSearch(candidate, query)).toBe(matches);
  });

  it('the open-sale switch keeps only sales with an open line', () => {
    const sales = [sale({ id: 1, has_open_items: true }), sale({ id: 2 })];
    expect(filterSales(sales, '', true).map((s) => s.id)).toEqual([1]);
    expect(filterSales(sales, '', false).map((s) => s.id)).toEqual([1, 2]);
  });
});

describe('the period picker', () => {
  it('offers 24 months, newest first, across a year', () => {
    const months = recentMonths('2026-02-10');
    expect(months).toHaveLength(24);
    expect(months[0]).toEqual({ value: '2026-02', label: 'febrero 2026' });
    expect(months[2]).toEqual({ value: '2025-12', label: 'diciembre 2025' });
    expect(months[23].value).toBe('2024-03');
  });

  it.each([
    ['2028-02', { from: '2028-02-01', to: '2028-02-29' }],
    ['2026-11', { from: '2026-11-01', to: '2026-11-30' }],
  ])('month %s spans its days', (month, range) => {
    expect(monthRange(month)).toEqual(range);
    expect(wholeMonthOf(range.from, range.to)).toBe(month);
  });

  it('a range that is not a whole month has no month', () => {
    expect(wholeMonthOf('2026-11-02', '2026-11-30')).toBeNull();
  });

  it.each([
    [{ from: '2026-12-01', to: '2026-12-10' }, 'from', '2026-12-12', { from: '2026-12-12', to: '2026-12-12' }],
    [{ from: '2026-12-05', to: '2026-12-10' }, 'to', '2026-12-01', { from: '2026-12-01', to: '2026-12-01' }],
    [{ from: '2026-12-05', to: '2026-12-10' }, 'to', '2026-12-20', { from: '2026-12-05', to: '2026-12-20' }],
  ] as const)('moving an end of %o', (range, end, date, moved) => {
    expect(moveRange(range, end, date)).toEqual(moved);
  });

  it.each([
    ['2026-11-01', '2026-11-30', 'noviembre 2026'],
    ['2026-12-03', '2026-12-03', '3 de diciembre 2026'],
    ['2026-11-28', '2026-12-03', '28 de noviembre al 3 de diciembre 2026'],
    ['2025-12-28', '2026-01-03', '28 de diciembre 2025 al 3 de enero 2026'],
  ])('%s to %s reads "%s"', (from, to, label) => {
    expect(rangeLabel(from, to)).toBe(label);
  });
});

describe('the header figures', () => {
  it.each([
    [filters({}), false, 'Ventas · Hoy'],
    [filters({ period: '7d' }), false, 'Ventas · 7 días'],
    [filters({ period: 'all' }), false, 'Ventas pagadas'],
    [filters({ period: 'custom', from: '2026-11-01', to: '2026-11-30' }), false, 'Ventas · noviembre 2026'],
    [filters({ period: 'all' }), true, 'Ventas filtradas'],
  ])('%o (searching: %s) is labelled "%s"', (chosen, searching, label) => {
    expect(countLabel(chosen, searching)).toBe(label);
  });

  it('count and add up only paid sales, by their sales total when given', () => {
    const sales = [
      sale({ total: 5000 }),
      sale({ total: 9000, sales_total: 4000 }),
      sale({ status: 'cancelled', total: 7000 }),
      sale({ status: 'pending_payment', total: 3000 }),
    ];
    expect(paidFigures(sales)).toEqual({ count: 2, total: 9000 });
  });
});
