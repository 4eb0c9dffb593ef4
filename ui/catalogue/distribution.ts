// The distribution dialog's rules: which branch the goods leave from, the products it can hand
// out (filtered, sorted and counted), what each destination gets, and the first reason that
// still blocks "Repartir". Amounts are held in stored units (units, or thousandths for bulk).
import { productMatches } from '../selling/catalog/searchRule';
import type { PosProduct } from '../selling/types';
import { readStockAmount, serviceQuantity } from './stockQuantity';
import { freeStock } from './transferForm';
import type { DistributionBody, Product, StockBranch } from './types';

export const PAGE = 12;

export type DistributionSort =
  'name' | 'stockDesc' | 'stockAsc' | 'priceDesc' | 'priceAsc' | 'category' | 'recent' | 'oldest';

export const DISTRIBUTION_SORTS: Array<[DistributionSort, string]> = [
  ['name', 'Nombre (A → Z)'],
  ['stockDesc', 'Stock (mayor a menor)'],
  ['stockAsc', 'Stock (menor a mayor)'],
  ['priceDesc', 'Precio (mayor a menor)'],
  ['priceAsc', 'Precio (menor a mayor)'],
  ['category', 'Categoría (A → Z)'],
  ['recent', 'Más nuevos primero'],
  ['oldest', 'Más antiguos primero'],
];

const collator = new Intl.Collator('es', { sensitivity: 'base', numeric: true });

/** A branch as the source list names it: a warehouse gets " · bodega" unless its name says so. */
export function sourceLabel(branch: StockBranch): string {
  if (branch.sells_at_counter === false && !/bodega/i.test(branch.name)) return `${branch.name} · bodega`;
  return branch.name;
}

export function activeBranches(branches: readonly StockBranch[]): StockBranch[] {
  return branches.filter((branch) => branch.is_active !== false);
}

/** The given source, else the first warehouse, else the first branch. */
export function initialDistributionSource(branches: readonly StockBranch[], given?: number | null): number | null {
  const active = activeBranches(branches);
  if (given != null && active.some((branch) => branch.id === given)) return given;
  return (active.find((branch) => branch.sells_at_counter === false) ?? active[0])?.id ?? null;
}

function compareBy(sort: DistributionSort, source: number | null): (a: Product, b: Product) => number {
  const byName = (a: Product, b: Product) => collator.compare(a.name, b.name);
  switch (sort) {
    case 'stockDesc':
      return (a, b) => freeStock(b, source) - freeStock(a, source);
    case 'stockAsc':
      return (a, b) => freeStock(a, source) - freeStock(b, source);
    case 'priceDesc':
      return (a, b) => b.price - a.price;
    case 'priceAsc':
      return (a, b) => a.price - b.price;
    case 'category':
      return (a, b) => {
        if (!a.category !== !b.category) return a.category ? -1 : 1;
        return collator.compare(a.category ?? '', b.category ?? '') || byName(a, b);
      };
    case 'recent':
      return (a, b) => b.created_at.localeCompare(a.created_at);
    case 'oldest':
      return (a, b) => a.created_at.localeCompare(b.created_at);
    default:
      return byName;
  }
}

/** The left list: products with stock in the source not chosen yet, matching a search of 2+ characters. */
export function sourceProducts(
  products: readonly Product[],
  source: number | null,
  chosen: ReadonlySet<number>,
  search: string,
  sort: DistributionSort,
): { list: Product[]; withoutStock: number } {
  const searching = search.trim().length >= 2;
  const list: Product[] = [];
  let withoutStock = 0;
  for (const product of products) {
    if (chosen.has(product.id) || product.is_active === false) continue;
    if (searching && !productMatches(product as PosProduct, search)) continue;
    if (freeStock(product, source) > 0) list.push(product);
    else if (searching) withoutStock += 1;
  }
  list.sort(compareBy(sort, source));
  return { list, withoutStock };
}

export function productCount(n: number): string {
  return n === 1 ? '1 producto' : `${n} productos`;
}

export function withoutStockNotice(n: number, source: string): string | null {
  if (n <= 0) return null;
  return n === 1
    ? `Hay 1 producto más con ese nombre, pero sin stock en ${source}.`
    : `Hay ${n} productos más con ese nombre, pero sin stock en ${source}.`;
}

/** One chosen product and what was typed for each destination. */
export interface DistributionRow {
  product: Product;
  amounts: Record<number, string>;
}

/** Only digits, "." and "," can be typed in an amount. */
export function amountInput(text: string): string {
  return text.replace(/[^\d.,]/g, '');
}

/** What a destination gets of a row, in stored units; anything that is not a positive number is 0. */
export function assigned(row: DistributionRow, dest: number): number {
  const reading = readStockAmount(row.amounts[dest] ?? '', row.product.sale_mode, false);
  return reading.kind === 'amount' ? reading.stored : 0;
}

/** A typed amount the product cannot take as it is ("1.000" or "1,5" for a unit product). */
export function amountProblem(row: DistributionRow, dest: number): string | null {
  const text = row.amounts[dest] ?? '';
  const reading = readStockAmount(text, row.product.sale_mode, false);
  return reading.kind === 'invalid' && /[.,]/.test(text) ? reading.message : null;
}

export function rowTotal(row: DistributionRow, destinations: readonly number[]): number {
  return destinations.reduce((sum, dest) => sum + assigned(row, dest), 0);
}

/** What the source keeps of a row's product after the distribution, in stored units. */
export function rowRemainder(row: DistributionRow, source: number | null, destinations: readonly number[]): number {
  return freeStock(row.product, source) - rowTotal(row, destinations);
}

export function overflowRows(
  rows: readonly DistributionRow[],
  source: number | null,
  destinations: readonly number[],
): DistributionRow[] {
  return rows.filter((row) => rowRemainder(row, source, destinations) < 0);
}

/** The sum of every input, in the products' own units (bulk amounts count as their decimal). */
export function distributionTotal(rows: readonly DistributionRow[], destinations: readonly number[]): number {
  let thousandths = 0;
  for (const row of rows) {
    const total = rowTotal(row, destinations);
    thousandths += row.product.sale_mode === 'bulk' ? total : total * 1000;
  }
  return thousandths / 1000;
}

export function totalText(total: number): string {
  if (total <= 0) return 'Nada asignado todavía';
  const text = Number.isInteger(total) ? String(total) : String(total).replace('.', ',');
  return total === 1 ? '1 unidad a repartir' : `${text} unidades a repartir`;
}

/** The first reason that blocks the button, or null when it may go. */
export function blockingReason(
  rows: readonly DistributionRow[],
  source: number | null,
  destinations: readonly number[],
): string | null {
  if (rows.length === 0) return 'Elige los productos a repartir';
  if (distributionTotal(rows, destinations) <= 0) return 'Escribe cuánto va a cada sucursal';
  if (overflowRows(rows, source, destinations).length > 0) return 'Hay filas que se pasan del stock';
  if (rows.some((row) => destinations.some((dest) => amountProblem(row, dest) !== null))) {
    return 'Revisa las cantidades marcadas';
  }
  return null;
}

/** One target per destination with something positive, each with only its positive lines. */
export function distributionBody(
  rows: readonly DistributionRow[],
  source: number,
  destinations: readonly number[],
  note: string,
): DistributionBody {
  const targets: DistributionBody['targets'] = [];
  for (const dest of destinations) {
    const lines = rows
      .map((row) => ({ row, stored: assigned(row, dest) }))
      .filter(({ stored }) => stored > 0)
      .map(({ row, stored }) => ({
        product_id: row.product.id,
        quantity: serviceQuantity(stored, row.product.sale_mode),
      }));
    if (lines.length > 0) targets.push({ dest_branch_id: dest, lines });
  }
  const trimmed = note.trim();
  return { source_branch_id: source, targets, notes: trimmed === '' ? null : trimmed };
}
