import { describe, expect, it } from 'vitest';
import { product, stock } from '../test-fixtures';
import type { PosProduct, VariantGroup } from '../types';
import { variantLabel } from './labels';
import { listProducts, prepareSearch, walkListing } from './search';
import { buildVariantIndex, gridFor, groupListing, groupSummary, pluralAxis, sortMembers } from './variants';

const tallas: VariantGroup = { id: 1, name: 'Polera básica', axis_label: 'Talla' };
const colores: VariantGroup = { id: 2, name: 'Taza', axis_label: 'Color' };

const s = product({ name: 'Polera básica S', sku: 'POL-S', variant_group_id: 1, variant_value: 'S' });
const m = product({ name: 'Polera básica M', sku: 'POL-M', variant_group_id: 1, variant_value: 'M' });
const l = product({
  name: 'Polera básica L',
  sku: 'POL-L',
  variant_group_id: 1,
  variant_value: 'L',
  stocks: [stock(1, 0)],
});
const xl = product({ name: 'Polera básica XL', sku: 'BAS-XL', variant_group_id: 1, variant_value: 'XL' });
const roja = product({ name: 'Taza roja', sku: 'TZ-R', variant_group_id: 2, variant_value: 'Roja' });
const azul = product({ name: 'Taza azul', sku: 'TZ-A', variant_group_id: 2, variant_value: 'Azul', is_active: false });
const stray = product({ name: 'Polera suelta', sku: 'POL-X', variant_group_id: 99 });
const stray2 = product({ name: 'Polera suelta dos', sku: 'POL-X2', variant_group_id: 99 });
const gorro = product({ name: 'Gorro', sku: 'GOR' });
const catalog = [s, m, l, xl, roja, azul, stray, stray2, gorro];

function grid(text: string, enabled = true, groups: VariantGroup[] = [tallas, colores]): string[] {
  const { items, total } = groupListing(
    listProducts(prepareSearch(catalog), text),
    buildVariantIndex(catalog, groups),
    enabled,
  );
  expect(total).toBe(items.length);
  return items.map((item) =>
    item.kind === 'group' ? `[${item.group.name}: ${item.members.map((p) => p.sku).join(' ')}]` : item.product.sku,
  );
}

describe('variant grouping', () => {
  it.each<[string, string[]]>([
    // Empty search: L is not listed (no stock) but is still a member of its group.
    ['', ['[Polera básica: POL-S POL-M POL-L BAS-XL]', 'TZ-R', 'POL-X', 'POL-X2', 'GOR']],
    // A name search hitting several members shows the group once, where its first member ranks.
    ['polera', ['[Polera básica: POL-S POL-M POL-L BAS-XL]', 'POL-X', 'POL-X2']],
    // A search that hits one member's code shows that member on its own tile.
    ['pol-m', ['POL-M']],
    // Codes of all members: every member is strong, so each stands alone.
    ['pol-', ['POL-S', 'POL-M', 'POL-X', 'POL-X2', 'POL-L']],
    // A group the catalogue does not describe: its products stand alone.
    ['suelta', ['POL-X', 'POL-X2']],
    // One strong member (its code starts with "bas") and weak ones by name: the strong stands
    // alone, the others still make the group's tile.
    ['bas', ['BAS-XL', '[Polera básica: POL-S POL-M POL-L BAS-XL]']],
    // Only one non-strong member listed: no group tile.
    ['básica m', ['POL-M']],
    // An inactive product is listed by a search and counts there, but is no member of the tile.
    ['taza', ['[Taza: TZ-R]']],
  ])('%j → %j', (text, expected) => {
    expect(grid(text)).toEqual(expected);
  });

  it('builds only the entries asked for, and counts them all', () => {
    const listing = listProducts(prepareSearch(catalog), 'polera');
    const index = buildVariantIndex(catalog, [tallas, colores]);
    expect(groupListing(listing, index, true, 1)).toEqual({
      items: [expect.objectContaining({ kind: 'group' })],
      total: 3,
    });
    expect(groupListing(listing, index, false, 2)).toMatchObject({ total: 6 });
    expect(groupListing(listing, index, false, 2).items).toHaveLength(2);
  });

  it('the company switch and an empty group list turn grouping off', () => {
    expect(grid('polera', false)).toEqual(['POL-S', 'POL-M', 'BAS-XL', 'POL-X', 'POL-X2', 'POL-L']);
    expect(grid('polera', true, [])).toEqual(['POL-S', 'POL-M', 'BAS-XL', 'POL-X', 'POL-X2', 'POL-L']);
  });
});

describe('group tile', () => {
  it.each([
    ['Talla', 1, 'talla'],
    ['Talla', 3, 'tallas'],
    ['Color', 2, 'colores'],
    ['Género', 2, 'géneros'],
    ['Menú', 2, 'menús'],
    ['Lápiz', 2, 'lápiz'],
    ['Mes', 2, 'mes'],
    ['Fax', 2, 'fax'],
    ['', 4, 'variantes'],
    [null, 1, 'variante'],
  ])('%j with %i members → %j', (axis, count, expected) => {
    expect(pluralAxis(axis, count)).toBe(expected);
  });

  it('counts members with stock, shows the price range and is disabled only without stock anywhere', () => {
    const cheap = product({ price: 9990, stocks: [stock(1, 0), stock(2, 0)] });
    const dear = product({ price: 12990, stocks: [stock(2, 3)] });
    expect(groupSummary(tallas, [cheap, dear], 1)).toMatchObject({
      countLabel: '2 tallas',
      stockText: '1 con stock',
      price: '$9.990 – $12.990',
      disabled: false,
    });
    expect(groupSummary(colores, [cheap], 1)).toMatchObject({
      countLabel: '1 color',
      stockText: 'Sin stock',
      price: '$9.990',
      disabled: true,
    });
  });

  it('sorts members numerically when both values are numbers, else in Spanish order', () => {
    const v = (value: string) => product({ variant_value: value });
    const names = (list: PosProduct[]) => sortMembers(list).map((p) => p.variant_value);
    expect(names([v('10'), v('9'), v('38,5'), v('38')])).toEqual(['9', '10', '38', '38,5']);
    expect(names([v('Ñandú'), v('Naranja'), v('Azul'), v('Talla 10'), v('Talla 9')])).toEqual([
      'Azul',
      'Naranja',
      'Ñandú',
      'Talla 9',
      'Talla 10',
    ]);
  });

  it.each<[Partial<PosProduct>, VariantGroup | null, string]>([
    [{ variant_value: 'M' }, tallas, 'talla M'],
    [{ variant_value: 'M', size: 'M' }, tallas, 'talla M'],
    [{ variant_value: 'Rojo', size: 'XL' }, colores, 'color Rojo talla XL'],
    [{ variant_value: 'Rojo', measurement_value: 500, measurement_unit: 'ml' }, null, 'Rojo · 500 ml'],
    [{ measurement_value: 1.5, measurement_unit: 'kg' }, null, '1,50 kg'],
    [{ variant_value: 'Azul', measurement_value: 0 }, { id: 3, name: 'x', axis_label: '' }, 'Azul'],
  ])('variant label of %j', (fields, group, expected) => {
    expect(variantLabel(product(fields), group)).toBe(expected);
  });
});

describe('the grid read only as far as shown', () => {
  const words = ['pan', 'panal', 'café', 'cafetera', 'azul', '00', '0012', 'té', 'polar', 'sur', 'ñandú'];
  const groups: VariantGroup[] = [
    { id: 1, name: 'Pan', axis_label: 'Tamaño' },
    { id: 2, name: 'Café', axis_label: '' },
  ];
  const products = Array.from({ length: 200 }, (_, i) =>
    product({
      name: `${words[i % 11]} ${words[(i * 7) % 11]}${i % 5 === 0 ? `  ${words[(i * 3) % 11]}` : ''}`,
      brand: i % 4 === 0 ? null : words[(i * 5) % 11],
      sku: i % 3 === 0 ? `00${i}` : `PAN-${i}`,
      barcode: i % 2 === 0 ? `0${(i * 37) % 1000}` : null,
      category: i % 3 === 0 ? 'Almacén' : 'Bebidas',
      is_active: i % 13 !== 0,
      // Groups 1 and 2 are described; 3 is not.
      variant_group_id: i % 4 === 1 ? 1 + (i % 3) : null,
      variant_value: String(i),
      ...(i % 6 === 0 ? { stocks: [] } : {}),
    }),
  );
  const search = prepareSearch(products);
  const index = buildVariantIndex(products, groups);
  const shape = (grid: { items: ReturnType<typeof groupListing>['items']; total: number }) => ({
    total: grid.total,
    items: grid.items.map((item) => (item.kind === 'group' ? `g${item.group.id}` : `p${item.product.id}`)),
  });

  it('the catalogue above does make group tiles, so the comparison covers them', () => {
    const tiles = (text: string) =>
      gridFor(walkListing(search, text), search, index, true, 120)
        .items.flatMap((item) => (item.kind === 'group' ? [item.group.id] : []))
        .sort();
    expect(tiles('')).toEqual([1, 2]);
    expect(tiles('azul')).toEqual([1, 2]);
  });

  it.each(['', 'p', 'pan', 'pan ', 'panal azul', 'cafe', 'te', '0', '00', '001', '12', 'pan-1', 'azul sur', 'xyz'])(
    '%j lists the same grid both ways',
    (text) => {
      for (const category of ['Todo', 'Almacén']) {
        for (const enabled of [true, false]) {
          for (const limit of [1, 5, 120]) {
            const reference = groupListing(
              listProducts(prepareSearch(products), text, category),
              index,
              enabled,
              limit,
            );
            const walked = gridFor(walkListing(search, text, category), search, index, enabled, limit);
            expect(shape(walked), `${category} ${enabled} ${limit}`).toEqual(shape(reference));
          }
        }
      }
    },
  );
});
