import { describe, expect, it } from 'vitest';
import { product, stock } from '../test-fixtures';
import { bulkInputText, bulkQuantityText, checkBulkQuantity, confirmBulkQuantity, parseBulkInput } from './bulk';
import { newCatalogLine } from './lines';
import { lineGross } from './totals';

const HERE = 1;
const names: Record<number, string> = { 1: 'Centro', 2: 'Mall', 3: 'Playa' };
const nameOf = (id: number) => names[id] ?? `Sucursal ${id}`;
const cheese = (stocks = [stock(HERE, 2.5), stock(2, 0.75), stock(3, 4, 1)]) =>
  product({ name: 'Queso', sku: 'QSO', sale_mode: 'bulk', sale_unit: 'kg', price: 1000, stocks });

describe('bulk quantity input', () => {
  it.each([
    ['1,5', 1500],
    ['1.5', 1500],
    ['0,125', 125],
    [',75', 750],
    ['12', 12000],
    [' 2,300 ', 2300],
    ['1,005', 1005],
    ['0', null],
    ['-1', null],
    ['1,2,3', null],
    ['abc', null],
    ['', null],
    ['1,0001', null], // finer than a gram in a kilo
  ])('%j → %s thousandths', (text, expected) => {
    expect(parseBulkInput(text)).toBe(expected);
  });

  it.each([
    [1500, '1,50 kg'],
    [125, '0,125 kg'],
    [12000, '12,00 kg'],
    [1005, '1,005 kg'],
  ])('%i thousandths show as %j', (thousandths, expected) => {
    expect(bulkQuantityText(thousandths, 'kg')).toBe(expected);
  });

  it('an existing line starts the field with its quantity', () => {
    expect(bulkInputText(1.25)).toBe('1,25');
  });

  it('1,005 kg at $1.000 is $1.005', () => {
    const line = newCatalogLine(cheese(), 1.005, null);
    expect(lineGross(line)).toBe(1005);
    expect(lineGross(newCatalogLine(product({ price: 2990, sale_mode: 'bulk' }), 0.333, null))).toBe(996); // 995,67
  });
});

describe('bulk dialog checks', () => {
  it.each<[string, ReturnType<typeof cheese>, number | null, { message: string | null; canConfirm: boolean }]>([
    ['within stock', cheese(), 2500, { message: null, canConfirm: true }],
    [
      'past what is here',
      cheese(),
      2600,
      {
        message:
          'Solo hay 2,50 kg en esta sucursal. No puedes vender más que eso. También hay 3,00 kg en Playa, 0,75 kg en Mall.',
        canConfirm: false,
      },
    ],
    [
      'nothing here',
      cheese([stock(HERE, 0), stock(2, 0.75), stock(3, 4, 1)]),
      100,
      {
        message:
          'En esta sucursal no queda stock. Hay 3,00 kg en Playa, 0,75 kg en Mall. Cambia de sucursal para vender desde ahí.',
        canConfirm: false,
      },
    ],
    [
      'nothing anywhere',
      cheese([stock(HERE, 1, 1)]),
      null,
      { message: 'Este producto no tiene stock en ninguna sucursal.', canConfirm: false },
    ],
    ['an invalid quantity', cheese(), null, { message: null, canConfirm: false }],
  ])('%s', (_, p, thousandths, expected) => {
    expect(checkBulkQuantity(p, null, HERE, thousandths, nameOf)).toMatchObject(expected);
  });

  it('reads the stock of the line’s own branch, and "—" without any branch', () => {
    const p = cheese();
    expect(checkBulkQuantity(p, newCatalogLine(p, 1, 3), HERE, 3000, nameOf)).toMatchObject({
      hereThousandths: 3000,
      canConfirm: true,
    });
    expect(checkBulkQuantity(p, null, null, 1000, nameOf).hereThousandths).toBeNull();
  });

  it('a product sold to order is never held back', () => {
    const p = product({ sale_mode: 'bulk', sale_unit: 'm', tracks_stock: false, stocks: [] });
    expect(checkBulkQuantity(p, null, HERE, 50_000, nameOf)).toMatchObject({ message: null, canConfirm: true });
  });
});

describe('confirming a bulk quantity', () => {
  it('a new line sells from here when here holds it, else from the first branch that does, else refuses', () => {
    const p = cheese();
    const here = confirmBulkQuantity([], p, 2000, HERE);
    expect(here.kind === 'cart' && here.lines[0]).toMatchObject({ qty: 2, stockBranchId: null });
    const elsewhere = confirmBulkQuantity([], p, 2800, HERE);
    expect(elsewhere.kind === 'cart' && elsewhere.lines[0]).toMatchObject({ qty: 2.8, stockBranchId: 3 });
    expect(confirmBulkQuantity([], p, 3500, HERE)).toEqual({
      kind: 'error',
      message: '"Queso" no tiene 3,50 kg disponibles en ninguna sucursal',
    });
  });

  it('an existing line takes the new quantity', () => {
    const p = cheese();
    const result = confirmBulkQuantity([newCatalogLine(p, 1, null)], p, 1250, HERE);
    expect(result.kind === 'cart' && result.lines).toHaveLength(1);
    expect(result.kind === 'cart' && result.lines[0]).toMatchObject({ qty: 1.25 });
  });
});
