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
