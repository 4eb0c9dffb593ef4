// Looking a scanned code up: exactly, without the zeros a label may pad it with, and by its first
// twelve digits for EAN-13 labels printed with a wrong last digit.
import type { PosProduct } from '../types';
import { stripZeros } from './normalize';

export interface CodeIndex {
  /** Code → product; a later product with the same code wins. */
  exact: Map<string, PosProduct>;
  /** Code without leading zeros → products. */
  withoutZeros: Map<string, PosProduct[]>;
  /** First twelve digits of a 13-digit code → products. */
  byPrefix12: Map<string, PosProduct[]>;
}

const THIRTEEN_DIGITS = /^\d{13}$/;

function push(map: Map<string, PosProduct[]>, key: string, product: PosProduct): void {
  const list = map.get(key);
  if (!list) map.set(key, [product]);
  else if (!list.includes(product)) list.push(product);
}

export function buildCodeIndex(products: readonly PosProduct[]): CodeIndex {
  const index: CodeIndex = { exact: new Map(), withoutZeros: new Map(), byPrefix12: new Map() };
  for (const product of products) {
    for (const raw of [product.barcode, product.sku]) {
      if (typeof raw !== 'string' || raw === '') continue;
      const code = raw.toLowerCase();
      index.exact.set(code, product);
      push(index.withoutZeros, stripZeros(code), product);
      if (THIRTEEN_DIGITS.test(code)) push(index.byPrefix12, code.slice(0, 12), product);
    }
  }
  return index;
}

/** The product of a code: exactly; else without leading zeros exactly; else the only one without zeros. */
export function findByCode(index: CodeIndex, text: string): PosProduct | undefined {
  const code = text.toLowerCase();
  const exact = index.exact.get(code);
  if (exact) return exact;
  const stripped = stripZeros(code);
  if (stripped === '') return undefined;
  const exactStripped = index.exact.get(stripped);
  if (exactStripped) return exactStripped;
  const candidates = index.withoutZeros.get(stripped);
  return candidates?.length === 1 ? candidates[0] : undefined;
}

/** Products whose 13-digit code shares the first twelve digits of a text. */
export function findByPrefix12(index: CodeIndex, text: string): PosProduct[] {
  return index.byPrefix12.get(text.slice(0, 12).toLowerCase()) ?? [];
}

/** The two indexes of a catalogue: the active products it sells, and the archived ones. */
export interface CatalogIndexes {
  active: CodeIndex;
  archived: CodeIndex;
}

export function buildCatalogIndexes(products: readonly PosProduct[], archived: readonly PosProduct[]): CatalogIndexes {
  return {
    active: buildCodeIndex(products.filter((product) => product.is_active !== false)),
    archived: buildCodeIndex(archived),
  };
}
