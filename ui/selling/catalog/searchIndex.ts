// Finding, on every keystroke, the products of a whole catalogue that a text matches, and their
// scores: the same answers as the rule in `searchRule.ts` gives product by product, at a cost a
// keystroke over 100 000 products can afford.
//
// What depends only on the catalogue is worked out once (`prepareSearch`): each field of every
// product is laid end to end in one long string, so a keystroke costs a handful of native substring
// searches instead of a dozen checks per product; and the buffers the searches write into are kept,
// because fresh memory for a whole catalogue on every keystroke costs more than the search itself.
import type { PosProduct } from '../types';
import { buildCharSets, type CharSets, scoreOneCharacter } from './charSets';
import { stripZeros } from './normalize';
import { entryMatches, entryScore, type SearchEntry, type SearchQuery, searchEntry } from './searchRule';

/** Texts of many records laid end to end, separated by line breaks (which no field holds). */
interface LaidOut {
  text: string;
  /** Where each record starts in `text`; one more at the end, past the last. */
  starts: Int32Array;
}

function layOut(texts: string[]): LaidOut {
  const starts = new Int32Array(texts.length + 1);
  let at = 0;
  for (let i = 0; i < texts.length; i++) {
    starts[i] = at;
    at += texts[i].length + 1;
  }
  starts[texts.length] = at;
  return { text: texts.join('\n'), starts };
}

/**
 * What the last search found, kept in buffers the size of the catalogue that every search reuses.
 * Valid until the next search of the same catalogue.
 */
export interface Matches {
  /** The query these are the matches of; null before the first search. */
  q: string | null;
  /** Positions of the matched products, ascending: the first `count` entries. */
  positions: Int32Array;
  count: number;
  /** At each matched position, the product's score plus one (so that a score of 0 still shows a match). */
  marks: Uint8Array;
}

/** A whole catalogue ready to search. */
export interface SearchIndex {
  entries: SearchEntry[];
  /** " " + each name. */
  names: LaidOut;
  brands: LaidOut;
  /** Every code on its own, how many zeros it starts with, and the product it belongs to. */
  codes: LaidOut;
  codeZeros: Uint8Array;
  codeOwners: Int32Array;
  /** Code (and code without zeros) → positions of the products that have it. */
  exact: Map<string, number[]>;
  exactZ: Map<string, number[]>;
  /** Name, codes and brand of each product, for the several-words rule. */
  all: LaidOut;
  /** 1 where some branch holds the product. */
  inStock: Uint8Array;
  /** Which characters each product's fields hold, for queries of one character. */
  chars: CharSets;
  found: Matches;
}

function addTo(map: Map<string, number[]>, key: string, position: number): void {
  const list = map.get(key);
  if (list) list.push(position);
  else map.set(key, [position]);
}

/** The searchable form of a whole list of products, in their order. */
export function prepareSearch(products: readonly PosProduct[]): SearchIndex {
  const entries = products.map(searchEntry);
  const codes: string[] = [];
  const zeros: number[] = [];
  const owners: number[] = [];
  const exact = new Map<string, number[]>();
  const exactZ = new Map<string, number[]>();
  entries.forEach((entry, position) => {
    entry.codes.forEach((code, i) => {
      codes.push(code);
      // Past 255 zeros a code is too odd to matter; the count only has to tell where its digits start.
      zeros.push(Math.min(255, code.length - entry.codesZ[i].length));
      owners.push(position);
      addTo(exact, code, position);
      addTo(exactZ, entry.codesZ[i], position);
    });
  });
  return {
    entries,
    names: layOut(entries.map((entry) => entry.spacedName)),
    brands: layOut(entries.map((entry) => entry.brand)),
    codes: layOut(codes),
    codeZeros: Uint8Array.from(zeros),
    codeOwners: Int32Array.from(owners),
    exact,
    exactZ,
    all: layOut(entries.map((entry) => entry.haystack)),
    inStock: Uint8Array.from(entries, (entry) => (entry.inStock ? 1 : 0)),
    chars: buildCharSets(entries),
    found: { q: null, positions: new Int32Array(entries.length), count: 0, marks: new Uint8Array(entries.length) },
  };
}

/** The records of a laid-out text that hold a needle, each once and in order, with where it first occurs. */
class Holders {
  record = -1;
  /** Where the needle first occurs, from the start of the record. */
  offset = 0;
  private readonly laid: LaidOut;
  private readonly needle: string;
  private at: number;

  constructor(laid: LaidOut, needle: string) {
    this.laid = laid;
    this.needle = needle;
    this.at = laid.text.indexOf(needle);
  }

  next(): boolean {
    const at = this.at;
    if (at < 0) return false;
    const { starts, text } = this.laid;
    let record = this.record + 1;
    while (starts[record + 1] <= at) record += 1;
    this.record = record;
    this.offset = at - starts[record];
    // The rest of this record cannot be found twice.
    this.at = text.indexOf(this.needle, starts[record + 1]);
    return true;
  }
}

/** Keeps the better score: the rule's levels are ordered so that, field by field, the higher one is the rule that holds first. */
function raise(marks: Uint8Array, position: number, score: number): void {
  if (marks[position] <= score) marks[position] = score + 1;
}

/** Whether the code at `record` starts with `needle` once its leading zeros are gone. */
function startsWithoutZeros(index: SearchIndex, record: number, needle: string): boolean {
  const { text, starts } = index.codes;
  let at = starts[record] + index.codeZeros[record];
  // Only a code with more zeros than the count holds has more of them to skip.
  while (text.charCodeAt(at) === 48) at += 1;
  return text.startsWith(needle, at);
}

/**
 * Whether a record of a laid-out text holds a needle, for records asked about in ascending order:
 * the next occurrence is kept, so the text is read at most once however many records ask.
 */
class Cursor {
  private at = -1;
  private readonly laid: LaidOut;
  private readonly needle: string;

  constructor(laid: LaidOut, needle: string) {
    this.laid = laid;
    this.needle = needle;
  }

  holds(record: number): boolean {
    const { starts } = this.laid;
    if (this.at === -2) return false;
    if (this.at < starts[record]) {
      this.at = this.laid.text.indexOf(this.needle, starts[record]);
      if (this.at < 0) {
        this.at = -2;
        return false;
      }
    }
    return this.at < starts[record + 1];
  }
}

/**
 * Every product of the catalogue against the query, field by field, but for the score of 100. A
 * product's scores from its codes (60, 80) beat those from its name (30 to 50), which beat those
 * from its brand (10, 20); the several-words score (25) counts only for a product none of them found.
 */
function scoreByTexts(index: SearchIndex, query: SearchQuery, marks: Uint8Array): void {
  const { codeOwners, codeZeros, names } = index;
  const { q, qz } = query;
  marks.fill(0);

  // Codes: each one is its own record, so "starts with" is an occurrence at the record's start.
  for (const hit = new Holders(index.codes, q); hit.next(); ) {
    const record = hit.record;
    const starts = hit.offset === 0 || (qz !== '' && startsWithoutZeros(index, record, qz));
    raise(marks, codeOwners[record], starts ? 80 : 60);
  }
  if (query.zeroRule) {
    // Holding the query without its zeros matches; it scores only by equality or start. That text
    // starts with a digit other than zero, so it can only start a code's rest where it first occurs.
    for (const hit = new Holders(index.codes, qz); hit.next(); ) {
      const record = hit.record;
      const zeros = codeZeros[record];
      const starts = zeros === 255 ? startsWithoutZeros(index, record, qz) : hit.offset === zeros;
      raise(marks, codeOwners[record], starts ? 80 : 0);
    }
  }

  // Names, each with a blank in front: " q" first found at the start means the name starts with the
  // query; found further on, a word of the name does (a query with a blank cannot start a word).
  for (const hit = new Holders(names, query.wordStart); hit.next(); ) {
    raise(marks, hit.record, hit.offset === 0 ? 50 : query.singleWord ? 40 : 30);
  }
  for (const hit = new Holders(names, q); hit.next(); ) raise(marks, hit.record, 30);
  for (const hit = new Holders(index.brands, q); hit.next(); ) raise(marks, hit.record, hit.offset === 0 ? 20 : 10);

  const { words } = query;
  if (words.length > 0) {
    // The products holding the longest word, checked in order for the others.
    const longest = words.reduce((a, b) => (b.length > a.length ? b : a));
    const others = words.filter((word) => word !== longest).map((word) => new Cursor(index.all, word));
    for (const hit = new Holders(index.all, longest); hit.next(); ) {
      const position = hit.record;
      if (marks[position] <= 1 && others.every((other) => other.holds(position))) marks[position] = 26;
    }
  }
}

/** Every product of the catalogue against the query. */
function searchAll(index: SearchIndex, query: SearchQuery): void {
  const { found } = index;
  const { marks, positions } = found;
  const { q, qz } = query;
  if (!scoreOneCharacter(index.chars, q, marks)) scoreByTexts(index, query, marks);
  if (qz !== '') for (const position of index.exactZ.get(qz) ?? []) raise(marks, position, 100);
  for (const position of index.exact.get(q) ?? []) raise(marks, position, 100);

  let count = 0;
  for (let position = 0; position < marks.length; position++) {
    if (marks[position] !== 0) positions[count++] = position;
  }
  found.count = count;
}

/** The last search's matches, checked one by one against a query that can only match fewer. */
function narrow(index: SearchIndex, query: SearchQuery): void {
  const { entries, found } = index;
  const { marks, positions } = found;
  let kept = 0;
  for (let k = 0; k < found.count; k++) {
    const position = positions[k];
    const entry = entries[position];
    if (!entryMatches(entry, query)) continue;
    marks[position] = entryScore(entry, query) + 1;
    positions[kept++] = position;
  }
  found.count = kept;
}

/**
 * Whether everything `next` matches was matched by `previous`: true when `next` only adds
 * characters, except after a query of nothing but zeros, whose without-zeros form finds nothing.
 */
function narrows(previous: string, next: string): boolean {
  return previous !== '' && stripZeros(previous) !== '' && next.startsWith(previous);
}

/** Up to this many matches, checking them one by one beats searching the whole catalogue. */
const NARROW_LIMIT = 8192;

/** The products a query (not empty) matches, and their scores. Valid until the next search of this catalogue. */
export function findMatches(index: SearchIndex, query: SearchQuery): Matches {
  const { found } = index;
  if (found.q === query.q) return found;
  if (found.q !== null && found.count <= NARROW_LIMIT && narrows(found.q, query.q)) narrow(index, query);
  else searchAll(index, query);
  found.q = query.q;
  return found;
}
