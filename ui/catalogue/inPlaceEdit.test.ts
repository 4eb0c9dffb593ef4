import { describe, expect, it } from 'vitest';
import { type EditField, initialDraft, priceDraft, resolveEdit } from './inPlaceEdit';
import type { Product } from './types';

const product = { id: 4, name: 'Anillo de plata', sku: 'AN-12', price: 12_990 } as Product;

describe('an in-place edit', () => {
  it.each<[EditField, string, ReturnType<typeof resolveEdit>]>([
    ['price', '', { kind: 'cancel' }],
    ['price', '   ', { kind: 'cancel' }],
    ['price', 'abc', { kind: 'cancel' }],
    ['price', '12990', { kind: 'unchanged' }],
    ['price', '012990', { kind: 'unchanged' }],
    ['price', '0', { kind: 'save', change: { price: 0 }, message: 'Precio actualizado: $0.' }],
    ['price', '15.990', { kind: 'save', change: { price: 15_990 }, message: 'Precio actualizado: $15.990.' }],
    ['price', '1234567890123', { kind: 'invalid', message: 'Ese precio es demasiado alto.' }],
    ['name', '', { kind: 'invalid', message: 'El nombre no puede quedar vacío.' }],
    ['name', '  ', { kind: 'invalid', message: 'El nombre no puede quedar vacío.' }],
    ['name', ' Anillo de plata ', { kind: 'unchanged' }],
    [
      'name',
      ' Anillo de oro ',
      { kind: 'save', change: { name: 'Anillo de oro' }, message: 'Nombre actualizado: Anillo de oro.' },
    ],
    ['sku', '', { kind: 'invalid', message: 'El SKU no puede quedar vacío.' }],
    ['sku', 'AN-12', { kind: 'unchanged' }],
    ['sku', 'AN-13', { kind: 'save', change: { sku: 'AN-13' }, message: 'SKU actualizado: AN-13.' }],
  ])('%s typed as %j gives %j', (field, draft, outcome) => {
    expect(resolveEdit(field, draft, product)).toEqual(outcome);
  });

  it('keeps only digits while a price is typed', () => {
    expect(priceDraft('$ 12.990,-')).toBe('12990');
  });

  it('starts from the current value', () => {
    expect([initialDraft('name', product), initialDraft('sku', product), initialDraft('price', product)]).toEqual([
      'Anillo de plata',
      'AN-12',
      '12990',
    ]);
  });
});
