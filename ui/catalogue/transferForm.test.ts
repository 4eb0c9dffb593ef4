import { describe, expect, it } from 'vitest';
import { AMBIGUOUS_UNITS, WHOLE_UNITS } from './stockQuantity';
import { BODEGA, BRANCHES, CENTRO, MALL, product } from './test-fixtures';
import {
  canConfirmTransfer,
  initialTransferBranches,
  lineReading,
  newLine,
  scanIntoTransfer,
  settleLineText,
  transferBody,
  transferSuggestions,
  transferSummary,
} from './transferForm';

const ring = product();
const cheese = product({
  id: 42,
  sku: 'QS-1',
  barcode: null,
  name: 'Queso mantecoso',
  sale_mode: 'bulk',
  sale_unit: 'kg',
  stocks: [{ branch_id: 11, branch_name: 'Bodega', quantity: 2.5, reorder_point: null, reserved_quantity: 0 }],
});
const reserved = product({
  id: 43,
  sku: 'AR-9',
  barcode: null,
  name: 'Aros de plata',
  stocks: [{ branch_id: 10, branch_name: 'Casa Matriz', quantity: 3, reorder_point: null, reserved_quantity: 2 }],
});
const archived = product({ id: 44, sku: 'AN-99', barcode: null, name: 'Anillo viejo', is_active: false });
const products = [ring, cheese, reserved, archived];

describe('the branches a new transfer starts with', () => {
  it('takes the given source when it is a stock branch', () => {
    expect(initialTransferBranches(BRANCHES, MALL.id, ring)).toEqual({ source: MALL.id, dest: CENTRO.id });
  });
  it('else the first branch where the product has stock, else the first branch', () => {
    expect(initialTransferBranches(BRANCHES, 999, cheese)).toEqual({ source: BODEGA.id, dest: CENTRO.id });
    expect(initialTransferBranches(BRANCHES, null, null)).toEqual({ source: CENTRO.id, dest: BODEGA.id });
  });
});

describe('a transfer can be confirmed', () => {
  const base = { source: CENTRO.id, dest: MALL.id, lines: [newLine(ring)], notes: '' };
  it.each([
    ['with both branches, a line and enough stock', base, true],
    ['not without a destination', { ...base, dest: null }, false],
    ['not to the same branch', { ...base, dest: CENTRO.id }, false],
    ['not without lines', { ...base, lines: [] }, false],
    ['not above the source stock', { ...base, lines: [{ product: ring, text: '6' }] }, false],
    ['exactly the source stock', { ...base, lines: [{ product: ring, text: '5' }] }, true],
    ['not with "1.000" for a unit product', { ...base, lines: [{ product: ring, text: '1.000' }] }, false],
    ['not with a fraction of a unit product', { ...base, lines: [{ product: ring, text: '1,5' }] }, false],
    ['not what is reserved', { ...base, lines: [{ product: reserved, text: '2' }] }, false],
    ['what is free of it', { ...base, lines: [{ product: reserved, text: '1' }] }, true],
    ['not with notes above 500 characters', { ...base, notes: 'x'.repeat(501) }, false],
  ])('%s', (_what, state, expected) => {
    expect(canConfirmTransfer(state)).toBe(expected);
  });

  it('tells why a unit quantity with a point is refused', () => {
    expect(lineReading({ product: ring, text: '1.000' })).toEqual({ problem: AMBIGUOUS_UNITS });
    expect(lineReading({ product: ring, text: '2,5' })).toEqual({ problem: WHOLE_UNITS });
  });

  it('turns an empty, zero or negative entry into the minimum, and keeps an ambiguous one', () => {
    expect(settleLineText({ product: ring, text: '' }).text).toBe('1');
    expect(settleLineText({ product: ring, text: '-4' }).text).toBe('1');
    expect(settleLineText({ product: cheese, text: '0' }).text).toBe('0,001');
    expect(settleLineText({ product: ring, text: '1.000' }).text).toBe('1.000');
  });

  it('sends bulk amounts as decimals and trimmed notes', () => {
    const body = transferBody({
      source: BODEGA.id,
      dest: CENTRO.id,
      lines: [{ product: cheese, text: '1,255' }],
      notes: '  para vitrina ',
    });
    expect(body).toEqual({
      source_branch_id: BODEGA.id,
      dest_branch_id: CENTRO.id,
      lines: [{ product_id: 42, quantity: 1.255 }],
      notes: 'para vitrina',
    });
    expect(transferBody({ source: 10, dest: 12, lines: [], notes: '   ' }).notes).toBeNull();
  });
});

describe('adding products', () => {
  it('suggests active products with stock in the source that are not listed yet', () => {
    expect(transferSuggestions(products, 'anillo', [], CENTRO.id).map((p) => p.id)).toEqual([41]);
    expect(transferSuggestions(products, 'anillo', [newLine(ring)], CENTRO.id)).toEqual([]);
    expect(transferSuggestions(products, 'queso', [], CENTRO.id)).toEqual([]);
    expect(transferSuggestions(products, '', [], CENTRO.id)).toEqual([]);
  });

  it('adds a scan, raises it on a second scan and stops at the source stock', () => {
    const two = product({
      stocks: [{ branch_id: 10, branch_name: 'Casa Matriz', quantity: 2, reorder_point: null, reserved_quantity: 0 }],
    });
    let step = scanIntoTransfer([], [two], 'AN-12', CENTRO.id, 'Casa Matriz');
    expect(step).toEqual({ lines: [{ product: two, text: '1' }], message: null });
    step = scanIntoTransfer(step.lines, [two], '7801234567893', CENTRO.id, 'Casa Matriz');
    expect(step.lines[0].text).toBe('2');
    step = scanIntoTransfer(step.lines, [two], 'AN-12', CENTRO.id, 'Casa Matriz');
    expect(step.lines[0].text).toBe('2');
    expect(step.message).toBe('"Anillo de plata" tiene 2 disponible(s) en Casa Matriz.');
  });

  it('says when a scanned product has no stock in the source, or when nothing has that code', () => {
    expect(scanIntoTransfer([], products, 'QS-1', CENTRO.id, 'Casa Matriz').message).toBe(
      '"Queso mantecoso" no tiene stock en Casa Matriz.',
    );
    expect(scanIntoTransfer([], products, 'AN-99', CENTRO.id, 'Casa Matriz').message).toBe(
      'No se encontró producto con código "AN-99".',
    );
  });
});

describe('the footer', () => {
  it('counts products and the sum of their quantities', () => {
    expect(transferSummary([])).toBe('Sin productos');
    expect(transferSummary([newLine(ring)])).toBe('1 producto · 1 item');
    expect(
      transferSummary([
        { product: ring, text: '3' },
        { product: cheese, text: '0,5' },
      ]),
    ).toBe('2 productos · 3,5 items');
  });
});
