// The product search rule of every product search in the client: which products a text finds,
// how well each one matches (0 to 100), and the order the counter lists them in.
//
// Everything that depends only on the catalogue is worked out once per catalogue (`prepareSearch`),
// so that a keystroke costs one pass of plain substring checks and a bucket pass for the order.
import type { PosProduct } from '../types';
import { normalizeText, stripZeros } from './normalize';
import { summedQuantity } from './stock';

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
  /** `q` has no white space, so it can start a word of a name. */
  singleWord: boolean;
}

export function prepareQuery(text: string): SearchQuery {
  // A NUL cannot be typed into a search and separates the fields of a prepared product below.
  const q = normalizeText(text).replace(/\0/g, '').trim();
  const qz = stripZeros(q);
  const words = q.split(/\s+/).filter((word) => word !== '');
  return {
    q,
    qz,
    zeroRule: qz !== '' && qz !== q,
    words: words.length >= 2 ? words : [],
    singleWord: words.length <= 1,
  };
}

/** A product with its searchable texts worked out once. */
export interface SearchEntry {
  product: PosProduct;
  /** Position in the catalogue: ties keep it. */
  index: number;
  name: string;
  /** " " + the name with every run of white space made one blank: " w" finds a word starting with w. */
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
  const name = normalizeText(product.name);
  const brand = normalizeText(product.brand);
  const sku = normalizeText(product.sku);
  const barcode = normalizeText(product.barcode);
  const codes = [sku, barcode].filter((code) => code !== '');
  return {
    product,
    index,
    name,
    spacedName: ` ${name.replace(/\s+/g, ' ')}`,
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

/** The searchable form of a whole list of products, in their order. */
export function prepareSearch(products: readonly PosProduct[]): SearchEntry[] {
  return products.map(searchEntry);
}

/** Whether a product answers a query: by its texts, by a code written without its zeros, or word by word. */
export function entryMatches(entry: SearchEntry, query: SearchQuery): boolean {
  if (query.q === '') return true;
  if (entry.haystack.includes(query.q)) return true;
  if (query.zeroRule && entry.codeHaystack.includes(query.qz)) return true;
  const { words } = query;
  if (words.length === 0) return false;
  // A word has no blank, so finding it in one of the NUL-separated fields is the same as finding
  // it in the fields joined by blanks.
  for (let i = 0; i < words.length; i++) {
    if (!entry.haystack.includes(words[i])) return false;
  }
  return true;
}

/** How well a product answers a query, from 100 (its code) down to 0. */
export function entryScore(entry: SearchEntry, query: SearchQuery): number {
  const { q, qz } = query;
  if (q === '') return 0;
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
  const { name } = entry;
  if (name.startsWith(q)) return 50;
  if (query.singleWord && entry.spacedName.includes(` ${q}`)) return 40;
  if (name.includes(q)) return 30;
  if (entry.brand.startsWith(q)) return 20;
  if (entry.brand.includes(q)) return 10;
  if (query.words.length > 0 && entryMatches(entry, query)) return 25;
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

/** The category chip that keeps every product. */
export const ALL_CATEGORIES = 'Todo';

export interface Listing {
  /** The listed products, best first. */
  entries: SearchEntry[];
  /** The score of each listed product, in the same order (0 with an empty search). */
  scores: number[];
  /** Whether the search text was empty. */
  emptySearch: boolean;
}

// Scores in the order they are listed; a product's bucket is its score's place here, doubled, plus
// one when it has nothing in stock, so that reading the buckets in order gives the sorted list.
const SCORE_ORDER = [100, 80, 60, 50, 40, 30, 25, 20, 10, 0];
const SCORE_RANK: number[] = [];
SCORE_ORDER.forEach((score, rank) => {
  SCORE_RANK[score] = rank;
});

/**
 * The counter's list for a search text and a category chip. An empty search lists the active
 * products that some branch holds, in catalogue order. A search lists every product it matches, by
 * score, those held somewhere first on a tie, and otherwise in catalogue order.
 */
export function listProducts(entries: readonly SearchEntry[], text: string, category = ALL_CATEGORIES): Listing {
  const query = prepareQuery(text);
  const byCategory = category !== ALL_CATEGORIES;
  if (query.q === '') {
    const listed: SearchEntry[] = [];
    for (const entry of entries) {
      if (byCategory && entry.category !== category) continue;
      if (entry.isActive && entry.inStock) listed.push(entry);
    }
    return { entries: listed, scores: new Array(listed.length).fill(0), emptySearch: true };
  }
  // A counting sort over the twenty buckets: stable, and linear in the size of the catalogue.
  const bucketOf = new Uint8Array(entries.length);
  const scoreOf = new Uint8Array(entries.length);
  const counts = new Uint32Array(SCORE_ORDER.length * 2);
  const matched: number[] = [];
  for (let i = 0; i < entries.length; i++) {
    const entry = entries[i];
    if (byCategory && entry.category !== category) continue;
    if (!entryMatches(entry, query)) continue;
    const score = entryScore(entry, query);
    const bucket = SCORE_RANK[score] * 2 + (entry.inStock ? 0 : 1);
    bucketOf[i] = bucket;
    scoreOf[i] = score;
    counts[bucket] += 1;
    matched.push(i);
  }
  const starts = new Uint32Array(counts.length);
  for (let b = 1; b < counts.length; b++) starts[b] = starts[b - 1] + counts[b - 1];
  const listed = new Array<SearchEntry>(matched.length);
  const scores = new Array<number>(matched.length);
  for (const i of matched) {
    const at = starts[bucketOf[i]]++;
    listed[at] = entries[i];
    scores[at] = scoreOf[i];
  }
  return { entries: listed, scores, emptySearch: false };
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

const preparedMemo = new WeakMap<readonly PosProduct[], SearchEntry[]>();

/** `prepareSearch` once per list: the sales screen and the top bar's search share the work. */
export function searchEntriesFor(products: readonly PosProduct[]): SearchEntry[] {
  let entries = preparedMemo.get(products);
  if (!entries) {
    entries = prepareSearch(products);
    preparedMemo.set(products, entries);
  }
  return entries;
}
