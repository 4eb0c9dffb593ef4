import { describe, expect, it } from 'vitest';
import { internalBarcode } from './barcode';
import { buildProductBody, initialForm, type ProductFormState, saleSummary } from './productForm';
import { BRANCHES, product } from './test-fixtures';

const CONTEXT = { companyId: 5, defaultMeasurementUnit: 'g', branches: BRANCHES };

function newForm(patch: Partial<ProductFormState> = {}): ProductFormState {
  return { ...initialForm(null, CONTEXT), sku: 'X-1', name: 'Taza', ...patch };
}

function bodyOf(state: ProductFormState, mode: 'create' | 'edit') {
  const result = buildProductBody(state, mode);
  if (!result.ok) throw new Error(result.message);
  return result.body;
}

describe('the product form', () => {
  it('starts a new product empty, in automatic barcode mode, with the shop’s unit and zero stock', () => {
    const state = initialForm(null, CONTEXT);
    expect(state).toMatchObject({ barcodeMode: 'auto', measurementUnit: 'g', tracksStock: true, saleUnit: 'g' });
    expect(state.stocks.map((line) => [line.branchName, line.quantity, line.reorderPoint])).toEqual([
      ['Casa Matriz', '0', ''],
      ['Bodega', '0', ''],
      ['Mall', '0', ''],
    ]);
  });

  it.each([
    ['its own internal code', internalBarcode(5, 41), 'auto', ''],
    ['a supplier code', '7801234567893', 'manual', '7801234567893'],
    ['no code', null, 'manual', ''],
  ])('opens a product with %s in the right barcode mode', (_case, barcode, mode, shown) => {
    const state = initialForm(product({ barcode }), CONTEXT);
    expect([state.barcodeMode, state.barcode]).toEqual([mode, shown]);
  });

  it('makes the internal code from the company and product ids', () => {
    expect(internalBarcode(5, 41)).toBe('2005000000416');
    expect(internalBarcode(1000, 41)).toBeNull();
    expect(internalBarcode(5, 100_000_000)).toBeNull();
  });

  it('takes the single category as primary when the list is empty', () => {
    const state = initialForm(product({ categories: [], category: 'Cadenas' }), CONTEXT);
    expect(state.categories).toEqual([{ name: 'Cadenas', is_primary: true }]);
  });

  it.each([
    [{ measurementValue: 'abc' }, 'La medida debe ser un número ≥ 0.'],
    [{ measurementValue: '-1' }, 'La medida debe ser un número ≥ 0.'],
    [
      {
        categories: [
          { name: 'A', is_primary: true },
          { name: 'B', is_primary: true },
        ],
      },
      'Marca exactamente una categoría como principal (con la estrella).',
    ],
    [
      { categories: [{ name: 'A', is_primary: false }] },
      'Marca exactamente una categoría como principal (con la estrella).',
    ],
    [{ sku: '  ' }, 'Completa el SKU y el nombre.'],
    [{ name: '' }, 'Completa el SKU y el nombre.'],
  ])('refuses %j with %j', (patch, message) => {
    expect(buildProductBody(newForm(patch), 'create')).toEqual({ ok: false, message });
  });

  it('creates with nulls for what is empty, stock only for the branches given one', () => {
    const state = newForm({ cost: null, price: 4990, measurementValue: '1,5' });
    state.stocks[2].quantity = '7';
    state.stocks[0].reorderPoint = '2';
    const body = bodyOf(state, 'create');
    expect(body).toMatchObject({
      barcode: null,
      description: null,
      category: null,
      categories: [],
      cost: 0,
      price: 4990,
      attributes: null,
      supplier_id: 0,
      measurement_value: 1.5,
      measurement_unit: 'g',
      size: null,
      max_per_order: null,
      sale_unit: null,
    });
    expect(body.stocks).toEqual([
      { branch_id: 10, quantity: 0, reorder_point: 2 },
      { branch_id: 12, quantity: 7, reorder_point: null },
    ]);
    expect(Object.keys(body).indexOf('stocks')).toBe(Object.keys(body).indexOf('is_featured') + 1);
  });

  it('sends cleared unit, size and maximum as empty values on an edit', () => {
    const state = initialForm(
      product({ measurement_unit: 'g', size: '12', max_per_order: 3, attributes: { material: 'plata' } }),
      CONTEXT,
    );
    const body = bodyOf(
      { ...state, measurementUnit: '', size: ' ', maxPerOrder: '', attributes: [{ key: ' Material ', value: '' }] },
      'edit',
    );
    expect(body).toMatchObject({ measurement_unit: '', size: '', max_per_order: 0, attributes: {} });
  });

  it('sends on an edit only the changed branches, each with the quantity it was changed from', () => {
    const state = initialForm(product(), CONTEXT);
    expect(bodyOf(state, 'edit').stocks).toEqual([]);
    state.stocks[0].quantity = '8';
    state.stocks[1].reorderPoint = '3';
    state.stocks[2].quantity = '1';
    expect(bodyOf(state, 'edit').stocks).toEqual([
      { branch_id: 10, quantity: 8, previous_quantity: 5, reorder_point: 2 },
      { branch_id: 11, quantity: 0, previous_quantity: 0, reorder_point: 3 },
    ]);
  });

  it('reads an empty or unreadable quantity as 0 and keeps decimals only for bulk products', () => {
    const state = initialForm(product(), CONTEXT);
    state.stocks[0].quantity = '';
    state.stocks[2].quantity = '2.7';
    expect(bodyOf(state, 'edit').stocks?.map((change) => change.quantity)).toEqual([0, 2]);
    expect(bodyOf({ ...state, saleMode: 'bulk' }, 'edit').stocks?.map((change) => change.quantity)).toEqual([0, 2.7]);
  });

  it('sends no stock for a product that does not track it, and made-to-order only with stock', () => {
    const body = bodyOf(newForm({ tracksStock: false, madeToOrder: true }), 'create');
    expect('stocks' in body).toBe(false);
    expect(body.made_to_order).toBe(false);
  });

  it('sends the bulk unit, "g" when none was chosen, and attribute keys trimmed and lower-cased', () => {
    const body = bodyOf(
      newForm({
        saleMode: 'bulk',
        saleUnit: '',
        attributes: [
          { key: ' Color ', value: ' Azul ' },
          { key: '', value: 'x' },
        ],
      }),
      'create',
    );
    expect(body).toMatchObject({ sale_unit: 'g', attributes: { color: 'Azul' } });
  });

  it.each([
    [{}, 'Se cuenta, se vende por unidad y sin tope'],
    [{ tracksStock: false, isFeatured: true }, 'se hace a pedido · destacado'],
    [
      { madeToOrder: true, isAddon: true, saleMode: 'bulk', saleUnit: 'kg', maxPerOrder: '4' },
      'se fabrica a medida · complemento · por kg · máx. 4 por pedido',
    ],
  ] as const)('sums up %j as %j', (patch, summary) => {
    expect(saleSummary(newForm(patch))).toBe(summary);
  });
});
