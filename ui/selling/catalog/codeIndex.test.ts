import { describe, expect, it } from 'vitest';
import { product } from '../test-fixtures';
import { buildCodeIndex, findByCode, findByPrefix12 } from './codeIndex';
import { ean13CheckDigit, isValidEan13 } from './ean13';

describe('code index', () => {
  const padded = product({ name: 'Padded', sku: 'AB-1', barcode: '0004567' });
  const plain = product({ name: 'Plain', sku: '12345', barcode: null });
  const twinA = product({ name: 'Twin A', sku: 'T1', barcode: '00099' });
  const twinB = product({ name: 'Twin B', sku: 'T2', barcode: '099' });
  const ean = product({ name: 'Ean', sku: 'E1', barcode: '7801234567897' });
  const index = buildCodeIndex([padded, plain, twinA, twinB, ean]);

  it.each([
    ['0004567', 'Padded'], // exact
    ['ab-1', 'Padded'], // codes are compared lower-cased
    ['AB-1', 'Padded'],
    ['4567', 'Padded'], // without the label's zeros, one product
    ['00012345', 'Plain'], // padded text, exact once stripped
    ['00099', 'Twin A'], // exact beats the shared without-zeros key
    ['099', 'Twin B'],
    ['99', undefined], // two products without zeros: not one
    ['0099', undefined],
    ['7801234567897', 'Ean'],
    ['780123456789', undefined], // twelve digits are no code
    ['000', undefined],
  ])('%j → %s', (text, expected) => {
    expect(findByCode(index, text)?.name).toBe(expected);
  });

  it('a later product with the same code replaces the earlier one in the exact map', () => {
    const first = product({ name: 'First', sku: 'DUP' });
    const second = product({ name: 'Second', sku: 'DUP' });
    expect(findByCode(buildCodeIndex([first, second]), 'dup')?.name).toBe('Second');
  });

  it('indexes 13-digit codes by their first twelve digits', () => {
    const other = product({ name: 'Other', sku: '7801234567880' });
    const both = buildCodeIndex([ean, other, plain]);
    expect(findByPrefix12(both, '7801234567891').map((p) => p.name)).toEqual(['Ean']);
    expect(findByPrefix12(both, '7801234567881').map((p) => p.name)).toEqual(['Other']);
    expect(findByPrefix12(both, '1234512345123')).toEqual([]);
  });
});

describe('EAN-13 check digit', () => {
  it.each([
    ['780123456789', 4],
    ['400638133393', 1],
    ['000000000000', 0],
    ['123456789012', 8],
  ])('%s → %i', (first12, digit) => {
    expect(ean13CheckDigit(first12)).toBe(digit);
    expect(isValidEan13(`${first12}${digit}`)).toBe(true);
    expect(isValidEan13(`${first12}${(digit + 1) % 10}`)).toBe(false);
  });

  it.each(['12345', '78012345678', '780123456789a', '78012345678977'])('%j is no EAN-13', (text) => {
    expect(isValidEan13(text)).toBe(false);
  });
});
