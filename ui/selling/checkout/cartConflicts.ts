// What changed under a cart while it was being charged, as the service says when it refuses the
// sale: a price that is no longer the catalogue's, or stock that ran out meanwhile. The cart takes
// in only that; its lines, discounts, customer and seller stay, and the seller charges again.
import { ApiError, detailOf } from '../../core/api';
import { formatMoney } from '../../core/money';
import { toThousandths } from '../../core/quantity';
import { bulkQuantityText } from '../cart/bulk';
import type { OverSellRequest } from '../cart/lines';
import { unitPrice } from '../cart/totals';
import type { CartLine, CatalogLine } from '../types';

export interface PriceChange {
  /** The line's place in the sale's items, which follow the cart's order. */
  index: number;
  productId: number;
  /** The service's unit price now. */
  price: number;
}

export interface StockShortfall {
  index: number;
  productId: number;
  /** What is free to sell now, in the product's sale unit. */
  available: number;
}

export type CartConflict = { kind: 'prices'; changes: PriceChange[] } | { kind: 'stock'; shortfalls: StockShortfall[] };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function lineEntries(detail: Record<string, unknown>): Record<string, unknown>[] {
  return Array.isArray(detail.lines) ? detail.lines.filter(isRecord) : [];
}

const isIndex = (value: unknown): value is number => Number.isSafeInteger(value) && (value as number) >= 0;

/** The conflict in a refusal of `createSale`, or null when the refusal is of another kind. */
export function readCartConflict(error: unknown): CartConflict | null {
  if (!(error instanceof ApiError) || error.status !== 409) return null;
  const detail = detailOf(error.body);
  if (!isRecord(detail)) return null;
  if (error.code === 'prices_changed') {
    const changes: PriceChange[] = [];
    for (const entry of lineEntries(detail)) {
      const { index, product_id: productId, price } = entry;
      // Prices are whole pesos; anything else is not a price the cart can take.
      if (isIndex(index) && Number.isSafeInteger(productId) && isIndex(price)) {
        changes.push({ index, productId: productId as number, price });
      }
    }
    return { kind: 'prices', changes };
  }
  if (error.code === 'stock_changed') {
    const shortfalls: StockShortfall[] = [];
    for (const entry of lineEntries(detail)) {
      const { index, product_id: productId, available } = entry;
      if (
        isIndex(index) &&
        Number.isSafeInteger(productId) &&
        typeof available === 'number' &&
        Number.isFinite(available)
      ) {
        shortfalls.push({ index, productId: productId as number, available: Math.max(0, available) });
      }
    }
    return { kind: 'stock', shortfalls };
  }
  return null;
}

/** The cart line a conflict speaks of: by its place, or by its product when the places do not agree. */
function lineAt(lines: readonly CartLine[], index: number, productId: number): number {
  const placed = lines[index];
  if (placed?.kind === 'catalog' && placed.product.id === productId) return index;
  return lines.findIndex((line) => line.kind === 'catalog' && line.product.id === productId);
}

export interface RepricedLine {
  name: string;
  before: number;
  after: number;
  /** The sale unit of a bulk product, whose price is per unit of it. */
  unit: string | null;
}

/** The cart with the service's prices, and what changed, in cart order. */
export function applyPriceChanges(
  lines: readonly CartLine[],
  changes: readonly PriceChange[],
): { lines: CartLine[]; repriced: RepricedLine[] } {
  const next = [...lines];
  const repriced: Array<RepricedLine & { at: number }> = [];
  for (const change of changes) {
    const at = lineAt(next, change.index, change.productId);
    const line = next[at] as CatalogLine | undefined;
    if (!line || unitPrice(line) === change.price) continue;
    next[at] = { ...line, product: { ...line.product, price: change.price } };
    const bulk = line.product.sale_mode === 'bulk';
    repriced.push({
      at,
      name: line.product.name,
      before: unitPrice(line),
      after: change.price,
      unit: bulk ? (line.product.sale_unit ?? null) : null,
    });
  }
  repriced.sort((a, b) => a.at - b.at);
  return { lines: next, repriced: repriced.map(({ at: _at, ...rest }) => rest) };
}

function priceText(amount: number, unit: string | null): string {
  return unit ? `${formatMoney(amount)}/${unit}` : formatMoney(amount);
}

/** Tells the seller which prices changed and what to do; null when nothing in the cart changed. */
export function priceChangeMessage(repriced: readonly RepricedLine[]): string | null {
  if (repriced.length === 0) return null;
  const change = (line: RepricedLine) => `${priceText(line.before, line.unit)} → ${priceText(line.after, line.unit)}`;
  const head =
    repriced.length === 1
      ? `Cambió el precio de ${repriced[0].name}: ${change(repriced[0])}.`
      : `Cambiaron estos precios: ${repriced.map((line) => `${line.name} ${change(line)}`).join('; ')}.`;
  return `${head} El carrito ya tiene los precios nuevos: revisa el total con el cliente y vuelve a ingresar el pago.`;
}

export interface StockQuestions {
  /** One over-sell question per unit line, in cart order. */
  questions: OverSellRequest[];
  /** Bulk lines cannot go past the stock: the seller changes their quantity instead. */
  bulkMessages: string[];
}

/** What to ask the seller about lines whose stock ran out while the sale was being charged. */
export function stockQuestions(lines: readonly CartLine[], shortfalls: readonly StockShortfall[]): StockQuestions {
  const found = shortfalls
    .map((shortfall) => ({ shortfall, at: lineAt(lines, shortfall.index, shortfall.productId) }))
    .filter(({ at }) => at >= 0)
    .sort((a, b) => a.at - b.at);
  const questions: OverSellRequest[] = [];
  const bulkMessages: string[] = [];
  const seen = new Set<number>();
  for (const { shortfall, at } of found) {
    if (seen.has(at)) continue;
    seen.add(at);
    const line = lines[at] as CatalogLine;
    const { product } = line;
    if (product.sale_mode === 'bulk') {
      const available = bulkQuantityText(toThousandths(shortfall.available), product.sale_unit);
      bulkMessages.push(`De ${product.name} solo hay ${available}: cambia la cantidad para poder cobrar.`);
    } else {
      questions.push({
        mode: shortfall.available < 1 ? 'add' : 'qty',
        product,
        target: line.qty,
        available: shortfall.available,
      });
    }
  }
  return { questions, bulkMessages };
}
