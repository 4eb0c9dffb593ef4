// Quantities typed in the stock dialogs, read for one product: whole units for a product sold by
// unit, up to three decimals of the sale unit for a bulk one (held as whole thousandths). A unit
// quantity written "1.000" is refused instead of guessed: in Chile that point groups thousands.
import { formatQuantity, type SaleMode, toThousandths } from '../core/quantity';

/** What a typed amount says: an amount in stored units (units, or thousandths for bulk), nothing typed, or a problem to show. */
export type AmountReading =
  { kind: 'amount'; stored: number } | { kind: 'empty' } | { kind: 'invalid'; message: string };

export const AMBIGUOUS_UNITS = 'Escribe las unidades sin punto: 1 o 1000.';
export const WHOLE_UNITS = 'Este producto se cuenta por unidades: escribe un número entero.';
export const BULK_DECIMALS = 'Hasta 3 decimales (milésimas).';
export const ABOVE_ZERO = 'La cantidad debe ser mayor que 0.';
export const NOT_A_NUMBER = 'Escribe un número.';

const MAX_WHOLE_DIGITS = 9;

/**
 * Reads a typed amount. `signed` lets a sign through (+5, -3 or −3 with the minus sign U+2212);
 * otherwise the amount must be above zero. A comma counts as the decimal point.
 */
export function readStockAmount(text: string, saleMode: SaleMode, signed: boolean): AmountReading {
  let rest = text.trim().replace(/\u2212/g, '-');
  let sign = 1;
  if (rest.startsWith('+') || rest.startsWith('-')) {
    if (rest.startsWith('-')) sign = -1;
    rest = rest.slice(1).trim();
    if (!signed && sign < 0)
      return rest === '' ? { kind: 'invalid', message: NOT_A_NUMBER } : { kind: 'invalid', message: ABOVE_ZERO };
  }
  if (rest === '') return { kind: 'empty' };
  const match = /^(\d*)(?:([.,])(\d*))?$/.exec(rest);
  if (!match || (match[1] === '' && (match[3] ?? '') === '')) return { kind: 'invalid', message: NOT_A_NUMBER };
  const [, whole, separator, fraction = ''] = match;
  if (whole.replace(/^0+(?=\d)/, '').length > MAX_WHOLE_DIGITS) return { kind: 'invalid', message: NOT_A_NUMBER };
  let stored: number;
  if (saleMode === 'unit') {
    if (separator !== undefined) {
      const grouped = separator === '.' && /^\d{1,3}$/.test(whole) && /^\d{3}$/.test(fraction);
      return { kind: 'invalid', message: grouped ? AMBIGUOUS_UNITS : WHOLE_UNITS };
    }
    stored = Number(whole);
  } else {
    const decimals = fraction.replace(/0+$/, '');
    if (decimals.length > 3) return { kind: 'invalid', message: BULK_DECIMALS };
    stored = Number(whole || '0') * 1000 + Number(decimals.padEnd(3, '0'));
  }
  if (!signed && stored <= 0) return { kind: 'invalid', message: ABOVE_ZERO };
  return { kind: 'amount', stored: sign * stored || 0 };
}

/** A stored amount as the service takes it: units as they are, thousandths as a decimal number. */
export function serviceQuantity(stored: number, saleMode: SaleMode): number {
  return saleMode === 'bulk' ? stored / 1000 : stored;
}

/** A quantity the service sent, in stored units. */
export function storedQuantity(quantity: number | null | undefined, saleMode: SaleMode): number {
  if (typeof quantity !== 'number' || !Number.isFinite(quantity)) return 0;
  return saleMode === 'bulk' ? toThousandths(quantity) : Math.round(quantity);
}

/** A stored amount as people read it: 3, or 1,25 with a decimal comma. */
export function storedText(stored: number, saleMode: SaleMode): string {
  return saleMode === 'bulk' ? formatQuantity(stored) : String(stored);
}
