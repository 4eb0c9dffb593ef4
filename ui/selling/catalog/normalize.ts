// How product texts and what the seller types are compared: without accents and without case, so
// "cafe" finds "Café" and "CAFÉ" alike.

const COMBINING_MARKS = /[\u0300-\u036f]/g;
// Plain ASCII needs no decomposition; most names and every code are, and this runs over whole catalogues.
const NON_ASCII = /[\u0080-\uffff]/;

/** "Café Molido" → "cafe molido". */
export function normalizeText(text: string | null | undefined): string {
  if (!text) return '';
  if (!NON_ASCII.test(text)) return text.toLowerCase();
  return text.normalize('NFD').replace(COMBINING_MARKS, '').toLowerCase();
}

/** "0012345" → "12345": labels printed with padding still find their code. */
export function stripZeros(text: string): string {
  let start = 0;
  while (start < text.length && text.charCodeAt(start) === 48) start += 1;
  return start === 0 ? text : text.slice(start);
}

/**
 * The normalised text of a displayed string with, for every character of it, the index in the
 * displayed string it came from, so that marks found in the normalised text can be drawn on the
 * original one.
 */
export function normalizeWithOrigins(text: string): { normalized: string; origins: number[] } {
  let normalized = '';
  const origins: number[] = [];
  let index = 0;
  for (const char of text) {
    const piece = normalizeText(char);
    normalized += piece;
    for (let i = 0; i < piece.length; i++) origins.push(index);
    index += char.length;
  }
  return { normalized, origins };
}
