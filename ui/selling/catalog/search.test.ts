import { describe, expect, it } from 'vitest';
import { product, stock } from '../test-fixtures';
import { normalizeText, stripZeros } from './normalize';
import { categoryChips, listedProducts, listProducts, matchScore, prepareSearch, productMatches } from './search';

describe('normalisation', () => {
  it.each([
    ['Café Molido', 'cafe molido'],
    ['ÑANDÚ', 'nandu'],
    ['Pingüino', 'pinguino'],
    ['  Espacios  ', '  espacios  '],
    ['ABC-123', 'abc-123'],
    ['', ''],
  ])('%j → %j', (text, expected) => {
    expect(normalizeText(text)).toBe(expected);
  });

  it.each([
    ['0012345', '12345'],
    ['12345', '12345'],
    ['000', ''],
    ['a00', 'a00'],
  ])('without leading zeros %j → %j', (text, expected) => {
    expect(stripZeros(text)).toBe(expected);
  });
});

describe('match rule', () => {
  const cafe = product({ name: 'Café de Grano Tostado', sku: '12345', barcode: '7801234567890', brand: 'Olé' });
  it.each([
    ['', true],
    ['cafe', true],
    ['CAFÉ', true],
    ['  grano ', true],
    ['ole', true],
    ['0012345', true], // the SKU written with padding
    ['00780123', true], // the barcode's start, padded
    ['tostado cafe', true], // every word somewhere
    ['grano ole 7801', true], // words across name, brand and barcode
    ['cafe molido', false],
    ['999', false],
    ['00999', false],
  ])('%j finds the product: %s', (text, expected) => {
    expect(productMatches(cafe, text)).toBe(expected);
  });
});

describe('match score', () => {
  const p = product({ name: 'Polera Manga Corta', sku: 'POL-001', barcode: '0012345', brand: 'Andes Sur' });
  it.each([
    ['pol-001', 100], // the SKU itself
    ['0012345', 100], // the barcode itself
    ['12345', 100], // the barcode without its zeros
    ['000012345', 100], // more zeros than the label
    ['pol-0', 80], // a code starts with it
    ['0123', 80], // the barcode without zeros starts with it without zeros
    ['l-00', 60], // inside a code
    ['polera', 50], // the name starts with it
    ['manga', 40], // a word of the name
    ['anga', 30], // inside the name
    ['andes', 20], // the brand starts with it
    ['sur', 10], // inside the brand
    ['corta andes', 25], // several words, each somewhere
    ['xyz', 0],
  ])('%j scores %i', (text, expected) => {
    expect(matchScore(p, text)).toBe(expected);
  });

  it('the search 0012345 finds a product whose SKU is 12345 and one whose barcode is 0012345', () => {
    const bySku = product({ name: 'A', sku: '12345' });
    const byBarcode = product({ name: 'B', sku: 'X1', barcode: '0012345' });
    const other = product({ name: 'C 0012345x', sku: 'X2' });
    const listed = listProducts(prepareSearch([other, bySku, byBarcode]), '0012345');
    expect(listedProducts(listed).map((p) => p.name)).toEqual(['A', 'B', 'C 0012345x']);
    expect([...listed.scores]).toEqual([100, 100, 40]);
  });
});

describe('listing', () => {
  const names = (products: ReturnType<typeof product>[], text: string, category?: string) =>
    listedProducts(listProducts(prepareSearch(products), text, category)).map((p) => p.name);

  it('with an empty search keeps active products that some branch holds, in catalogue order', () => {
    const products = [
      product({ name: 'Sin stock', stocks: [stock(1, 0)] }),
      product({ name: 'Reservado entero', stocks: [stock(1, 2, 2)] }), // held, though all reserved
      product({ name: 'Inactivo', is_active: false }),
      product({ name: 'Otra sucursal', stocks: [stock(2, 3)] }),
      product({ name: 'Sin entradas', stocks: [] }),
    ];
    expect(names(products, '')).toEqual(['Reservado entero', 'Otra sucursal']);
  });

  it('a search lists a product with nothing in stock, and inactive ones', () => {
    const products = [
      product({ name: 'Vela roja', stocks: [stock(1, 0)] }),
      product({ name: 'Vela azul', is_active: false, stocks: [] }),
    ];
    expect(names(products, 'vela')).toEqual(['Vela roja', 'Vela azul']);
  });

  it('sorts by score; ties put held products first and otherwise keep catalogue order', () => {
    const products = [
      product({ name: 'Taza grande', stocks: [stock(1, 0)] }), // 50, none held
      product({ name: 'Mi taza', stocks: [stock(1, 4)] }), // 40
      product({ name: 'Taza chica', stocks: [stock(1, 1)] }), // 50, held
      product({ name: 'Taza mediana', stocks: [stock(1, 0)] }), // 50, none held
      product({ name: 'Portatazas', stocks: [stock(1, 9)] }), // 30
      product({ name: 'Azul', sku: 'TAZA-1', stocks: [stock(1, 0)] }), // 80
      product({ name: 'Taza de té', stocks: [stock(2, 2)] }), // 50, held elsewhere
    ];
    expect(names(products, 'taza')).toEqual([
      'Azul',
      'Taza chica',
      'Taza de té',
      'Taza grande',
      'Taza mediana',
      'Mi taza',
      'Portatazas',
    ]);
  });

  it('a category chip keeps only its products, with and without a search', () => {
    const products = [
      product({ name: 'Lápiz', category: 'Librería' }),
      product({ name: 'Lápiz labial', category: 'Belleza' }),
      product({ name: 'Goma', category: 'Librería' }),
    ];
    expect(names(products, '', 'Librería')).toEqual(['Lápiz', 'Goma']);
    expect(names(products, 'lapiz', 'Belleza')).toEqual(['Lápiz labial']);
    expect(names(products, 'lapiz', 'Todo')).toEqual(['Lápiz', 'Lápiz labial']);
  });

  it('category chips: "Todo" and the categories of active products in character order, or none', () => {
    expect(
      categoryChips([
        product({ category: 'almacén' }),
        product({ category: 'Bebidas' }),
        product({ category: 'Aseo' }),
        product({ category: 'Oculta', is_active: false }),
        product({ category: 'Bebidas' }),
        product({ category: '' }),
      ]),
    ).toEqual(['Todo', 'Aseo', 'Bebidas', 'almacén']);
    expect(categoryChips([product()])).toEqual([]);
  });
});

describe('typing narrows the last search', () => {
  const catalog = [
    product({ name: 'Polera azul', sku: '0012345', brand: 'Andes' }),
    product({ name: 'Polera roja', sku: 'POL-2', barcode: '7801234567890' }),
    product({ name: 'Azúcar flor', sku: '1', brand: 'Iansa' }),
    product({ name: 'Café', sku: 'A1', barcode: '001' }),
    product({ name: 'Té', sku: '100', brand: 'Polar' }),
  ];

  it.each([
    ['0', '00', '001', '0012', '00123', '0012345', '001234'],
    ['p', 'po', 'pol', 'polera', 'polera ', 'polera a', 'polera az', 'polera a'],
    ['a', 'az', 'azu', 'a', '', 'a'],
    ['7', '78', '780', '7801234567890'],
    ['00', '001'],
  ])('each keystroke lists what a fresh search lists: %j', (...steps: string[]) => {
    const shared = prepareSearch(catalog);
    for (const text of steps) {
      const fresh = listProducts(prepareSearch(catalog), text);
      const narrowed = listProducts(shared, text);
      expect(
        listedProducts(narrowed).map((p) => p.id),
        text,
      ).toEqual(listedProducts(fresh).map((p) => p.id));
      expect(narrowed.scores, text).toEqual(fresh.scores);
    }
  });

  it('after "00", "001" still finds a code that only the without-zeros rule finds', () => {
    const shared = prepareSearch(catalog);
    listProducts(shared, '00');
    expect(listedProducts(listProducts(shared, '001')).map((p) => p.name)).toContain('Azúcar flor');
  });
});

describe('the whole-catalogue search agrees with the rule product by product', () => {
  // Names, brands and codes that hit every rule: padded codes, codes inside names, shared words.
  const words = ['pan', 'panal', 'café', 'cafetera', 'azul', '00', '0012', 'té', 'polar', 'sur', 'ñandú'];
  const catalog = Array.from({ length: 160 }, (_, i) =>
    product({
      name: `${words[i % 11]} ${words[(i * 7) % 11]}${i % 5 === 0 ? `  ${words[(i * 3) % 11]}` : ''}`,
      brand: i % 4 === 0 ? null : words[(i * 5) % 11],
      sku: i % 3 === 0 ? `00${i}` : `PAN-${i}`,
      barcode: i % 2 === 0 ? `0${(i * 37) % 1000}` : null,
      ...(i % 6 === 0 ? { stocks: [] } : {}),
    }),
  );

  it.each([
    'p',
    'pan',
    'pan ',
    'panal azul',
    'cafe',
    'te',
    '0',
    '00',
    '001',
    '0012',
    '12',
    '37',
    'pan-1',
    'azul sur',
    'sur',
  ])('%j', (text) => {
    const listing = listProducts(prepareSearch(catalog), text);
    const expected = catalog
      .map((p, index) => ({ id: p.id, index, score: matchScore(p, text), held: p.stocks?.length !== 0 }))
      .filter((row) => productMatches(catalog[row.index], text))
      .sort((a, b) => b.score - a.score || Number(b.held) - Number(a.held) || a.index - b.index);
    expect(listedProducts(listing).map((p) => p.id)).toEqual(expected.map((row) => row.id));
    expect([...listing.scores]).toEqual(expected.map((row) => row.score));
  });
});
