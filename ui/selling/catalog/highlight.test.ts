import { describe, expect, it } from 'vitest';
import { secondaryCode } from '../ProductGrid';
import { product } from '../test-fixtures';
import { highlightPieces } from './highlight';

/** The text with marked pieces in brackets. */
function marked(text: string, query: string): string {
  return highlightPieces(text, query)
    .map((piece) => (piece.marked ? `[${piece.text}]` : piece.text))
    .join('');
}

describe('highlighting', () => {
  it.each([
    ['Café de Grano', 'cafe', '[Café] de Grano'],
    ['CAFÉ café', 'Cafe', '[CAFÉ] [café]'],
    ['Ñandú', 'nandu', '[Ñandú]'],
    ['12345', '0012345', '[12345]'], // the query without its zeros
    ['0012345', '0012345', '[0012345]'],
    ['Polera Manga Azul', 'polera azul', '[Polera] Manga [Azul]'], // word by word
    ['Polera básica S', 'polera s', '[Polera] básica [S]'], // one letter only as a whole word
    ['anana', 'ana', '[anana]'], // overlapping occurrences merge
    ['Té verde', 'x', 'Té verde'],
    ['Té verde', '', 'Té verde'],
  ])('%j with %j → %j', (text, query, expected) => {
    expect(marked(text, query)).toBe(expected);
  });
});

describe('the code a tile shows', () => {
  it.each([
    [{ sku: 'POL-1', barcode: '7801234567890' }, '78012', '7801234567890'], // found by barcode
    [{ sku: 'POL-1', barcode: '7801234567890' }, 'polera', 'POL-1'],
    [{ sku: 'POL-1', barcode: '7801234567890' }, '', 'POL-1'],
    [{ sku: '12345', barcode: '0012345' }, '0012345', '12345'], // the SKU holds it without zeros too
    [{ sku: 'A-1', barcode: '000777' }, '777', '000777'],
    [{ sku: 'A-1', barcode: null }, '777', 'A-1'],
  ])('%o searching %j → %j', (codes, query, expected) => {
    expect(secondaryCode(product(codes), query)).toBe(expected);
  });
});
