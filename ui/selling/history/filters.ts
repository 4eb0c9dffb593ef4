// What the history asks the service for, and which of the answered sales the search keeps. The
// period is made of calendar days in Santiago; the search runs here, over the loaded page.
import { addDays, MONTHS_LONG } from '../../core/dates';
import { normalizeText } from '../catalog/normalize';
import type { SaleSummary, SalesQuery } from './api';

export type Period = 'today' | '7d' | 'month' | 'all' | 'custom';

export const PERIOD_LABELS: Record<Exclude<Period, 'custom'>, string> = {
  today: 'Hoy',
  '7d': '7 días',
  month: '30 días',
  all: 'Todo',
};

export interface HistoryFilters {
  period: Period;
  /** The custom range, as YYYY-MM-DD. */
  from: string;
  to: string;
  /** The owner's branch filter; null for every branch. */
  branchId: number | null;
}

const DAYS_BACK: Record<'today' | '7d' | 'month', number> = { today: 1, '7d': 7, month: 30 };

/** The list request for the filters; a cashier's request never names a branch. */
export function salesQuery(filters: HistoryFilters, today: string, isOwner: boolean): SalesQuery {
  const branchId = isOwner ? filters.branchId : null;
  if (filters.period === 'all') return { branchId };
  if (filters.period === 'custom') return { branchId, from: filters.from, to: filters.to };
  return { branchId, from: addDays(today, -(DAYS_BACK[filters.period] - 1)), to: today };
}

/** A sale matches by "#number folio", or by its customer, RUT and seller, accents aside. */
export function matchesSearch(sale: SaleSummary, query: string): boolean {
  const q = normalizeText(query.trim());
  if (q === '') return true;
  const numbers = `#${sale.sale_number} ${sale.dte_folio ?? ''}`.toLowerCase();
  if (numbers.includes(q)) return true;
  const people = normalizeText([sale.customer_name, sale.customer_rut, sale.seller_name].filter(Boolean).join(' '));
  return people.includes(q);
}

export function filterSales(sales: SaleSummary[], query: string, onlyOpenSales: boolean): SaleSummary[] {
  return sales.filter((sale) => matchesSearch(sale, query) && (!onlyOpenSales || sale.has_open_items === true));
}

function monthOf(date: string): { year: number; month: number; day: number } {
  const [year, month, day] = date.split('-').map(Number);
  return { year, month, day };
}

function lastDayOfMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** The first and last day of a month given as YYYY-MM. */
export function monthRange(yearMonth: string): { from: string; to: string } {
  const [year, month] = yearMonth.split('-').map(Number);
  const mm = String(month).padStart(2, '0');
  return { from: `${year}-${mm}-01`, to: `${year}-${mm}-${String(lastDayOfMonth(year, month)).padStart(2, '0')}` };
}

/** The last 24 months, newest first, as the range picker offers them. */
export function recentMonths(today: string): Array<{ value: string; label: string }> {
  const { year, month } = monthOf(today);
  const months = [];
  for (let back = 0; back < 24; back += 1) {
    const index = year * 12 + (month - 1) - back;
    const y = Math.floor(index / 12);
    const m = (index % 12) + 1;
    months.push({ value: `${y}-${String(m).padStart(2, '0')}`, label: `${MONTHS_LONG[m - 1]} ${y}` });
  }
  return months;
}

/** The month a range covers exactly, or null when it is not one whole month. */
export function wholeMonthOf(from: string, to: string): string | null {
  const start = monthOf(from);
  const end = monthOf(to);
  if (start.year !== end.year || start.month !== end.month || start.day !== 1) return null;
  return end.day === lastDayOfMonth(end.year, end.month) ? from.slice(0, 7) : null;
}

/** A changed end of the range; an end that passes the other moves both to it. */
export function moveRange(range: { from: string; to: string }, end: 'from' | 'to', date: string) {
  if (end === 'from') return date > range.to ? { from: date, to: date } : { from: date, to: range.to };
  return date < range.from ? { from: date, to: date } : { from: range.from, to: date };
}

export function rangeLabel(from: string, to: string): string {
  const whole = wholeMonthOf(from, to);
  const start = monthOf(from);
  const end = monthOf(to);
  if (whole) return `${MONTHS_LONG[start.month - 1]} ${start.year}`;
  if (from === to) return `${start.day} de ${MONTHS_LONG[start.month - 1]} ${start.year}`;
  const startText = `${start.day} de ${MONTHS_LONG[start.month - 1]}${start.year !== end.year ? ` ${start.year}` : ''}`;
  return `${startText} al ${end.day} de ${MONTHS_LONG[end.month - 1]} ${end.year}`;
}

/** The label of the header's count of paid sales. */
export function countLabel(filters: HistoryFilters, searching: boolean): string {
  if (searching) return 'Ventas filtradas';
  if (filters.period === 'all') return 'Ventas pagadas';
  if (filters.period === 'custom') return `Ventas · ${rangeLabel(filters.from, filters.to)}`;
  return `Ventas · ${PERIOD_LABELS[filters.period]}`;
}

/** Paid sales and what they add up to, IVA included. */
export function paidFigures(sales: SaleSummary[]): { count: number; total: number } {
  const paid = sales.filter((sale) => sale.status === 'paid');
  return { count: paid.length, total: paid.reduce((sum, sale) => sum + (sale.sales_total ?? sale.total), 0) };
}
