// The new-transfer dialog's rules: where the goods leave from and go to, which products can be
// added (and what a scan says when one cannot), each line's quantity against the source's stock,
// the footer's count and when the transfer may be confirmed.
import { buildCodeIndex, findByCode } from '../selling/catalog/codeIndex';
import { productMatches } from '../selling/catalog/searchRule';
import type { PosProduct } from '../selling/types';
import { readStockAmount, serviceQuantity, storedQuantity, storedText } from './stockQuantity';
import type { Product, StockBranch, StockTransferBody } from './types';

export const MAX_SUGGESTIONS = 20;
export const MAX_NOTES = 500;

/** What one branch holds free of a product (quantity − reserved, at least 0), in stored units. */
export function freeStock(product: Product, branchId: number | null): number {
  if (branchId === null) return 0;
  const entry = product.stocks?.find((stock) => stock.branch_id === branchId);
  if (!entry) return 0;
  const free =
    storedQuantity(entry.quantity, product.sale_mode) - storedQuantity(entry.reserved_quantity, product.sale_mode);
  return Math.max(0, free);
}

/** The source and destination the dialog opens with. */
export function initialTransferBranches(
  branches: StockBranch[],
  givenSource: number | null | undefined,
  product: Product | null | undefined,
): { source: number | null; dest: number | null } {
  if (branches.length === 0) return { source: null, dest: null };
  let source = branches[0].id;
  if (givenSource != null && branches.some((branch) => branch.id === givenSource)) source = givenSource;
  else if (product) {
    const withStock = branches.find((branch) => freeStock(product, branch.id) > 0);
    if (withStock) source = withStock.id;
  }
  const dest = branches.find((branch) => branch.id !== source)?.id ?? null;
  return { source, dest };
}

export interface TransferLine {
  product: Product;
  /** What the quantity field holds. */
  text: string;
}

export function newLine(product: Product, stored = product.sale_mode === 'bulk' ? 1000 : 1): TransferLine {
  return { product, text: storedText(stored, product.sale_mode) };
}

/** The smallest amount a line may move: one unit, or one thousandth of the sale unit. */
export function lineMinimum(_product: Product): number {
  return 1;
}

/** The line's quantity in stored units, or the problem with what was typed. */
export function lineReading(line: TransferLine): { stored: number } | { problem: string } {
  const reading = readStockAmount(line.text, line.product.sale_mode, false);
  if (reading.kind === 'amount') return { stored: reading.stored };
  if (reading.kind === 'invalid') return { problem: reading.message };
  return { problem: 'Escribe la cantidad.' };
}

/**
 * Leaving the field: an empty, zero or negative entry becomes the minimum. A unit quantity typed
 * with a point or a decimal stays as typed, with its message: guessing could move a thousand.
 */
export function settleLineText(line: TransferLine): TransferLine {
  const reading = readStockAmount(line.text, line.product.sale_mode, true);
  if (reading.kind === 'empty' || (reading.kind === 'amount' && reading.stored < lineMinimum(line.product))) {
    return { ...line, text: storedText(lineMinimum(line.product), line.product.sale_mode) };
  }
  if (reading.kind === 'invalid' && !/[.,]/.test(line.text)) {
    return { ...line, text: storedText(lineMinimum(line.product), line.product.sale_mode) };
  }
  return line;
}

/** Whether a line asks for more than the source has. */
export function lineOverStock(line: TransferLine, source: number | null): boolean {
  const reading = lineReading(line);
  return 'stored' in reading && reading.stored > freeStock(line.product, source);
}

/** Products the search offers: active, with stock in the source, not in the list yet, matching the text. */
export function transferSuggestions(
  products: readonly Product[],
  search: string,
  lines: readonly TransferLine[],
  source: number | null,
): Product[] {
  if (search.trim() === '') return [];
  const chosen = new Set(lines.map((line) => line.product.id));
  const found: Product[] = [];
  for (const product of products) {
    if (!product.is_active || chosen.has(product.id) || freeStock(product, source) <= 0) continue;
    if (!productMatches(product as PosProduct, search)) continue;
    found.push(product);
    if (found.length === MAX_SUGGESTIONS) break;
  }
  return found;
}

/** The product of a scanned or typed code among the active products, if any. */
export function productByCode(products: readonly Product[], code: string): Product | undefined {
  const active = products.filter((product) => product.is_active) as PosProduct[];
  return findByCode(buildCodeIndex(active), code.trim()) as Product | undefined;
}

/** A scan in the new-transfer dialog: the list afterwards, and what to tell the user when it did not add. */
export function scanIntoTransfer(
  lines: readonly TransferLine[],
  products: readonly Product[],
  code: string,
  source: number,
  sourceName: string,
): { lines: TransferLine[]; message: string | null } {
  const product = productByCode(products, code);
  if (!product) return { lines: [...lines], message: `No se encontró producto con código "${code.trim()}".` };
  const stock = freeStock(product, source);
  const unit = product.sale_mode === 'bulk' ? 1000 : 1;
  const index = lines.findIndex((line) => line.product.id === product.id);
  if (index >= 0) {
    const line = lines[index];
    const reading = lineReading(line);
    const current = 'stored' in reading ? reading.stored : 0;
    if (current >= stock) {
      return {
        lines: [...lines],
        message: `"${product.name}" tiene ${storedText(stock, product.sale_mode)} disponible(s) en ${sourceName}.`,
      };
    }
    const next = [...lines];
    next[index] = { ...line, text: storedText(Math.min(current + unit, stock), product.sale_mode) };
    return { lines: next, message: null };
  }
  if (stock <= 0) return { lines: [...lines], message: `"${product.name}" no tiene stock en ${sourceName}.` };
  return { lines: [...lines, newLine(product, Math.min(unit, stock))], message: null };
}

/** "Sin productos" or "{n} productos · {m} items", m being the sum of the quantities. */
export function transferSummary(lines: readonly TransferLine[]): string {
  if (lines.length === 0) return 'Sin productos';
  let items = 0;
  for (const line of lines) {
    const reading = lineReading(line);
    if ('stored' in reading) items += serviceQuantity(reading.stored, line.product.sale_mode) * 1000;
  }
  const total = Math.round(items) / 1000;
  const itemsText = Number.isInteger(total) ? String(total) : String(total).replace('.', ',');
  return `${lines.length} ${lines.length === 1 ? 'producto' : 'productos'} · ${itemsText} ${total === 1 ? 'item' : 'items'}`;
}

export interface TransferState {
  source: number | null;
  dest: number | null;
  lines: readonly TransferLine[];
  notes: string;
}

/** Both branches chosen and different, something to move, and every line within the source's stock. */
export function canConfirmTransfer(state: TransferState): boolean {
  if (state.source === null || state.dest === null || state.source === state.dest) return false;
  if (state.lines.length === 0 || state.notes.length > MAX_NOTES) return false;
  return state.lines.every((line) => {
    const reading = lineReading(line);
    return 'stored' in reading && reading.stored > 0 && reading.stored <= freeStock(line.product, state.source);
  });
}

/** The request of a confirmable transfer. */
export function transferBody(state: TransferState): StockTransferBody {
  const notes = state.notes.trim();
  return {
    source_branch_id: state.source as number,
    dest_branch_id: state.dest as number,
    lines: state.lines.map((line) => {
      const reading = lineReading(line);
      return {
        product_id: line.product.id,
        quantity: serviceQuantity('stored' in reading ? reading.stored : 0, line.product.sale_mode),
      };
    }),
    notes: notes === '' ? null : notes,
  };
}
