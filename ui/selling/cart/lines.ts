// Building the cart: what adding a product or changing a quantity does, given what the branches
// hold. A unit product never silently goes past the recorded stock: the seller confirms that the
// piece is there. Bulk products open their quantity dialog instead.
import { toThousandths } from '../../core/quantity';
import { availableThousandthsIn, otherBranchesWithStock } from '../catalog/stock';
import type { CartLine, CatalogLine, PosProduct } from '../types';

export type OverSellMode = 'add' | 'qty';

export interface OverSellRequest {
  mode: OverSellMode;
  product: PosProduct;
  /** The quantity the line would have. */
  target: number;
  /** What the system records as free to sell, in the product's unit. */
  available: number;
}

export type CartChange =
  | { kind: 'cart'; lines: CartLine[] }
  | { kind: 'bulk'; product: PosProduct; line: CatalogLine | null }
  | { kind: 'oversell'; request: OverSellRequest };

export function newCatalogLine(
  product: PosProduct,
  qty: number,
  stockBranchId: number | null,
  sellWithoutStock = false,
): CatalogLine {
  const line: CatalogLine = {
    kind: 'catalog',
    product,
    qty,
    stockBranchId,
    pendingDelivery: false,
    deliveryNotes: '',
    discountValue: 0,
    discountType: 'amount',
    discountOpen: false,
  };
  if (sellWithoutStock) line.sellWithoutStock = true;
  return line;
}

export function findCatalogLine(lines: readonly CartLine[], productId: number): CatalogLine | null {
  for (const line of lines) if (line.kind === 'catalog' && line.product.id === productId) return line;
  return null;
}

function replaceLine(lines: readonly CartLine[], productId: number, patch: Partial<CatalogLine>): CartLine[] {
  return lines.map((line) => (line.kind === 'catalog' && line.product.id === productId ? { ...line, ...patch } : line));
}

/** The branch a line's stock leaves from. */
export function lineStockBranch(line: CatalogLine, activeBranchId: number | null): number | null {
  return line.stockBranchId ?? activeBranchId;
}

/** Whether a line is held to the recorded stock. */
function limitedByStock(line: CatalogLine): boolean {
  return line.product.tracks_stock !== false && line.sellWithoutStock !== true;
}

/** A tap on a product: a new line, one more unit, the bulk dialog, or the over-sell question. */
export function addProduct(lines: readonly CartLine[], product: PosProduct, activeBranchId: number | null): CartChange {
  const existing = findCatalogLine(lines, product.id);
  if (product.sale_mode === 'bulk') return { kind: 'bulk', product, line: existing };
  if (existing) return setLineQuantity(lines, product.id, existing.qty + 1, activeBranchId);
  if (product.tracks_stock === false || availableThousandthsIn(product, activeBranchId) >= 1000) {
    return { kind: 'cart', lines: [...lines, newCatalogLine(product, 1, null)] };
  }
  const elsewhere = otherBranchesWithStock(product, activeBranchId).find((branch) => branch.thousandths >= 1000);
  if (elsewhere) return { kind: 'cart', lines: [...lines, newCatalogLine(product, 1, elsewhere.branchId)] };
  return { kind: 'oversell', request: { mode: 'add', product, target: 1, available: 0 } };
}

/** A new quantity for a unit line: removed at zero, asked about beyond the recorded stock. */
export function setLineQuantity(
  lines: readonly CartLine[],
  productId: number,
  qty: number,
  activeBranchId: number | null,
): CartChange {
  const line = findCatalogLine(lines, productId);
  if (!line) return { kind: 'cart', lines: [...lines] };
  if (qty <= 0) return { kind: 'cart', lines: removeCatalogLine(lines, productId) };
  if (limitedByStock(line)) {
    const available = availableThousandthsIn(line.product, lineStockBranch(line, activeBranchId));
    if (toThousandths(qty) > available) {
      return {
        kind: 'oversell',
        request: { mode: 'qty', product: line.product, target: qty, available: available / 1000 },
      };
    }
  }
  return { kind: 'cart', lines: replaceLine(lines, productId, { qty }) };
}

/** The seller has the piece: the line takes the quantity and stops being held to the recorded stock. */
export function confirmOverSell(lines: readonly CartLine[], request: OverSellRequest): CartLine[] {
  if (findCatalogLine(lines, request.product.id)) {
    return replaceLine(lines, request.product.id, { qty: request.target, sellWithoutStock: true });
  }
  return [...lines, newCatalogLine(request.product, request.target, null, true)];
}

export function removeCatalogLine(lines: readonly CartLine[], productId: number): CartLine[] {
  return lines.filter((line) => !(line.kind === 'catalog' && line.product.id === productId));
}

export function updateCatalogLine(
  lines: readonly CartLine[],
  productId: number,
  patch: Partial<Omit<CatalogLine, 'kind' | 'product'>>,
): CartLine[] {
  return replaceLine(lines, productId, patch);
}
