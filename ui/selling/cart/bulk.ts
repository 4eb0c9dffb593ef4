// The quantity dialog of products sold by weight or measure. Unlike unit products there is no
// "I have it anyway": a bulk quantity cannot go past what the branch holds.
import { formatMoney, lineAmount } from '../../core/money';
import { formatQuantity, parseBulkQuantity, toThousandths } from '../../core/quantity';
import { availableThousandthsIn, otherBranchesWithStock } from '../catalog/stock';
import type { CartLine, CatalogLine, PosProduct } from '../types';
import { findCatalogLine, newCatalogLine, updateCatalogLine } from './lines';

export const BULK_HINT = (unit: string) =>
  `Acepta coma o punto. Ej: 12,30 — pesa primero en la balanza, después ingresa los ${unit}.`;

/** "1,50 kg", "0,125 kg": at least two decimals, a decimal comma and the unit. */
export function bulkQuantityText(thousandths: number, unit: string | null | undefined): string {
  return formatQuantity(thousandths, unit, 2);
}

/** The typed quantity in thousandths, or null when it is not a quantity above zero. */
export function parseBulkInput(text: string): number | null {
  return parseBulkQuantity(text);
}

/** The dialog's starting text for a line already in the cart: "1,5". */
export function bulkInputText(qty: number): string {
  return formatQuantity(toThousandths(qty));
}

export type BranchNamer = (branchId: number) => string;

export interface BulkCheck {
  /** Free to sell in the branch the line takes its stock from; null without a branch. */
  hereThousandths: number | null;
  /** The stock warning to show, if any. */
  message: string | null;
  /** Whether the typed quantity can be confirmed. */
  canConfirm: boolean;
  /** round(quantity × price) when the quantity is valid. */
  total: number | null;
}

function othersList(product: PosProduct, branchId: number | null, unit: string, nameOf: BranchNamer): string {
  return otherBranchesWithStock(product, branchId)
    .sort((a, b) => b.thousandths - a.thousandths)
    .map((branch) => `${bulkQuantityText(branch.thousandths, unit)} en ${nameOf(branch.branchId)}`)
    .join(', ');
}

/** What the dialog says and allows for a typed quantity (thousandths, or null when invalid). */
export function checkBulkQuantity(
  product: PosProduct,
  line: CatalogLine | null,
  activeBranchId: number | null,
  thousandths: number | null,
  nameOf: BranchNamer,
): BulkCheck {
  const branchId = line?.stockBranchId ?? activeBranchId;
  const unit = product.sale_unit ?? '';
  const hereThousandths = branchId === null ? null : availableThousandthsIn(product, branchId);
  const total = thousandths === null ? null : lineAmount(Math.round(product.price), thousandths);
  if (product.tracks_stock === false) {
    return { hereThousandths, message: null, canConfirm: thousandths !== null, total };
  }
  const here = hereThousandths ?? 0;
  const others = othersList(product, branchId, unit, nameOf);
  if (here <= 0) {
    const message =
      others === ''
        ? 'Este producto no tiene stock en ninguna sucursal.'
        : `En esta sucursal no queda stock. Hay ${others}. Cambia de sucursal para vender desde ahí.`;
    return { hereThousandths, message, canConfirm: false, total };
  }
  if (thousandths !== null && thousandths > here) {
    const also = others === '' ? '' : ` También hay ${others}.`;
    return {
      hereThousandths,
      message: `Solo hay ${bulkQuantityText(here, unit)} en esta sucursal. No puedes vender más que eso.${also}`,
      canConfirm: false,
      total,
    };
  }
  return { hereThousandths, message: null, canConfirm: thousandths !== null, total };
}

/** "1,50 kg × $2.490 = $3.735" pieces for the "Total a cobrar" row. */
export function bulkTotalText(
  product: PosProduct,
  thousandths: number,
): { quantity: string; price: string; total: string } {
  return {
    quantity: bulkQuantityText(thousandths, product.sale_unit),
    price: formatMoney(product.price),
    total: formatMoney(lineAmount(Math.round(product.price), thousandths)),
  };
}

export type BulkResult = { kind: 'cart'; lines: CartLine[] } | { kind: 'error'; message: string };

/**
 * Confirms a bulk quantity: an existing line takes it; a new line sells from the branch of the sale
 * when it holds that much, else from the first other branch that does.
 */
export function confirmBulkQuantity(
  lines: readonly CartLine[],
  product: PosProduct,
  thousandths: number,
  activeBranchId: number | null,
): BulkResult {
  const qty = thousandths / 1000;
  if (findCatalogLine(lines, product.id)) {
    return { kind: 'cart', lines: updateCatalogLine(lines, product.id, { qty }) };
  }
  if (product.tracks_stock === false) return { kind: 'cart', lines: [...lines, newCatalogLine(product, qty, null)] };
  if (activeBranchId !== null && availableThousandthsIn(product, activeBranchId) >= thousandths) {
    return { kind: 'cart', lines: [...lines, newCatalogLine(product, qty, null)] };
  }
  const elsewhere = otherBranchesWithStock(product, activeBranchId).find((branch) => branch.thousandths >= thousandths);
  if (elsewhere) return { kind: 'cart', lines: [...lines, newCatalogLine(product, qty, elsewhere.branchId)] };
  return {
    kind: 'error',
    message: `"${product.name}" no tiene ${formatQuantity(thousandths, null, 2)} ${product.sale_unit ?? ''} disponibles en ninguna sucursal`,
  };
}
