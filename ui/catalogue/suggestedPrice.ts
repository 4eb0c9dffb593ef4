// The price a product's cost suggests: cost plus its category's margin, raised to the next price
// ending in 990. Computed on exact fractions, since a float product such as 900 × 1.1 lands just
// above 990 and would jump a whole thousand.

const ENDING = 990n;
const STEP = 1000n;
const MAX_DECIMALS = 6;

/** A finite number as an exact fraction with a power-of-ten denominator. */
function exact(value: number): { num: bigint; den: bigint } {
  const text = value.toFixed(MAX_DECIMALS).replace(/\.?0+$/, '');
  const [whole, decimals = ''] = text.split('.');
  const den = 10n ** BigInt(decimals.length);
  return { num: BigInt(whole + decimals), den };
}

/**
 * The margin (percent) for a category: its own entry, else "_default", else none. Names are
 * compared trimmed, as the margins were stored.
 */
export function marginFor(margins: Record<string, number> | null | undefined, category: string | null | undefined) {
  if (!margins) return null;
  const name = category?.trim() ?? '';
  const own = name !== '' ? margins[name] : undefined;
  if (typeof own === 'number' && Number.isFinite(own)) return own;
  const fallback = margins._default;
  return typeof fallback === 'number' && Number.isFinite(fallback) ? fallback : null;
}

/**
 * The suggested price for a cost and a margin in percent: 990 when cost × (1 + margin/100) is at
 * most 990, else the next price ending in 990 at or above it; null without a cost or a margin.
 */
export function suggestedPrice(cost: number | null | undefined, margin: number | null | undefined): number | null {
  if (typeof cost !== 'number' || !Number.isFinite(cost) || cost <= 0) return null;
  if (typeof margin !== 'number' || !Number.isFinite(margin)) return null;
  const c = exact(cost);
  const m = exact(margin);
  // x = c.num / c.den × (100 × m.den + m.num) / (100 × m.den)
  const num = c.num * (100n * m.den + m.num);
  const den = c.den * 100n * m.den;
  if (num <= ENDING * den) return Number(ENDING);
  const over = num - ENDING * den;
  const steps = (over + STEP * den - 1n) / (STEP * den);
  return Number(steps * STEP + ENDING);
}
