// Stock as the counter sees it: what is free to sell in a branch is what it holds minus what is
// reserved for someone, never below zero. Worked in whole thousandths so bulk stock stays exact.
import { toThousandths } from '../../core/quantity';
import type { BranchStock, PosProduct } from '../types';

function thousandthsOf(value: number | null | undefined): number {
  return typeof value === 'number' && Number.isFinite(value) ? toThousandths(value) : 0;
}

function entryAvailable(entry: BranchStock): number {
  return Math.max(0, thousandthsOf(entry.quantity) - thousandthsOf(entry.reserved_quantity));
}

function stocksOf(product: PosProduct): BranchStock[] {
  return Array.isArray(product.stocks) ? product.stocks : [];
}

/** Free to sell in a branch, in thousandths; nothing when the product has no entry there. */
export function availableThousandthsIn(product: PosProduct, branchId: number | null): number {
  if (branchId === null) return 0;
  const entry = stocksOf(product).find((stock) => stock.branch_id === branchId);
  return entry ? entryAvailable(entry) : 0;
}

/** Free to sell in a branch, in the product's own unit. */
export function availableIn(product: PosProduct, branchId: number | null): number {
  return availableThousandthsIn(product, branchId) / 1000;
}

/** Free to sell over every branch, in thousandths. */
export function totalAvailableThousandths(product: PosProduct): number {
  let total = 0;
  for (const entry of stocksOf(product)) total += entryAvailable(entry);
  return total;
}

/** Free to sell in the branches other than this one, in thousandths. */
export function otherAvailableThousandths(product: PosProduct, branchId: number | null): number {
  return totalAvailableThousandths(product) - availableThousandthsIn(product, branchId);
}

/** The plain sum of what the branches hold, reservations included: what the listing calls "in stock". */
export function summedQuantity(product: PosProduct): number {
  let total = 0;
  for (const entry of stocksOf(product)) total += thousandthsOf(entry.quantity);
  return total / 1000;
}

/** Other branches with something free to sell, in the order of the product's stock entries. */
export function otherBranchesWithStock(
  product: PosProduct,
  branchId: number | null,
): Array<{ branchId: number; thousandths: number }> {
  const found: Array<{ branchId: number; thousandths: number }> = [];
  for (const entry of stocksOf(product)) {
    if (entry.branch_id === branchId) continue;
    const thousandths = entryAvailable(entry);
    if (thousandths > 0) found.push({ branchId: entry.branch_id, thousandths });
  }
  return found;
}
