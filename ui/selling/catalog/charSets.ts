// A search starts with one character, and one character finds most of a large catalogue. For such
// a query the products are scored from which letters and digits each of their fields holds, starts
// with or starts a word with: sets of bits worked out once per catalogue, so the first keystroke
// reads a few numbers per product instead of every text.
import type { SearchEntry } from './searchRule';

/** Letters a–z are bits 0–25 and digits 0–9 bits 26–35; any other character has none. */
function bitOf(code: number): number {
  if (code >= 97 && code <= 122) return code - 97;
  if (code >= 48 && code <= 57) return code - 48 + 26;
  return -1;
}

const NONE = 255;

/** Each set holds two 32-bit words per product: bits 0–31 at 2·position, bits 32–35 right after. */
export interface CharSets {
  codeHolds: Uint32Array;
  /** First characters of the codes, and of the codes without their leading zeros. */
  codeStarts: Uint32Array;
  nameHolds: Uint32Array;
  /** First characters of the words of the name, the name's own first one included. */
  wordStarts: Uint32Array;
  brandHolds: Uint32Array;
  /** The bit of the first character of the name, of the brand; `NONE` when there is none. */
  nameFirst: Uint8Array;
  brandFirst: Uint8Array;
}

function add(set: Uint32Array, position: number, code: number): void {
  const bit = bitOf(code);
  if (bit >= 0) set[2 * position + (bit >> 5)] |= 1 << (bit & 31);
}

function addAll(set: Uint32Array, position: number, text: string): void {
  for (let i = 0; i < text.length; i++) add(set, position, text.charCodeAt(i));
}

function firstBit(text: string): number {
  const bit = text === '' ? -1 : bitOf(text.charCodeAt(0));
  return bit < 0 ? NONE : bit;
}

export function buildCharSets(entries: readonly SearchEntry[]): CharSets {
  const n = entries.length;
  const sets: CharSets = {
    codeHolds: new Uint32Array(2 * n),
    codeStarts: new Uint32Array(2 * n),
    nameHolds: new Uint32Array(2 * n),
    wordStarts: new Uint32Array(2 * n),
    brandHolds: new Uint32Array(2 * n),
    nameFirst: new Uint8Array(n),
    brandFirst: new Uint8Array(n),
  };
  entries.forEach((entry, position) => {
    entry.codes.forEach((code, i) => {
      addAll(sets.codeHolds, position, code);
      add(sets.codeStarts, position, code.charCodeAt(0));
      if (entry.codesZ[i] !== '') add(sets.codeStarts, position, entry.codesZ[i].charCodeAt(0));
    });
    const { name, brand } = entry;
    addAll(sets.nameHolds, position, name);
    for (let i = 0; i < name.length; i++) {
      if (i === 0 || name.charCodeAt(i - 1) === 32) add(sets.wordStarts, position, name.charCodeAt(i));
    }
    addAll(sets.brandHolds, position, brand);
    sets.nameFirst[position] = firstBit(name);
    sets.brandFirst[position] = firstBit(brand);
  });
  return sets;
}

/**
 * Scores every product against a query of one character, as marks (score plus one, 0 for no
 * match), all but the score of 100 (a code that is the character itself), which the caller adds.
 * Answers false, touching nothing, for a character the sets do not hold.
 */
export function scoreOneCharacter(sets: CharSets, q: string, marks: Uint8Array): boolean {
  const bit = q.length === 1 ? bitOf(q.charCodeAt(0)) : -1;
  if (bit < 0) return false;
  const word = bit >> 5;
  const mask = (1 << (bit & 31)) >>> 0;
  const { codeHolds, codeStarts, nameHolds, wordStarts, brandHolds, nameFirst, brandFirst } = sets;
  for (let position = 0; position < marks.length; position++) {
    const at = 2 * position + word;
    let score = -1;
    // Without leading zeros a code starts with the same digit, or (for "0") never with it.
    if ((codeHolds[at] & mask) !== 0) score = (codeStarts[at] & mask) !== 0 ? 80 : 60;
    else if (nameFirst[position] === bit) score = 50;
    else if ((wordStarts[at] & mask) !== 0) score = 40;
    else if ((nameHolds[at] & mask) !== 0) score = 30;
    else if (brandFirst[position] === bit) score = 20;
    else if ((brandHolds[at] & mask) !== 0) score = 10;
    marks[position] = score + 1;
  }
  return true;
}
