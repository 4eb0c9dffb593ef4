import { roundHalfAway } from './rounding';

// Pesos are whole numbers: amounts are shown without decimals and computed in integers.

const IVA_RATE_PERCENT = 119n;

function wholePesos(value: number, name: string): bigint {
  if (!Number.isSafeInteger(value)) throw new RangeError(`${name} must be whole pesos, got ${value}`);
  return BigInt(value);
}

/** "12990" → "12.990": the Chilean thousands separator, from the right. */
export function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

/** 12990 → "$12.990", -1500 → "-$1.500"; a fractional value is rounded to a whole peso. */
export function formatMoney(amount: number): string {
  if (!Number.isFinite(amount)) return '—';
  const pesos = Math.round(Math.abs(amount));
  const sign = amount < 0 && pesos !== 0 ? '-' : '';
  return `${sign}$${groupThousands(pesos.toFixed(0))}`;
}

/** The net share of a total that includes 19% IVA. */
export function netFromTotal(total: number): number {
  return roundHalfAway(wholePesos(total, 'total') * 100n, IVA_RATE_PERCENT);
}

/** The IVA share, taken as the remainder so that net + IVA always equals the total. */
export function ivaFromTotal(total: number): number {
  return total - netFromTotal(total);
}

/** The amount of a bulk line: unit price times a quantity held in thousandths of the sale unit. */
export function lineAmount(unitPrice: number, quantityThousandths: number): number {
  if (!Number.isSafeInteger(quantityThousandths)) {
    throw new RangeError(`quantity must be whole thousandths, got ${quantityThousandths}`);
  }
  return roundHalfAway(wholePesos(unitPrice, 'unit price') * BigInt(quantityThousandths), 1000n);
}

const MAX_PESO_DIGITS = 15;
// Thousands grouped by "." "," or a blank in threes, or plain digits; then an optional decimal
// part of one or two digits (a three-digit group after a separator is always thousands).
const PESO_TEXT = /^(\d{1,3}(?:([.,\s])\d{3})(?:\2\d{3})*|\d+)(?:[.,](\d{1,2}))?$/;

/**
 * Reads a pasted amount such as "$12.990", "12990" or "$ 12.990,50" into whole pesos (decimals
 * rounded half up); null when the text is not one non-negative amount.
 */
export function parsePesos(text: string): number | null {
  const compact = text.trim().replace(/^(?:CLP\s*)?\$?\s*/i, '');
  const match = PESO_TEXT.exec(compact);
  if (!match) return null;
  const digits = match[1].replace(/\D/g, '').replace(/^0+(?=\d)/, '');
  if (digits.length > MAX_PESO_DIGITS) return null;
  const cents = match[3] ? Number(match[3].padEnd(2, '0')) : 0;
  return Number(digits) + (cents >= 50 ? 1 : 0);
}
