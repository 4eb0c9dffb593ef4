// Which characters of a displayed text the search found, so a tile can mark them.
import { normalizeText, normalizeWithOrigins, stripZeros } from './normalize';

export interface TextPiece {
  text: string;
  marked: boolean;
}

function occurrences(haystack: string, needle: string, wholeWord: boolean): Array<[number, number]> {
  const found: Array<[number, number]> = [];
  if (needle === '') return found;
  let from = 0;
  for (;;) {
    const at = haystack.indexOf(needle, from);
    if (at < 0) break;
    const end = at + needle.length;
    const isWhole = (at === 0 || /\s/.test(haystack[at - 1])) && (end === haystack.length || /\s/.test(haystack[end]));
    if (!wholeWord || isWhole) found.push([at, end]);
    from = at + 1;
  }
  return found;
}

function merge(ranges: Array<[number, number]>): Array<[number, number]> {
  const sorted = [...ranges].sort((a, b) => a[0] - b[0]);
  const merged: Array<[number, number]> = [];
  for (const [start, end] of sorted) {
    const last = merged[merged.length - 1];
    if (last && start <= last[1]) last[1] = Math.max(last[1], end);
    else merged.push([start, end]);
  }
  return merged;
}

/**
 * Splits a displayed text into marked and unmarked pieces: every occurrence of the query, else of
 * the query without leading zeros, else of each of its words (one-letter words only standing alone).
 */
export function highlightPieces(text: string, query: string): TextPiece[] {
  const q = normalizeText(query).trim();
  if (text === '' || q === '') return text === '' ? [] : [{ text, marked: false }];
  const { normalized, origins } = normalizeWithOrigins(text);
  let ranges = occurrences(normalized, q, false);
  const qz = stripZeros(q);
  if (ranges.length === 0 && qz !== '' && qz !== q) ranges = occurrences(normalized, qz, false);
  if (ranges.length === 0) {
    for (const word of q.split(/\s+/)) {
      if (word !== '') ranges.push(...occurrences(normalized, word, word.length < 2));
    }
  }
  if (ranges.length === 0) return [{ text, marked: false }];
  const pieces: TextPiece[] = [];
  let cursor = 0;
  for (const [start, end] of merge(ranges)) {
    const from = origins[start];
    // The end maps to the character after the last marked one, whole, accents included.
    const to = end < origins.length ? origins[end] : text.length;
    if (from > cursor) pieces.push({ text: text.slice(cursor, from), marked: false });
    if (to > from) pieces.push({ text: text.slice(from, to), marked: true });
    cursor = Math.max(cursor, to);
  }
  if (cursor < text.length) pieces.push({ text: text.slice(cursor), marked: false });
  return pieces;
}
