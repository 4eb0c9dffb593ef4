// The product search rule of every product search in the client: which products a text finds,
// how well each one matches (0 to 100), and the order the counter lists them in.
//
// Everything that depends only on the catalogue is worked out once per catalogue (`prepareSearch`):
// the products' texts are also laid end to end in long strings, so that a keystroke over a large
// catalogue costs a few native substring searches instead of a dozen checks per product.
import type { PosProduct } from '../types';
import { normalizeText, stripZeros } from './normalize';
import { summedQuantity } from './stock';

/** Normalised, with every white-space character a plain blank and no NUL (which separates fields below). */
function searchable(text: string | null | undefined): string {
  return normalizeText(text).replace(/\s/g, ' ').replace(/\0/g, '');
}

/** A typed text, ready to compare. */
export interface SearchQuery {
  /** Normalised and trimmed; empty finds everything. */
  q: string;
  /** `q` without leading zeros. */
  qz: string;
  /** Whether the without-zeros form finds codes on its own: not empty and not the same as `q`. */
  zeroRule: boolean;
  /** The words of `q` when it has at least two; empty otherwise. */
  words: string[];
  /** `q` has no blank, so it can start a word of a name. */
  singleWord: boolean;
  /** " " + `q`: found in a name's spaced form, a word of the name starts with `q`. */
  wordStart: string;
}

export function prepareQuery(text: string): SearchQuery {
  const q = searchable(text).trim();
  const qz = stripZeros(q);
  const words = q.split(/ +/).filter((word) => word !== '');
  return {
    q,
    qz,
    zeroRule: qz !== '' && qz !== q,
    words: words.length >= 2 ? words : [],
    singleWord: words.length <= 1,
    wordStart: ` ${q}`,
  };
}

/** A product with its searchable texts worked out once. */
export interface SearchEntry {
  product: PosProduct;
  /** Position in the catalogue: ties keep it. */
  index: number;
  name: string;
  /** " " + the name: " w" is found where a word of the name starts with w. */
  spacedName: string;
  brand: string;
  sku: string;
  barcode: string;
  /** Non-empty normalised codes (SKU, barcode) and the same without leading zeros. */
  codes: string[];
  codesZ: string[];
  /** Name, SKU, barcode and brand separated by NUL: one substring check covers all four. */
  haystack: string;
  /** Codes separated by NUL, for the without-zeros rule. */
  codeHaystack: string;
  inStock: boolean;
  category: string;
  isActive: boolean;
}

export function searchEntry(product: PosProduct, index: number): SearchEntry {
  const name = searchable(product.name);
  const brand = searchable(product.brand);
  const sku = searchable(product.sku);
  const barcode = searchable(product.barcode);
  const codes = [sku, barcode].filter((code) => code !== '');
  return {
    product,
    index,
    name,
    spacedName: ` ${name}`,
    brand,
    sku,
    barcode,
    codes,
    codesZ: codes.map(stripZeros),
    haystack: `${name}\0${sku}\0${barcode}\0${brand}`,
    codeHaystack: `${sku}\0${barcode}`,
    inStock: summedQuantity(product) > 0,
    category: product.category ?? '',
    isActive: product.is_active !== false,
  };
}

/** Whether a product answers a query: by its texts, by a code written without its zeros, or word by word. */
export function entryMatches(entry: SearchEntry, query: SearchQuery): boolean {
  if (query.q === '') return true;
  if (entry.haystack.includes(query.q)) return true;
  if (query.zeroRule && entry.codeHaystack.includes(query.qz)) return true;
  return wordsMatch(entry, query);
}

/** The several-words rule: every word somewhere in the name, brand or codes. */
function wordsMatch(entry: SearchEntry, query: SearchQuery): boolean {
  const { words } = query;
  if (words.length === 0) return false;
  // A word has no blank, so finding it in one of the NUL-separated fields is the same as finding
  // it in the fields joined by blanks.
  for (let i = 0; i < words.length; i++) {
    if (!entry.haystack.includes(words[i])) return false;
  }
  return true;
}

/** The code part of the score: 100 for the code itself, 80 for its start, 60 inside it, else 0. */
function codeScore(entry: SearchEntry, query: SearchQuery): number {
  const { q, qz } = query;
  const { codes, codesZ } = entry;
  for (let i = 0; i < codes.length; i++) {
    if (codes[i] === q || (qz !== '' && codesZ[i] === qz)) return 100;
  }
  for (let i = 0; i < codes.length; i++) {
    if (codes[i].startsWith(q) || (qz !== '' && codesZ[i].startsWith(qz))) return 80;
  }
  for (let i = 0; i < codes.length; i++) {
    if (codes[i].includes(q)) return 60;
  }
  return 0;
}

/** How well a product answers a query, from 100 (its code) down to 0. */
export function entryScore(entry: SearchEntry, query: SearchQuery): number {
  if (query.q === '') return 0;
  const byCode = codeScore(entry, query);
  if (byCode > 0) return byCode;
  const { q } = query;
  if (entry.name.startsWith(q)) return 50;
  if (query.singleWord && entry.spacedName.includes(query.wordStart)) return 40;
  if (entry.name.includes(q)) return 30;
  if (entry.brand.startsWith(q)) return 20;
  if (entry.brand.includes(q)) return 10;
  if (wordsMatch(entry, query)) return 25;
  return 0;
}

// Memo of the prepared form of single products, for the callers that look at one product at a time.
const entryMemo = new WeakMap<PosProduct, SearchEntry>();

function entryFor(product: PosProduct): SearchEntry {
  let entry = entryMemo.get(product);
  if (!entry) {
    entry = searchEntry(product, 0);
    entryMemo.set(product, entry);
  }
  return entry;
}

/** The match rule for one product and a typed text. */
export function productMatches(product: PosProduct, text: string): boolean {
  return entryMatches(entryFor(product), prepareQuery(text));
}

/** The match score for one product and a typed text. */
export function matchScore(product: PosProduct, text: string): number {
  return entryScore(entryFor(product), prepareQuery(text));
}

// Whole catalogues ------------------------------------------------------------------------------

/** Texts of every product laid end to end, separated by line breaks (which no field holds). */
interface LaidOut {
  text: string;
  /** Where each product starts in `text`; one more at the end, past the last. */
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
 * A whole catalogue ready to search. The last search's matches are kept: typing one more
 * character only narrows them.
 */
export interface SearchIndex {
  entries: SearchEntry[];
  names: LaidOut;
  brands: LaidOut;
  /** Every code on its own, and the product it belongs to. */
  codes: LaidOut;
  /** Each code of `codes` without its leading zeros. */
  codesZ: string[];
  codeOwners: Int32Array;
  /** Code (and code without zeros) → positions of the products that have it. */
  exact: Map<string, number[]>;
  exactZ: Map<string, number[]>;
  /** Name, codes and brand of each product, for the several-words rule. */
  all: LaidOut;
  /** 1 where some branch holds the product. */
  inStock: Uint8Array;
  /** The last search: its query, its matches (ascending) and their scores. */
  last: { q: string; matches: Int32Array; scores: Uint8Array | null } | null;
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
  const codesZ: string[] = [];
  const owners: number[] = [];
  const exact = new Map<string, number[]>();
  const exactZ = new Map<string, number[]>();
  entries.forEach((entry, position) => {
    entry.codes.forEach((code, i) => {
      codes.push(code);
      codesZ.push(entry.codesZ[i]);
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
    codesZ,
    codeOwners: Int32Array.from(owners),
    exact,
    exactZ,
    all: layOut(entries.map((entry) => entry.haystack)),
    inStock: Uint8Array.from(entries, (entry) => (entry.inStock ? 1 : 0)),
    last: null,
  };
}

/**
 * Calls `found` once for every product whose laid-out text holds `needle`, with the position of
 * its first occurrence relative to the product's start.
 */
function eachHolding(laid: LaidOut, needle: string, found: (position: number, offset: number) => void): void {
  const { text, starts } = laid;
  let at = text.indexOf(needle);
  let position = 0;
  while (at >= 0) {
    while (starts[position + 1] <= at) position += 1;
    found(position, at - starts[position]);
    // The rest of this product cannot be found twice.
    at = text.indexOf(needle, starts[position + 1]);
  }
}

// A product's name level: 50 when the name starts with the query, 40 when a word does, 30 when it
// holds it; its brand level: 20 or 10. Both are stored as small numbers per product.
const NAME_STARTS = 3;
const WORD_STARTS = 2;
const NAME_HOLDS = 1;
const BRAND_STARTS = 2;
const BRAND_HOLDS = 1;
const NAME_SCORES = [0, 30, 40, 50];
const BRAND_SCORES = [0, 10, 20];

/** Matches and scores over the whole catalogue, from a handful of substring searches. */
function searchAll(index: SearchIndex, query: SearchQuery): { matches: Int32Array; scores: Uint8Array } {
  const { entries } = index;
  const n = entries.length;
  const byCode = new Uint8Array(n);
  const byName = new Uint8Array(n);
  const byBrand = new Uint8Array(n);
  const matched = new Uint8Array(n);
  const { q, qz } = query;

  // Codes: each one is its own record, so "starts with" is an occurrence at the record's start.
  // A code that starts with the query without its zeros (once its own zeros are gone) holds it.
  const owners = index.codeOwners;
  const zless = index.codesZ;
  const raise = (position: number, score: number) => {
    if (byCode[position] < score) byCode[position] = score;
    matched[position] = 1;
  };
  const startsWithoutZeros = (record: number) => qz !== '' && zless[record].startsWith(qz);
  eachHolding(index.codes, q, (record, offset) =>
    raise(owners[record], offset === 0 || startsWithoutZeros(record) ? 80 : 60),
  );
  if (query.zeroRule) {
    // Holding the query without its zeros matches; it scores only by equality or start.
    eachHolding(index.codes, qz, (record) => {
      const position = owners[record];
      matched[position] = 1;
      if (startsWithoutZeros(record)) raise(position, 80);
    });
  }
  if (qz !== '') for (const position of index.exactZ.get(qz) ?? []) raise(position, 100);
  for (const position of index.exact.get(q) ?? []) raise(position, 100);

  // Names, laid out with a blank in front: the first occurrence tells whether the name starts
  // with the query or a word does; a later one may still start a word.
  eachHolding(index.names, q, (position, offset) => {
    if (offset === 1) byName[position] = NAME_STARTS;
    else if (!query.singleWord) byName[position] = NAME_HOLDS;
    else if (index.names.text.charCodeAt(index.names.starts[position] + offset - 1) === 32)
      byName[position] = WORD_STARTS;
    else byName[position] = entries[position].spacedName.includes(query.wordStart) ? WORD_STARTS : NAME_HOLDS;
  });
  eachHolding(index.brands, q, (position, offset) => {
    byBrand[position] = offset === 0 ? BRAND_STARTS : BRAND_HOLDS;
  });

  let count = 0;
  for (let i = 0; i < n; i++) {
    if (byName[i] !== 0 || byBrand[i] !== 0) matched[i] = 1;
    count += matched[i];
  }
  const scores = new Uint8Array(n);
  let words: Uint8Array | null = null;
  if (query.words.length > 0) {
    // Products holding the longest word, then checked one by one for the others.
    words = new Uint8Array(n);
    const longest = query.words.reduce((a, b) => (b.length > a.length ? b : a));
    const held = words;
    eachHolding(index.all, longest, (position) => {
      if (wordsMatch(entries[position], query)) held[position] = 1;
    });
    for (let i = 0; i < n; i++) {
      if (held[i] === 1 && matched[i] === 0) {
        matched[i] = 1;
        count += 1;
      }
    }
  }
  const matches = new Int32Array(count);
  let k = 0;
  for (let i = 0; i < n; i++) {
    if (matched[i] === 0) continue;
    matches[k++] = i;
    if (byCode[i] !== 0) scores[i] = byCode[i];
    else if (byName[i] !== 0) scores[i] = NAME_SCORES[byName[i]];
    else if (byBrand[i] !== 0) scores[i] = BRAND_SCORES[byBrand[i]];
    else if (words?.[i] === 1) scores[i] = 25;
  }
  return { matches, scores };
}

/**
 * Whether everything `next` matches was matched by `previous`: true when `next` only adds
 * characters, except after a query of nothing but zeros, whose without-zeros form finds nothing.
 */
function narrows(previous: string, next: string): boolean {
  return previous !== '' && stripZeros(previous) !== '' && next.startsWith(previous);
}

/** Up to this many products, checking the last search's matches one by one beats searching the catalogue. */
const NARROW_LIMIT = 8192;

/** Whether the last search's matches can be narrowed to this query's. */
function canNarrow(index: SearchIndex, query: SearchQuery): boolean {
  const last = index.last;
  return last !== null && last.matches.length <= NARROW_LIMIT && (last.q === query.q || narrows(last.q, query.q));
}

/** The products a query matches (positions in `entries`, ascending) with their scores, in the same order. */
function search(index: SearchIndex, query: SearchQuery): { matches: Int32Array; scores: Uint8Array } {
  const last = index.last;
  if (last?.scores && last.q === query.q) return { matches: last.matches, scores: last.scores };
  if (last && canNarrow(index, query)) {
    const kept = new Int32Array(last.matches.length);
    const keptScores = new Uint8Array(last.matches.length);
    let k = 0;
    for (let i = 0; i < last.matches.length; i++) {
      const entry = index.entries[last.matches[i]];
      if (!entryMatches(entry, query)) continue;
      keptScores[k] = entryScore(entry, query);
      kept[k++] = last.matches[i];
    }
    const found = { q: query.q, matches: kept.subarray(0, k), scores: keptScores.subarray(0, k) };
    index.last = found;
    return found;
  }
  const { matches, scores } = searchAll(index, query);
  const inOrder = new Uint8Array(matches.length);
  for (let k = 0; k < matches.length; k++) inOrder[k] = scores[matches[k]];
  index.last = { q: query.q, matches, scores: inOrder };
  return index.last as { matches: Int32Array; scores: Uint8Array };
}

/** The category chip that keeps every product. */
export const ALL_CATEGORIES = 'Todo';

export interface Listing {
  /** Positions of the listed products in the catalogue, best first. */
  order: Int32Array;
  /** The score of each listed product, in the same order (0 with an empty search). */
  scores: Uint8Array;
  /** Whether the search text was empty. */
  emptySearch: boolean;
  /** The catalogue the positions point into. */
  index: SearchIndex;
}

/** The listed products, in order. */
export function listedEntries(listing: Listing): SearchEntry[] {
  return Array.from(listing.order, (position) => listing.index.entries[position]);
}

export function listedProducts(listing: Listing): PosProduct[] {
  return Array.from(listing.order, (position) => listing.index.entries[position].product);
}

// Scores in the order they are listed; a product's bucket is its score's place here, doubled, plus
// one when it has nothing in stock, so that reading the buckets in order gives the sorted list.
const SCORE_ORDER = [100, 80, 60, 50, 40, 30, 25, 20, 10, 0];
const SCORE_RANK = new Uint8Array(101);
SCORE_ORDER.forEach((score, rank) => {
  SCORE_RANK[score] = rank;
});
const SKIPPED = 255;

/**
 * The counter's list for a search text and a category chip. An empty search lists the active
 * products that some branch holds, in catalogue order. A search lists every product it matches, by
 * score, those held somewhere first on a tie, and otherwise in catalogue order.
 */
export function listProducts(index: SearchIndex, text: string, category = ALL_CATEGORIES): Listing {
  const { entries, inStock } = index;
  const query = prepareQuery(text);
  const byCategory = category !== ALL_CATEGORIES;
  if (query.q === '') {
    const kept: number[] = [];
    for (let i = 0; i < entries.length; i++) {
      const entry = entries[i];
      if (byCategory && entry.category !== category) continue;
      if (entry.isActive && inStock[i] === 1) kept.push(i);
    }
    return { order: Int32Array.from(kept), scores: new Uint8Array(kept.length), emptySearch: true, index };
  }
  const { matches, scores: matchScores } = search(index, query);
  // A counting sort over the twenty buckets: stable, and linear in the number of matches.
  const bucketOf = new Uint8Array(matches.length);
  const counts = new Uint32Array(SCORE_ORDER.length * 2);
  let listedCount = 0;
  for (let k = 0; k < matches.length; k++) {
    const position = matches[k];
    if (byCategory && entries[position].category !== category) {
      bucketOf[k] = SKIPPED;
      continue;
    }
    const bucket = SCORE_RANK[matchScores[k]] * 2 + 1 - inStock[position];
    bucketOf[k] = bucket;
    counts[bucket] += 1;
    listedCount += 1;
  }
  const starts = new Uint32Array(counts.length);
  for (let b = 1; b < counts.length; b++) starts[b] = starts[b - 1] + counts[b - 1];
  const order = new Int32Array(listedCount);
  const scores = new Uint8Array(listedCount);
  for (let k = 0; k < matches.length; k++) {
    const bucket = bucketOf[k];
    if (bucket === SKIPPED) continue;
    const at = starts[bucket]++;
    order[at] = matches[k];
    scores[at] = matchScores[k];
  }
  return { order, scores, emptySearch: false, index };
}

/** "Todo" and the distinct categories of the active products, in plain character order; none without categories. */
export function categoryChips(products: readonly PosProduct[]): string[] {
  const found = new Set<string>();
  for (const product of products) {
    if (product.is_active !== false && product.category) found.add(product.category);
  }
  if (found.size === 0) return [];
  return [ALL_CATEGORIES, ...[...found].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))];
}

const preparedMemo = new WeakMap<readonly PosProduct[], SearchIndex>();

/** `prepareSearch` once per list: the sales screen and the top bar's search share the work. */
export function searchIndexFor(products: readonly PosProduct[]): SearchIndex {
  let index = preparedMemo.get(products);
  if (!index) {
    index = prepareSearch(products);
    preparedMemo.set(products, index);
  }
  return index;
}

/**
 * The counter's list read in order only as far as it is needed. What it holds and which products
 * are strong (score 60 or more, the search hit a code) is known at once; the order of the rest is
 * worked out bucket by bucket while it is walked, so a screen showing the first entries of a list
 * of thousands pays for little more than finding them. It lists exactly what `listProducts` lists.
 */
export interface ListingWalk {
  emptySearch: boolean;
  /** How many products are listed. */
  count: number;
  /** 1 for each listed position of the catalogue. */
  listed: Uint8Array;
  /** 1 for each listed product with a score of 60 or more. */
  strong: Uint8Array;
  /** Calls `visit` with the listed positions in listing order until it answers false. */
  walk(visit: (position: number) => boolean): void;
}

/** A listing already in order, walked as it stands. */
function walkOf(listing: Listing): ListingWalk {
  const n = listing.index.entries.length;
  const listed = new Uint8Array(n);
  const strong = new Uint8Array(n);
  listing.order.forEach((position, k) => {
    listed[position] = 1;
    if (!listing.emptySearch && listing.scores[k] >= 60) strong[position] = 1;
  });
  return {
    emptySearch: listing.emptySearch,
    count: listing.order.length,
    listed,
    strong,
    walk(visit) {
      for (const position of listing.order) if (!visit(position)) return;
    },
  };
}

/** Products whose name starts with the query: the query right after a record's leading blank. */
function markNameStarts(index: SearchIndex, q: string, marks: Uint8Array): void {
  const { text, starts } = index.names;
  const needle = `\n ${q}`;
  if (text.startsWith(` ${q}`)) marks[0] = 1;
  let at = text.indexOf(needle);
  let position = 0;
  while (at >= 0) {
    // The line break ends one product; the name after it is the next one's.
    while (starts[position + 1] <= at + 1) position += 1;
    marks[position] = 1;
    at = text.indexOf(needle, at + 1);
  }
}

export function walkListing(index: SearchIndex, text: string, category = ALL_CATEGORIES): ListingWalk {
  const { entries, inStock } = index;
  const n = entries.length;
  const query = prepareQuery(text);
  const byCategory = category !== ALL_CATEGORIES;
  const listed = new Uint8Array(n);
  const strong = new Uint8Array(n);
  let count = 0;

  if (query.q === '') {
    for (let i = 0; i < n; i++) {
      const entry = entries[i];
      if (byCategory && entry.category !== category) continue;
      if (entry.isActive && inStock[i] === 1) {
        listed[i] = 1;
        count += 1;
      }
    }
    return {
      emptySearch: true,
      count,
      listed,
      strong,
      walk(visit) {
        for (let i = 0; i < n; i++) if (listed[i] === 1 && !visit(i)) return;
      },
    };
  }

  if (canNarrow(index, query)) return walkOf(listProducts(index, text, category));

  const { q, qz } = query;
  // Codes, as the whole-catalogue search scores them.
  const byCode = new Uint8Array(n);
  const owners = index.codeOwners;
  const zless = index.codesZ;
  const raise = (position: number, score: number) => {
    if (byCode[position] < score) byCode[position] = score;
  };
  const startsWithoutZeros = (record: number) => qz !== '' && zless[record].startsWith(qz);
  eachHolding(index.codes, q, (record, offset) =>
    raise(owners[record], offset === 0 || startsWithoutZeros(record) ? 80 : 60),
  );
  if (query.zeroRule) {
    eachHolding(index.codes, qz, (record) => {
      listed[owners[record]] = 1;
      if (startsWithoutZeros(record)) raise(owners[record], 80);
    });
  }
  if (qz !== '') for (const position of index.exactZ.get(qz) ?? []) raise(position, 100);
  for (const position of index.exact.get(q) ?? []) raise(position, 100);

  // Every product holding the query in one of its texts.
  eachHolding(index.all, q, (position) => {
    listed[position] = 1;
  });
  let held: Uint8Array | null = null;
  if (query.words.length > 0) {
    const longest = query.words.reduce((a, b) => (b.length > a.length ? b : a));
    const words = new Uint8Array(n);
    eachHolding(index.all, longest, (position) => {
      if (wordsMatch(entries[position], query)) words[position] = 1;
    });
    held = words;
  }
  const positions: number[] = [];
  const matches: number[] = [];
  for (let i = 0; i < n; i++) {
    if (byCode[i] !== 0 || held?.[i] === 1) listed[i] = 1;
    if (listed[i] === 0) continue;
    matches.push(i);
    if (byCategory && entries[i].category !== category) {
      listed[i] = 0;
      continue;
    }
    if (byCode[i] >= 60) strong[i] = 1;
    positions.push(i);
  }
  count = positions.length;
  // The next keystroke narrows these; their scores are worked out only if it needs them.
  index.last = { q, matches: Int32Array.from(matches), scores: null };

  return {
    emptySearch: false,
    count,
    listed,
    strong,
    walk(visit) {
      // Emits one score's products, those held somewhere first, each in catalogue order.
      const emit = (wanted: (position: number) => boolean): boolean => {
        for (let stock = 1; stock >= 0; stock -= 1) {
          for (const position of positions) {
            if (inStock[position] === stock && wanted(position) && !visit(position)) return false;
          }
        }
        return true;
      };
      for (const score of [100, 80, 60]) if (!emit((p) => byCode[p] === score)) return;
      const rest = (p: number) => byCode[p] === 0;

      const nameStarts = new Uint8Array(n);
      markNameStarts(index, q, nameStarts);
      if (!emit((p) => rest(p) && nameStarts[p] === 1)) return;

      // The other name levels, then the brand levels, only when the walk gets this far.
      const byName = new Uint8Array(n);
      eachHolding(index.names, q, (position, offset) => {
        if (offset === 1) byName[position] = NAME_STARTS;
        else if (!query.singleWord) byName[position] = NAME_HOLDS;
        else if (index.names.text.charCodeAt(index.names.starts[position] + offset - 1) === 32)
          byName[position] = WORD_STARTS;
        else byName[position] = entries[position].spacedName.includes(query.wordStart) ? WORD_STARTS : NAME_HOLDS;
      });
      if (!emit((p) => rest(p) && byName[p] === WORD_STARTS)) return;
      if (!emit((p) => rest(p) && byName[p] === NAME_HOLDS)) return;
      const byBrand = new Uint8Array(n);
      eachHolding(index.brands, q, (position, offset) => {
        byBrand[position] = offset === 0 ? BRAND_STARTS : BRAND_HOLDS;
      });
      const noText = (p: number) => rest(p) && byName[p] === 0;
      if (!emit((p) => noText(p) && byBrand[p] === 0 && held?.[p] === 1)) return;
      if (!emit((p) => noText(p) && byBrand[p] === BRAND_STARTS)) return;
      if (!emit((p) => noText(p) && byBrand[p] === BRAND_HOLDS)) return;
      emit((p) => noText(p) && byBrand[p] === 0 && held?.[p] !== 1);
    },
  };
}
