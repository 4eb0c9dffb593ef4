// Unit products sell in whole units; bulk products in decimal amounts of their sale unit, which
// the client holds as whole thousandths so that amounts computed from them stay exact.

export type SaleMode = 'unit' | 'bulk';

const MAX_WHOLE_DIGITS = 9;

/** A decimal quantity as the service sends it (1.25) → whole thousandths (1250). */
export function toThousandths(quantity: number): number {
  if (!Number.isFinite(quantity)) throw new RangeError(`quantity must be a finite number, got ${quantity}`);
  const thousandths = Math.round(Math.abs(quantity) * 1000);
  return quantity < 0 && thousandths !== 0 ? -thousandths : thousandths;
}

/** Whole thousandths (1250) → the decimal quantity the service expects (1.25). */
export function fromThousandths(thousandths: number): number {
  return thousandths / 1000;
}

/**
 * Reads a bulk quantity typed with a decimal comma or point ("1,25", "0.5", ",75") into whole
 * thousandths above zero; null for anything else, including more than three significant decimals.
 */
export function parseBulkQuantity(text: string): number | null {
  const match = /^(\d*)(?:[.,](\d*))?$/.exec(text.trim());
  if (!match) return null;
  const whole = match[1];
  const decimals = (match[2] ?? '').replace(/0+$/, '');
  if (whole === '' && (match[2] ?? '') === '') return null;
  if (decimals.length > 3) return null;
  const wholeValue = whole.replace(/^0+(?=\d)/, '');
  if (wholeValue.length > MAX_WHOLE_DIGITS) return null;
  const thousandths = Number(wholeValue || '0') * 1000 + Number(decimals.padEnd(3, '0'));
  return thousandths > 0 ? thousandths : null;
}

/** Reads a whole number of units, at least one; null for anything else. */
export function parseUnitQuantity(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const digits = trimmed.replace(/^0+(?=\d)/, '');
  if (digits.length > MAX_WHOLE_DIGITS) return null;
  const units = Number(digits);
  return units >= 1 ? units : null;
}

/**
 * Whole thousandths shown with a decimal comma, up to three decimals with trailing zeros trimmed
 * down to `minDecimals`, and the unit after a blank: 1250 → "1,25 kg".
 */
export function formatQuantity(thousandths: number, unit?: string | null, minDecimals = 0): string {
  if (!Number.isSafeInteger(thousandths))
    throw new RangeError(`quantity must be whole thousandths, got ${thousandths}`);
  const magnitude = Math.abs(thousandths);
  const whole = Math.floor(magnitude / 1000);
  let decimals = String(magnitude % 1000).padStart(3, '0');
  const keep = Math.min(Math.max(minDecimals, 0), 3);
  while (decimals.length > keep && decimals.endsWith('0')) decimals = decimals.slice(0, -1);
  const sign = thousandths < 0 ? '-' : '';
  const number = decimals ? `${sign}${whole},${decimals}` : `${sign}${whole}`;
  return unit ? `${number} ${unit}` : number;
}

/**
 * A line or stock quantity of a product as the service sends it: whole units for unit products,
 * and for bulk products at least two decimals and the sale unit ("1,50 kg", "0,125 kg").
 */
export function formatSaleQuantity(quantity: number, saleMode: SaleMode, saleUnit?: string | null): string {
  const thousandths = toThousandths(quantity);
  if (saleMode === 'bulk') return formatQuantity(thousandths, saleUnit, 2);
  return formatQuantity(thousandths);
}
