// The counter's list of products for a search text and a category chip: what it holds and in which
// order. An empty search lists the active products that some branch holds, in catalogue order. A
// search lists every product it matches, by score, those held somewhere first on a tie, and
// otherwise in catalogue order. Used by every product search of the client.
import type { PosProduct } from '../types';
import { findMatches, prepareSearch, type SearchIndex } from './searchIndex';
import { prepareQuery, type SearchEntry } from './searchRule';

export type { SearchIndex } from './searchIndex';
export { prepareSearch } from './searchIndex';
export type { SearchEntry, SearchQuery } from './searchRule';
export { entryMatches, entryScore, matchScore, prepareQuery, productMatches, searchEntry } from './searchRule';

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
const BUCKETS = SCORE_ORDER.length * 2;
/** Bucket of a product held somewhere, by its score plus one (the form the matches keep). */
const HELD_BUCKET = new Uint8Array(102);
SCORE_ORDER.forEach((score, rank) => {
  HELD_BUCKET[score + 1] = rank * 2;
});

/** Where one catalogue's listings are written, reused by every keystroke. */
interface ListingBuffers {
  order: Int32Array;
  scores: Uint8Array;
  /** Counted once per listing, so it changes whenever the buffers are rewritten. */
  generation: number;
}

const buffersMemo = new WeakMap<SearchIndex, ListingBuffers>();

function buffersOf(index: SearchIndex): ListingBuffers {
  let buffers = buffersMemo.get(index);
  if (!buffers) {
    const n = index.entries.length;
    buffers = { order: new Int32Array(n), scores: new Uint8Array(n), generation: 0 };
    buffersMemo.set(index, buffers);
  }
  return buffers;
}

/** The listing written into the catalogue's buffers: valid until the next listing of the same catalogue. */
function listInPlace(index: SearchIndex, text: string, category: string): Listing {
  const { entries, inStock } = index;
  const buffers = buffersOf(index);
  buffers.generation += 1;
  const { order, scores } = buffers;
  const query = prepareQuery(text);
  const byCategory = category !== ALL_CATEGORIES;

  if (query.q === '') {
    let count = 0;
    for (let position = 0; position < entries.length; position++) {
      const entry = entries[position];
      if (byCategory && entry.category !== category) continue;
      if (entry.isActive && inStock[position] === 1) order[count++] = position;
    }
    scores.fill(0, 0, count);
    return { order: order.subarray(0, count), scores: scores.subarray(0, count), emptySearch: true, index };
  }

  // A counting sort over the twenty buckets: stable, and linear in the number of matches.
  const { positions, count: matched, marks } = findMatches(index, query);
  const starts = new Int32Array(BUCKETS + 1);
  let count = 0;
  for (let k = 0; k < matched; k++) {
    const position = positions[k];
    if (byCategory && entries[position].category !== category) continue;
    starts[HELD_BUCKET[marks[position]] + 2 - inStock[position]] += 1;
    count += 1;
  }
  for (let bucket = 1; bucket <= BUCKETS; bucket++) starts[bucket] += starts[bucket - 1];
  for (let k = 0; k < matched; k++) {
    const position = positions[k];
    if (byCategory && entries[position].category !== category) continue;
    const at = starts[HELD_BUCKET[marks[position]] + 1 - inStock[position]]++;
    order[at] = position;
    scores[at] = marks[position] - 1;
  }
  return { order: order.subarray(0, count), scores: scores.subarray(0, count), emptySearch: false, index };
}

/** The counter's list for a search text and a category chip, in arrays of its own. */
export function listProducts(index: SearchIndex, text: string, category = ALL_CATEGORIES): Listing {
  const listing = listInPlace(index, text, category);
  return { ...listing, order: listing.order.slice(), scores: listing.scores.slice() };
}

/**
 * The counter's list as one keystroke needs it: worked out in the catalogue's own buffers, so that
 * typing allocates nothing the size of the catalogue. If another listing of the same catalogue has
 * reused the buffers since, reading it works the list out again.
 */
export interface ListingWalk {
  emptySearch: boolean;
  /** How many products are listed. */
  count: number;
  /** The listing itself; hold it only until the next listing of the same catalogue. */
  listing(): Listing;
}

export function walkListing(index: SearchIndex, text: string, category = ALL_CATEGORIES): ListingWalk {
  const buffers = buffersOf(index);
  let current = listInPlace(index, text, category);
  let generation = buffers.generation;
  return {
    emptySearch: current.emptySearch,
    count: current.order.length,
    listing() {
      if (buffers.generation !== generation) {
        current = listInPlace(index, text, category);
        generation = buffers.generation;
      }
      return current;
    },
  };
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
