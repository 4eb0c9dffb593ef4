import { afterEach, describe, expect, it, vi } from 'vitest';
import { product } from '../test-fixtures';
import { buildCatalogIndexes } from './codeIndex';
import {
  archivedMessage,
  createScanInput,
  exchangeSaleNumber,
  notFoundMessage,
  resolveScan,
  type ScanMode,
  type ScanResult,
  scanNoticeLines,
} from './scan';
import { listedProducts, listProducts, prepareSearch } from './search';

// A's stored barcode carries a wrong check digit (…0); its label reads the right one (…4).
const a = product({ name: 'Aceite', sku: 'A-1', barcode: '7801234567890' });
const b1 = product({ name: 'Bolsa chica', sku: 'B-1', barcode: '7802222222220' });
const b2 = product({ name: 'Bolsa grande', sku: 'B-2', barcode: '7802222222229' });
const c = product({ name: 'Cinta', sku: 'C-1', barcode: '7803333333330' });
const inactive = product({ name: 'Dado', sku: 'D-1', is_active: false });
const products = [a, b1, b2, c, inactive];
const oldCinta = product({ name: 'Cinta vieja', sku: 'OLD-C', barcode: '7803333333332', is_active: false });
const oldLamp = product({ name: 'Lámpara', sku: 'OLD-9', is_active: false });
const indexes = buildCatalogIndexes(products, [oldCinta, oldLamp]);
const searchIndex = prepareSearch(products);

function scan(text: string, mode: ScanMode): ScanResult {
  return resolveScan(text, mode, {
    indexes,
    listed: () => listedProducts(listProducts(searchIndex, text)),
  });
}

function summary(result: ScanResult): string {
  switch (result.kind) {
    case 'exchange':
      return `exchange ${result.saleNumber}`;
    case 'add':
      return `add ${result.product.name}${result.notice ? ` (${result.notice.kind})` : ''}`;
    case 'archived':
      return `archived ${result.product.name}`;
    case 'ambiguous':
      return `ambiguous ${result.field}${result.notice.kind === 'ambiguous' && result.notice.archivedName ? ` ${result.notice.archivedName}` : ''}`;
    case 'not-found':
      return `not found ${result.text}`;
    default:
      return 'none';
  }
}

describe('scan resolution', () => {
  it.each<[string, ScanMode, string]>([
    ['qlx-120', 'idle', 'exchange 120'],
    ['QLX120', 'enter', 'exchange 120'],
    ['QLX 7', 'enter', 'exchange 7'],
    ['QLX-0', 'enter', 'not found QLX-0'],
    ['QLX-0', 'idle', 'none'],
    ['QLX--5', 'enter', 'not found QLX--5'],
    ['QLX12345678901', 'idle', 'none'], // more than ten digits
    ['A-1', 'enter', 'add Aceite'],
    ['a-1', 'idle', 'add Aceite'],
    ['7801234567890', 'idle', 'add Aceite'], // the stored code itself
    ['007801234567890', 'idle', 'add Aceite'], // padded
    ['7801234567894', 'idle', 'add Aceite (resolved)'], // label with the right check digit
    ['7801234567893', 'idle', 'ambiguous 780123456789'], // wrong last digit on both: no guessing
    ['7802222222221', 'idle', 'ambiguous 780222222222'], // valid, but two products share the digits
    ['OLD-9', 'idle', 'archived Lámpara'],
    ['old-9', 'enter', 'archived Lámpara'],
    ['7803333333332', 'idle', 'ambiguous 780333333333 Cinta vieja'], // archived, and an active one shares its digits
    ['bolsa', 'enter', 'none'], // two listed
    ['cinta', 'enter', 'add Cinta'], // one listed
    ['dado', 'enter', 'archived Dado'], // one listed, not active
    ['dado', 'idle', 'none'],
    ['zzz', 'enter', 'not found zzz'],
    ['zzzzz', 'idle', 'none'],
  ])('%j (%s) → %s', (text, mode, expected) => {
    expect(summary(scan(text, mode))).toBe(expected);
  });

  it('the notices and messages read as the seller sees them', () => {
    const resolved = scan('7801234567894', 'idle');
    expect(resolved.kind === 'add' && resolved.notice && scanNoticeLines(resolved.notice)).toEqual([
      'Se agregó Aceite, con la etiqueta antigua.',
      'Esa etiqueta tiene impreso 7801234567894 en vez del código de la pieza. La venta sigue normal; conviene reimprimirla cuando puedan.',
    ]);
    const withArchived = scan('7803333333332', 'idle');
    expect(withArchived.kind === 'ambiguous' && scanNoticeLines(withArchived.notice)[0]).toBe(
      'La pistola leyó 7803333333332, que es el código de Cinta vieja — una pieza dada de baja.',
    );
    const unknown = scan('7802222222221', 'idle');
    expect(unknown.kind === 'ambiguous' && scanNoticeLines(unknown.notice)).toEqual([
      'La pistola leyó 7802222222221 y ese código no está en el catálogo.',
      'Estos productos comparten los primeros 12 dígitos. Pasa cuando la etiqueta se imprimió con el último dígito cambiado: compara con el número impreso en la pieza y elige el que corresponde.',
    ]);
    expect(archivedMessage(oldLamp)).toBe('"Lámpara" está archivado. Reactívalo desde Inventario para poder venderlo.');
    expect(notFoundMessage('zzz')).toBe('No se encontró producto con código "zzz"');
  });

  it.each([
    ['qlx-120', 120],
    ['QLX_9', 9],
    ['qlx0000000001', 1],
    ['QLX-0', null],
    ['QLXA1', null],
    ['XQLX1', null],
  ])('exchange ticket %j → %s', (text, expected) => {
    expect(exchangeSaleNumber(text)).toBe(expected);
  });
});

describe('scanner input', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  function typed(...steps: Array<string | number>) {
    vi.useFakeTimers();
    const scans: Array<[string, ScanMode]> = [];
    const input = createScanInput((text, mode) => scans.push([text, mode]));
    for (const step of steps) {
      if (typeof step === 'number') vi.advanceTimersByTime(step);
      else if (step.endsWith('⏎')) input.enter(step.slice(0, -1));
      else input.changed(step);
    }
    return { scans, input };
  }

  it('five characters resolve after 180 ms of silence, not before', () => {
    const { scans } = typed('1', '12', '123', '1234', ' 12345 ', 179);
    expect(scans).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(scans).toEqual([['12345', 'idle']]);
  });

  it('four characters stay a search', () => {
    const { scans } = typed('a', 'ab', 'abc', 'abcd', 1000);
    expect(scans).toEqual([]);
  });

  it('every keystroke restarts the pause', () => {
    const { scans } = typed('12345', 170, '123456', 170, '1234567', 179);
    expect(scans).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(scans).toEqual([['1234567', 'idle']]);
  });

  it('Enter resolves at once whatever the length, and the pending pause does not resolve again', () => {
    const { scans } = typed('abc', 'abc⏎', 1000, 'abcdef', 'abcdef⏎', 1000);
    expect(scans).toEqual([
      ['abc', 'enter'],
      ['abcdef', 'enter'],
    ]);
  });

  it('a field going away resolves nothing', () => {
    const { scans, input } = typed('123456');
    input.cancel();
    vi.advanceTimersByTime(1000);
    expect(scans).toEqual([]);
  });
});
