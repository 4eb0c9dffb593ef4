// How the list shows a product's stock per branch: available quantities, their state, and bulk
// amounts with a decimal comma.
import type { BranchStockEntry, Product, StockBranch } from './types';

export type StockState = 'out' | 'low' | 'fine';

/** Bulk amounts with two to four decimals (1.5 → "1,50", 0.1234 → "0,1234"); units as they are. */
export function formatQuantity(quantity: number, bulk: boolean): string {
  if (!bulk) return String(quantity);
  let text = quantity.toFixed(4);
  while (text.endsWith('0') && text.length - text.indexOf('.') > 3) text = text.slice(0, -1);
  return text.replace('.', ',');
}

export function entryState(entry: BranchStockEntry | undefined): StockState {
  const quantity = entry?.quantity ?? 0;
  if (quantity <= 0) return 'out';
  if (entry?.reorder_point !== null && entry?.reorder_point !== undefined && quantity <= entry.reorder_point) {
    return 'low';
  }
  return 'fine';
}

export interface StockLineView {
  branch: StockBranch;
  available: number;
  reserved: number;
  state: StockState;
}

/** One line per visible branch, counter branches first, then warehouses. */
export function stockLines(product: Product, visible: StockBranch[]): StockLineView[] {
  const ordered = [
    ...visible.filter((branch) => branch.sells_at_counter !== false),
    ...visible.filter((branch) => branch.sells_at_counter === false),
  ];
  return ordered.map((branch) => {
    const entry = product.stocks?.find((stock) => stock.branch_id === branch.id);
    const reserved = entry?.reserved_quantity ?? 0;
    return { branch, available: (entry?.quantity ?? 0) - reserved, reserved, state: entryState(entry) };
  });
}

/** The single pill of a shop with one stock branch. */
export function totalPill(product: Product): { text: string; state: StockState } {
  const total = product.total_stock ?? 0;
  const bulk = product.sale_mode === 'bulk';
  const unit = product.sale_unit ?? '';
  if (total <= 0) return { text: 'Agotado', state: 'out' };
  const low = (product.stocks ?? []).some(
    (entry) =>
      entry.reorder_point !== null && entry.reorder_point !== undefined && entry.quantity <= entry.reorder_point,
  );
  const amount = bulk ? `${formatQuantity(total, true)} ${unit}` : String(total);
  if (low) return { text: `${amount} (bajo)`, state: 'low' };
  if (bulk) return { text: amount, state: 'fine' };
  return { text: total === 1 ? '1 unidad' : `${total} unidades`, state: 'fine' };
}

/** A fold of the stock cell when more than four branches are visible: counters or warehouses. */
export interface StockGroupView {
  key: 'counters' | 'warehouses';
  label: string;
  count: number;
  available: number;
  state: StockState;
  names: string;
  lines: StockLineView[];
}

export const MAX_LISTED_BRANCHES = 4;

/** "Locales" and "Bodegas" (singular for one), each with its summed availability and combined state. */
export function stockGroups(lines: StockLineView[]): StockGroupView[] {
  const groups: StockGroupView[] = [];
  const make = (key: StockGroupView['key'], one: string, many: string, members: StockLineView[]) => {
    if (members.length === 0) return;
    const available = members.reduce((sum, line) => sum + line.available, 0);
    const state: StockState = available <= 0 ? 'out' : members.some((line) => line.state === 'low') ? 'low' : 'fine';
    groups.push({
      key,
      label: members.length === 1 ? one : many,
      count: members.length,
      available,
      state,
      names: members.map((line) => line.branch.name).join(', '),
      lines: members,
    });
  };
  make(
    'counters',
    'Local',
    'Locales',
    lines.filter((line) => line.branch.sells_at_counter !== false),
  );
  make(
    'warehouses',
    'Bodega',
    'Bodegas',
    lines.filter((line) => line.branch.sells_at_counter === false),
  );
  return groups;
}

/** The committed-stock explanation, numbers with a decimal comma. */
export function reservedExplanation(available: number, quantity: number, reserved: number, bulk: boolean): string {
  const n = (value: number) => (bulk ? formatQuantity(value, true) : String(value).replace('.', ','));
  const verb = reserved === 1 ? 'está comprometida' : 'están comprometidas';
  return `Disponible ${n(available)}: hay ${n(quantity)} en la sucursal y ${n(reserved)} ya ${verb} en pedidos web pendientes (todavía no se descuentan del físico).`;
}
