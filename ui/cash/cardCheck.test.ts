import { describe, expect, it } from 'vitest';
import type { TerminalReport } from './api';
import { availableCheckTexts, cardCheck, paperTotalText, unavailableCheckText } from './cardCheck';

function report(total: number, pending = 0, extra: Partial<Extract<TerminalReport, { available: true }>> = {}) {
  return {
    available: true as const,
    total,
    count: 7,
    pending_card_total: pending,
    pending_card_count: pending > 0 ? 2 : 0,
    matchable: [],
    covering: [],
    ambiguous: [],
    orphans: [],
    sales_without_charge: [],
    ...extra,
  };
}

describe('the card check at the close', () => {
  it.each([
    ['totals equal', 100_000, 0, 'ok', false],
    ['under a peso apart', 100_000.5, 0, 'ok', false],
    ['the terminal charged more, explained by sales awaiting payment', 120_000, 25_000, 'ok', true],
    ['the terminal charged more, explained to the peso', 120_000, 19_999, 'ok', true],
    ['the terminal charged more than the pending sales explain', 120_000, 15_000, 'diff', false],
    ['the terminal charged more, nothing pending', 120_000, 0, 'diff', false],
    ['the terminal charged less, even with sales pending', 90_000, 25_000, 'diff', false],
  ])('%s: %s', (_case, total, pending, check, explained) => {
    const result = cardCheck(100_000, report(total, pending), null);
    expect(result.check).toBe(check);
    expect(result.explainedByPending).toBe(explained);
  });

  it('without the terminal is manual with a paper total and unverified without one', () => {
    const missing: TerminalReport = { available: false, reason_code: 'no_integration' };
    expect(cardCheck(100_000, missing, 100_000).check).toBe('manual');
    expect(cardCheck(100_000, missing, null).check).toBe('unverified');
    expect(cardCheck(100_000, null, null).check).toBe('unverified');
  });

  it('says what it found', () => {
    const explained = report(120_000, 25_000, {
      orphans: [{ amount: 20_000, at: '2026-12-15T15:00:00Z', sequence_number: 9 }],
    });
    expect(availableCheckTexts(cardCheck(100_000, explained, null), explained)).toEqual([
      'Tarjeta: los totales calzan · 7 cobros · sin identificar uno a uno',
      'La diferencia es de 2 ventas que siguen esperando confirmación de pago.',
    ]);
    const over = report(120_000);
    expect(availableCheckTexts(cardCheck(100_000, over, null), over)).toEqual([
      'La máquina de tarjetas cobró $20.000 más que las ventas de hoy.',
      'Puedes cerrar igual: queda anotado y se revisa mañana.',
    ]);
    const under = report(95_000);
    expect(availableCheckTexts(cardCheck(100_000, under, null), under)[0]).toBe(
      'Hay $5.000 en ventas con tarjeta que la máquina no cobró.',
    );
  });

  it.each([
    ['no_integration', 'Escribe el total del papel del cierre de la máquina para comprobar la tarjeta de hoy.'],
    [
      'foreign_report',
      'No pude comprobar la tarjeta: la máquina devolvió un reporte que no es de este comercio. Escribe el total del papel del cierre.',
    ],
    [
      'timeout',
      'No pude comprobar la tarjeta: la máquina no contestó. Escribe el total del papel del cierre, si lo tienes a mano.',
    ],
  ])('without the terminal (%s) asks for the paper', (reason, text) => {
    expect(unavailableCheckText(reason)).toBe(text);
  });

  it('compares the paper total with the card sales', () => {
    expect(paperTotalText(100_001, 100_000)).toBe(' Coincide con las ventas con tarjeta.');
    expect(paperTotalText(98_000, 100_000)).toBe(
      'No coincide: el papel dice $98.000 y en Quelmora hay $100.000. Puedes cerrar igual: queda anotado.',
    );
  });
});
