// The internal barcode the service gives a product without one of its own: "2", the company as
// three digits, the product as eight, and the EAN-13 check digit.
import { ean13CheckDigit, isValidEan13 } from '../selling/catalog/ean13';

export function internalBarcode(companyId: number | null | undefined, productId: number | null | undefined) {
  if (!Number.isInteger(companyId) || !Number.isInteger(productId)) return null;
  const company = companyId as number;
  const product = productId as number;
  if (company < 0 || company > 999 || product < 0 || product > 99_999_999) return null;
  const first12 = `2${String(company).padStart(3, '0')}${String(product).padStart(8, '0')}`;
  return `${first12}${ean13CheckDigit(first12)}`;
}

/** Thirteen digits whose last one is not their EAN-13 check digit: worth a warning, never a refusal. */
export function hasWrongCheckDigit(code: string): boolean {
  const trimmed = code.trim();
  return /^\d{13}$/.test(trimmed) && !isValidEan13(trimmed);
}

export const CHECK_DIGIT_WARNING =
  'Son 13 dígitos, pero el último no corresponde a un EAN-13 estándar. Si lo copiaste de un código de proveedor, conviene revisarlo. Si es un código propio, no hay nada que corregir: la etiqueta se imprime con este número exacto.';
