// Every computed peso amount goes through this one rounding so that the client and the
// service agree to the peso; the service's helper passes the same table of cases.

type IntegerInput = number | bigint;

function toBigInt(value: IntegerInput, name: string): bigint {
  if (typeof value === 'bigint') return value;
  if (!Number.isSafeInteger(value)) {
    throw new RangeError(`${name} must be a safe integer, got ${value}`);
  }
  return BigInt(value);
}

/**
 * Rounds numerator / denominator to a whole number once, halves away from zero, so a refund
 * rounds to exactly the negative of its sale. Works in BigInt so large amounts stay exact.
 */
export function roundHalfAway(numerator: IntegerInput, denominator: IntegerInput): number {
  let n = toBigInt(numerator, 'numerator');
  let d = toBigInt(denominator, 'denominator');
  if (d === 0n) throw new RangeError('denominator must not be zero');
  if (d < 0n) {
    n = -n;
    d = -d;
  }
  const negative = n < 0n;
  const magnitude = negative ? -n : n;
  // Twice the remainder against the denominator decides the half without fractions.
  let quotient = magnitude / d;
  if ((magnitude % d) * 2n >= d) quotient += 1n;
  const result = negative ? -quotient : quotient;
  const asNumber = Number(result);
  if (!Number.isSafeInteger(asNumber)) {
    throw new RangeError(`rounded amount ${result} is beyond the exact integer range`);
  }
  return asNumber;
}
