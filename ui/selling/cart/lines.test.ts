import { describe, expect, it } from 'vitest';
import { product, stock } from '../test-fixtures';
import type { CartLine, CatalogLine } from '../types';
import { addProduct, type CartChange, confirmOverSell, newCatalogLine, setLineQuantity } from './lines';

const HERE = 1;

function lines(change: CartChange): CartLine[] {
  if (change.kind !== 'cart') throw new Error(`expected a cart change, got ${change.kind}`);
  return change.lines;
}

function only(change: CartChange): CatalogLine {
  const [line] = lines(change);
  if (line?.kind !== 'catalog') throw new Error('expected one catalogue line');
  return line;
}

describe('adding a unit product', () => {
  it('with stock here: a line of one from this branch; again: one more', () => {
    const p = product({ stocks: [stock(HERE, 2)] });
    const first = only(addProduct([], p, HERE));
    expect(first).toMatchObject({ qty: 1, stockBranchId: null, discountValue: 0, discountType: 'amount' });
    expect(only(addProduct([first], p, HERE)).qty).toBe(2);
  });

  it('not tracked: always a line, never a question', () => {
    const p = product({ tracks_stock: false, stocks: [] });
    const first = only(addProduct([], p, HERE));
    expect(only(addProduct([{ ...first, qty: 40 }], p, HERE)).qty).toBe(41);
  });

  it('nothing here but 3 in another branch: sold from there, and + beyond 3 asks', () => {
    const p = product({ stocks: [stock(HERE, 0), stock(2, 0), stock(3, 5, 2)] });
    let line = only(addProduct([], p, HERE));
    expect(line).toMatchObject({ qty: 1, stockBranchId: 3 });
    line = only(setLineQuantity([line], p.id, 3, HERE));
    const beyond = addProduct([line], p, HERE);
    expect(beyond).toEqual({
      kind: 'oversell',
      request: { mode: 'qty', product: p, target: 4, available: 3 },
    });
  });

  it('reserved units are not free: 2 held, 2 reserved here and nothing elsewhere asks before adding', () => {
    const p = product({ stocks: [stock(HERE, 2, 2)] });
    expect(addProduct([], p, HERE)).toEqual({
      kind: 'oversell',
      request: { mode: 'add', product: p, target: 1, available: 0 },
    });
  });

  it('a bulk product opens its dialog, with its line when it is in the cart', () => {
    const p = product({ sale_mode: 'bulk', sale_unit: 'kg' });
    expect(addProduct([], p, HERE)).toEqual({ kind: 'bulk', product: p, line: null });
    const line = newCatalogLine(p, 1.5, null);
    expect(addProduct([line], p, HERE)).toEqual({ kind: 'bulk', product: p, line });
  });
});

describe('over-selling', () => {
  it('mode "add": confirming appends a line of one that is no longer held to stock', () => {
    const p = product({ stocks: [] });
    const change = addProduct([], p, HERE);
    if (change.kind !== 'oversell') throw new Error('expected the question');
    const [line] = confirmOverSell([], change.request);
    expect(line).toMatchObject({ kind: 'catalog', qty: 1, stockBranchId: null, sellWithoutStock: true });
    // From then on + adds without asking.
    expect(only(addProduct([line], p, HERE)).qty).toBe(2);
  });

  it('mode "qty": confirming sets the line to the target and frees it from the count', () => {
    const p = product({ stocks: [stock(HERE, 2)] });
    const line = newCatalogLine(p, 2, null);
    const change = setLineQuantity([line], p.id, 5, HERE);
    expect(change).toEqual({ kind: 'oversell', request: { mode: 'qty', product: p, target: 5, available: 2 } });
    if (change.kind !== 'oversell') return;
    expect(only({ kind: 'cart', lines: confirmOverSell([line], change.request) })).toMatchObject({
      qty: 5,
      sellWithoutStock: true,
    });
  });

  it('a declined question leaves the cart as it was', () => {
    const p = product({ stocks: [stock(HERE, 1)] });
    const cart = [newCatalogLine(p, 1, null)];
    const change = addProduct(cart, p, HERE);
    expect(change.kind).toBe('oversell');
    expect(cart).toEqual([newCatalogLine(p, 1, null)]);
  });
});

describe('line quantity', () => {
  it.each([
    [0, []],
    [-2, []],
    [3, [3]],
  ])('setting %i leaves %j', (qty, expected) => {
    const p = product({ stocks: [stock(HERE, 3)] });
    const result = lines(setLineQuantity([newCatalogLine(p, 1, null)], p.id, qty, HERE));
    expect(result.map((line) => (line.kind === 'catalog' ? line.qty : 0))).toEqual(expected);
  });
});
