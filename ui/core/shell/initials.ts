/**
 * The round badge shown in place of a picture: the first letters of the first two words, upper
 * case ("Almacén Soto Hermanos" → "AS", "Ana" → "A"), or the fallback when there are no words.
 */
export function badgeInitials(text: string | null | undefined, fallback: string): string {
  const words = (typeof text === 'string' ? text : '')
    .trim()
    .split(/\s+/)
    .filter((word) => word !== '');
  if (words.length === 0) return fallback;
  return words
    .slice(0, 2)
    .map((word) => [...word][0])
    .join('')
    .toUpperCase();
}
