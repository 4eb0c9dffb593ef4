import { describe, expect, it } from 'vitest';
import {
  amountInput,
  blockingReason,
  type DistributionRow,
  distributionBody,
  distributionTotal,
  initialDistributionSource,
  sourceLabel,
  sourceProducts,
  totalText,
  withoutStockNotice,
} from './distribution';
import { BODEGA, BRANCHES, CENTRO, MALL, product } from './test-fixtures';

const at = (branch: number, quantity: number) => ({
  branch_id: branch,
  branch_name: '',
  quantity,
  reorder_point: null,
  reserved_quantity: 0,
});
const soap = product({
  id: 1,
  sku: 'JB-1',
  barcode: null,
  name: 'Jabón',
  price: 990,
  category: 'Aseo',
  stocks: [at(11, 10)],
  created_at: '2026-01-02T00:00:00Z',
});
const brush = product({
  id: 2,
  sku: 'CP-1',
  barcode: null,
  name: 'Cepillo',
  price: 1990,
  category: null,
  stocks: [at(11, 3)],
  created_at: '2026-01-03T00:00:00Z',
});
const towel = product({
  id: 3,
  sku: 'TL-1',
  barcode: null,
  name: 'Toalla',
  price: 4990,
  category: 'Baño',
  stocks: [at(10, 4)],
  created_at: '2026-01-01T00:00:00Z',
});
const rice = product({
  id: 4,
  sku: 'AR-1',
  barcode: null,
  name: 'Arroz',
  price: 1500,
  category: 'Abarrotes',
  sale_mode: 'bulk',
  sale_unit: 'kg',
  stocks: [at(11, 2.5)],
});
const catalogue = [soap, brush, towel, rice];

describe('the source of a distribution', () => {
  it('names a warehouse with " · bodega" unless the name already says it', () => {
    expect(sourceLabel({ id: 1, name: 'Galpón', sells_at_counter: false })).toBe('Galpón · bodega');
    expect(sourceLabel({ id: 2, name: 'Bodega Central', sells_at_counter: false })).toBe('Bodega Central');
    expect(sourceLabel({ id: 3, name: 'Mall', sells_at_counter: true })).toBe('Mall');
  });
  it('starts at the given branch, else the first warehouse, else the first branch', () => {
    expect(initialDistributionSource(BRANCHES, MALL.id)).toBe(MALL.id);
    expect(initialDistributionSource(BRANCHES)).toBe(BODEGA.id);
    expect(initialDistributionSource([CENTRO, MALL])).toBe(CENTRO.id);
  });
});

describe('the products that can be handed out', () => {
  it('lists those with stock in the source, not chosen, in the chosen order', () => {
    const names = (sort: Parameters<typeof sourceProducts>[4]) =>
      sourceProducts(catalogue, BODEGA.id, new Set([4]), '', sort).list.map((p) => p.name);
    expect(names('name')).toEqual(['Cepillo', 'Jabón']);
    expect(names('stockDesc')).toEqual(['Jabón', 'Cepillo']);
    expect(names('priceDesc')).toEqual(['Cepillo', 'Jabón']);
    expect(names('category')).toEqual(['Jabón', 'Cepillo']);
    expect(names('oldest')).toEqual(['Jabón', 'Cepillo']);
  });
  it('counts the matches that have no stock in the source while searching', () => {
    const found = sourceProducts(catalogue, BODEGA.id, new Set(), 'toalla', 'name');
    expect(found.list).toEqual([]);
    expect(found.withoutStock).toBe(1);
    expect(withoutStockNotice(found.withoutStock, 'Bodega')).toBe(
      'Hay 1 producto más con ese nombre, pero sin stock en Bodega.',
    );
    expect(sourceProducts(catalogue, BODEGA.id, new Set(), 't', 'name').list).toHaveLength(3);
  });
});

describe('what each destination gets', () => {
  const destinations = [CENTRO.id, MALL.id];
  const row = (p: typeof soap, amounts: Record<number, string>): DistributionRow => ({ product: p, amounts });

  it('keeps only digits, points and commas in an input', () => {
    expect(amountInput('1a,5-')).toBe('1,5');
  });

  it('blocks with the first reason that applies', () => {
    expect(blockingReason([], BODEGA.id, destinations)).toBe('Elige los productos a repartir');
    expect(blockingReason([row(soap, {})], BODEGA.id, destinations)).toBe('Escribe cuánto va a cada sucursal');
    expect(blockingReason([row(soap, { 10: '6', 12: '5' })], BODEGA.id, destinations)).toBe(
      'Hay filas que se pasan del stock',
    );
    expect(blockingReason([row(soap, { 10: '1.000', 12: '2' })], BODEGA.id, destinations)).toBe(
      'Revisa las cantidades marcadas',
    );
    expect(blockingReason([row(soap, { 10: '6', 12: '4' })], BODEGA.id, destinations)).toBeNull();
  });

  it('sends only the destinations with something, each with only its positive lines', () => {
    const rows = [row(soap, { 10: '2', 12: '0' }), row(rice, { 10: '1,25', 12: 'x' })];
    expect(distributionBody(rows, BODEGA.id, destinations, ' julio ')).toEqual({
      source_branch_id: BODEGA.id,
      targets: [
        {
          dest_branch_id: CENTRO.id,
          lines: [
            { product_id: 1, quantity: 2 },
            { product_id: 4, quantity: 1.25 },
          ],
        },
      ],
      notes: 'julio',
    });
  });

  it('adds every input for the footer', () => {
    const rows = [row(soap, { 10: '2', 12: '1' }), row(rice, { 10: '0,5' })];
    expect(distributionTotal(rows, destinations)).toBe(3.5);
    expect(totalText(3.5)).toBe('3,5 unidades a repartir');
    expect(totalText(1)).toBe('1 unidad a repartir');
    expect(totalText(0)).toBe('Nada asignado todavía');
  });
});
