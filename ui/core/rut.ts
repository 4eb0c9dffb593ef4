// Chilean RUT: a body of digits and a modulus-11 check digit ("0"-"9" or "K").

const WEIGHTS = [2, 3, 4, 5, 6, 7];

/** Keeps only digits and K, upper-cased: " 12.345.678-k " → "12345678K". */
export function cleanRut(raw: string): string {
  return raw.replace(/[^0-9kK]/g, '').toUpperCase();
}

/** The check digit of a body of digits: weights 2..7 repeating from the right; 11 → "0", 10 → "K". */
export function rutCheckDigit(body: string): string {
  if (!/^\d+$/.test(body)) throw new RangeError(`a RUT body is made of digits, got "${body}"`);
  let sum = 0;
  for (let i = 0; i < body.length; i++) {
    sum += Number(body[body.length - 1 - i]) * WEIGHTS[i % WEIGHTS.length];
  }
  const r = 11 - (sum % 11);
  if (r === 11) return '0';
  if (r === 10) return 'K';
  return String(r);
}

function split(cleaned: string): { body: string; checkDigit: string } {
  return { body: cleaned.slice(0, -1), checkDigit: cleaned.slice(-1) };
}

function readableBody(body: string): boolean {
  return /^\d+$/.test(body) && /[1-9]/.test(body);
}

export function isValidRut(raw: string): boolean {
  const cleaned = cleanRut(raw);
  if (cleaned.length < 2) return false;
  const { body, checkDigit } = split(cleaned);
  return readableBody(body) && rutCheckDigit(body) === checkDigit;
}

/**
 * "123456785" → "12.345.678-5": the body grouped in threes from the right, "-" and the check
 * digit. Works on partial input too, so a field can format while the RUT is typed.
 */
export function formatRut(raw: string): string {
  const cleaned = cleanRut(raw);
  if (cleaned.length <= 1) return cleaned;
  const { body, checkDigit } = split(cleaned);
  return `${body.replace(/\B(?=(.{3})+$)/g, '.')}-${checkDigit}`;
}

/**
 * For a RUT whose body reads well but whose check digit is wrong, the same RUT with the right
 * check digit, formatted; null when the RUT is valid or its body cannot be read.
 */
export function suggestRutCorrection(raw: string): string | null {
  const cleaned = cleanRut(raw);
  if (cleaned.length < 2) return null;
  const { body, checkDigit } = split(cleaned);
  if (!readableBody(body)) return null;
  const expected = rutCheckDigit(body);
  return expected === checkDigit ? null : formatRut(body + expected);
}

export type RutFieldState =
  | { kind: 'empty' }
  | { kind: 'valid' }
  /** A full-length RUT whose check digit is wrong: the correction is offered. */
  | { kind: 'correctable'; corrected: string }
  /** A full-length RUT whose body is not a number. */
  | { kind: 'unreadable' }
  /** Invalid and too short or too long to say more. */
  | { kind: 'invalid' };

/**
 * How a RUT field reads while it is typed. Only a RUT of full length (8 or 9 significant
 * characters) gets a specific diagnosis, so a half-typed one is not corrected under the user's fingers.
 */
export function rutFieldState(raw: string): RutFieldState {
  const cleaned = cleanRut(raw);
  if (cleaned === '') return { kind: 'empty' };
  if (isValidRut(cleaned)) return { kind: 'valid' };
  if (cleaned.length === 8 || cleaned.length === 9) {
    const corrected = suggestRutCorrection(cleaned);
    return corrected ? { kind: 'correctable', corrected } : { kind: 'unreadable' };
  }
  return { kind: 'invalid' };
}
