// The product search rule, one product at a time: which products a typed text finds and how well
// each one matches (0 to 100). Whole catalogues are searched in `searchIndex.ts`, which must agree
// with these functions product by product.
import type { PosProduct } from '../types';
import { normalizeText, stripZeros } from './normalize';
import { summedQuantity } from './stock';

/** Normalised, with every white-space character a plain blank and no NUL (which separates fields below). */
export function searchable(text: string | null | undefined): string {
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
export function wordsMatch(entry: SearchEntry, query: SearchQuery): boolean {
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
