/** Two letters for an account's round badge: "Ana" → "AN", "Ana María Soto" → "AS", "" → "?". */
export function accountInitials(name: string | null | undefined): string {
  const words = (name ?? '')
    .trim()
    .split(/\s+/)
    .filter((w) => w !== '');
  if (words.length === 0) return '?';
  const letters =
    words.length === 1 ? [...words[0]].slice(0, 2).join('') : [...words[0]][0] + [...words[words.length - 1]][0];
  return letters.toUpperCase();
}
