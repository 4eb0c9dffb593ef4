// The whole-catalogue search (laid-out texts, character sets, narrowing while typing, reused
// buffers) against a plain reading of the rule: every product checked on its own, sorted with a
// stable sort, grouped by walking the list. Generated catalogues with many ties, typed key by key.
import { describe, expect, it } from 'vitest';
import { product, stock } from '../test-fixtures';
import type { PosProduct, VariantGroup } from '../types';
import {
  ALL_CATEGORIES,
  listedProducts,
  listProducts,
  matchScore,
  prepareSearch,
  productMatches,
  walkListing,
} from './search';
import { summedQuantity } from './stock';
import { buildVariantIndex, gridFor } from './variants';

/** A small deterministic generator, so a failure names a catalogue that can be rebuilt. */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 4294967296;
  };
}

// Few words, so that many products tie on every score; codes padded with zeros, codes inside names,
// accents, a blank-led name, brands that repeat name words.
const WORDS = ['pan', 'panal', 'café', 'cafetera', 'azul', 'té', 'polar', 'sur', 'ñandú', '00', '0012', 'a-1', 'Ámbar'];
const BRANDS = [null, '', 'Sur', 'Polar', 'Pan de Azúcar', 'Andes'];
const CATEGORIES = ['Almacén', 'Bebidas', null];
const GROUPS: VariantGroup[] = [
  { id: 1, name: 'Pan', axis_label: 'Tamaño' },
  { id: 2, name: 'Café', axis_label: '' },
];

function catalogue(size: number, seed: number): PosProduct[] {
  const next = random(seed);
  const pick = <T>(list: readonly T[]) => list[Math.floor(next() * list.length)];
  return Array.from({ length: size }, (_, i) => {
    const words = Array.from({ length: 1 + Math.floor(next() * 3) }, () => pick(WORDS));
    const zeros = '0'.repeat(Math.floor(next() * 4));
    return product({
      name: `${next() < 0.05 ? ' ' : ''}${words.join(next() < 0.1 ? '  ' : ' ')}`,
      brand: pick(BRANDS),
      sku: next() < 0.5 ? `${zeros}${i % 97}` : `PAN-${i % 53}`,
      barcode: next() < 0.4 ? `${zeros}780${i % 31}` : null,
      category: pick(CATEGORIES),
      is_active: next() > 0.1,
      stocks: next() < 0.4 ? [stock(1, 0)] : next() < 0.5 ? [] : [stock(2, 1 + (i % 3))],
      // Group 3 is not described by the catalogue.
      variant_group_id: next() < 0.3 ? 1 + (i % 3) : null,
    });
  });
}

/** The list as the rule reads, product by product. */
function reference(products: PosProduct[], text: string, category: string) {
  const inCategory = (p: PosProduct) => category === ALL_CATEGORIES || (p.category ?? '') === category;
  const held = (p: PosProduct) => summedQuantity(p) > 0;
  if (text.trim() === '') {
    return products.filter((p) => inCategory(p) && p.is_active !== false && held(p)).map((p) => ({ p, score: 0 }));
  }
  return products
    .map((p, index) => ({ p, index, score: matchScore(p, text) }))
    .filter(({ p }) => inCategory(p) && productMatches(p, text))
    .sort((a, b) => b.score - a.score || Number(held(b.p)) - Number(held(a.p)) || a.index - b.index)
    .map(({ p, score }) => ({ p, score }));
}

/** The grid walked as described: strong products and lone ones on their own, each group once. */
function referenceGrid(products: PosProduct[], text: string, category: string): string[] {
  const listed = reference(products, text, category);
  const strong = (score: number) => text.trim() !== '' && score >= 60;
  const described = new Set(GROUPS.map((group) => group.id));
  const weak = new Map<number, number>();
  for (const { p, score } of listed) {
    const group = p.variant_group_id;
    if (group != null && !strong(score)) weak.set(group, (weak.get(group) ?? 0) + 1);
  }
  const placed = new Set<number>();
  const grid: string[] = [];
  for (const { p, score } of listed) {
    const group = p.variant_group_id;
    if (group == null || strong(score)) grid.push(`p${p.id}`);
    else if (placed.has(group)) continue;
    else if (!described.has(group) || (weak.get(group) ?? 0) < 2) grid.push(`p${p.id}`);
    else {
      placed.add(group);
      grid.push(`g${group}`);
    }
  }
  return grid;
}

function shape(grid: ReturnType<typeof gridFor>): string[] {
  return grid.items.map((item) => (item.kind === 'group' ? `g${item.group.id}` : `p${item.product.id}`));
}

/** Every prefix of each text, as typed, then erased back one key at a time. */
function keystrokes(texts: string[]): string[] {
  return texts.flatMap((text) => {
    const typed = Array.from({ length: text.length }, (_, i) => text.slice(0, i + 1));
    return [...typed, ...typed.slice(0, -1).reverse()];
  });
}

const TYPED = [
  'pan azul',
  'cafe  te',
  'Ámbar',
  'ñandu sur',
  '000780',
  '0012',
  '00001',
  '12',
  'pan-1',
  'a-1 polar',
  'te ',
  ' sur ',
  'xyz',
];

describe('the whole-catalogue search lists what the rule lists, product by product', () => {
  const products = catalogue(700, 7);
  const ids = (list: PosProduct[]) => list.map((p) => p.id);

  it.each([ALL_CATEGORIES, 'Almacén'])('typing key by key on one catalogue, category %s', (category) => {
    const shared = prepareSearch(products);
    for (const text of keystrokes(TYPED)) {
      const expected = reference(products, text, category);
      const listing = listProducts(shared, text, category);
      expect(ids(listedProducts(listing)), JSON.stringify(text)).toEqual(expected.map(({ p }) => p.id));
      expect([...listing.scores], JSON.stringify(text)).toEqual(expected.map(({ score }) => score));
    }
  });

  it('every single character, letters, digits and others, on a fresh catalogue each', () => {
    for (const text of [...'abcdefghijklmnopqrstuvwxyz0123456789', '-', 'ñ', 'Á', ' ', '.']) {
      const listing = listProducts(prepareSearch(products), text);
      const expected = reference(products, text, ALL_CATEGORIES);
      expect(ids(listedProducts(listing)), JSON.stringify(text)).toEqual(expected.map(({ p }) => p.id));
      expect([...listing.scores], JSON.stringify(text)).toEqual(expected.map(({ score }) => score));
    }
  });

  it("the counter's grid, typed key by key, for every limit", () => {
    const search = prepareSearch(products);
    const variants = buildVariantIndex(products, GROUPS);
    for (const text of keystrokes(['pan azul', '0012', 'cafe', 'sur'])) {
      const expected = referenceGrid(products, text, ALL_CATEGORIES);
      const walk = walkListing(search, text);
      for (const limit of [1, 7, 1000]) {
        const grid = gridFor(walk, search, variants, true, limit);
        expect({ shown: shape(grid), total: grid.total }, `${JSON.stringify(text)} ${limit}`).toEqual({
          shown: expected.slice(0, limit),
          total: expected.length,
        });
      }
    }
  });

  it('a listing read after another search of the same catalogue still lists its own text', () => {
    const search = prepareSearch(products);
    const variants = buildVariantIndex(products, GROUPS);
    const first = walkListing(search, 'pan', 'Almacén');
    const second = walkListing(search, '0012');
    const expected = referenceGrid(products, 'pan', 'Almacén');
    expect(shape(gridFor(first, search, variants, true, 1000))).toEqual(expected);
    expect(shape(gridFor(second, search, variants, true, 1000))).toEqual(
      referenceGrid(products, '0012', ALL_CATEGORIES),
    );
    expect(gridFor(first, search, variants, true, 1000).total).toBe(expected.length);
  });
});

describe('a catalogue too large to narrow the first keys one by one', () => {
  it('lists what the rule lists while typing', () => {
    const products = catalogue(13000, 11);
    const shared = prepareSearch(products);
    let largest = 0;
    for (const text of keystrokes(['pan azul', '0078'])) {
      const expected = reference(products, text, ALL_CATEGORIES);
      const listing = listProducts(shared, text);
      expect(
        listedProducts(listing).map((p) => p.id),
        JSON.stringify(text),
      ).toEqual(expected.map(({ p }) => p.id));
      expect([...listing.scores], JSON.stringify(text)).toEqual(expected.map(({ score }) => score));
      if (text.length > 1) largest = Math.max(largest, listing.order.length);
    }
    // Past 8192 matches the next key searches the whole catalogue again instead of narrowing.
    expect(largest).toBeGreaterThan(8192);
  });
});
