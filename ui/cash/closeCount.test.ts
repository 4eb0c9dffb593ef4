import { describe, expect, it } from 'vitest';
import {
  canClose,
  closeButtonLabel,
  countDifference,
  denominationsBody,
  denominationTotal,
  differenceTexts,
} from './closeCount';

describe('the difference at the close', () => {
  it.each([
    // counted, expected, tolerance, size, headline, detail
    [49_500, 50_000, 1000, 'within', 'Faltaron $500 en el cajón. Pasa; queda anotado.', null],
    [51_000, 50_000, 1000, 'within', 'Sobraron $1.000 en el cajón. Pasa; queda anotado.', null],
    [
      47_000,
      50_000,
      1000,
      'above',
      'Faltan $3.000 en el cajón.',
      'Esperaba $50.000 y contaste $47.000. Vuelve a contar antes de escribir: casi siempre aparece.',
    ],
    [
      52_500,
      50_000,
      1000,
      'above',
      'Hay $2.500 de más en el cajón.',
      'Esperaba $50.000 y contaste $52.500. Vuelve a contar antes de escribir: casi siempre aparece.',
    ],
    [50_000, 50_000, 1000, 'zero', 'El efectivo coincide con lo esperado.', null],
    // Without tolerance every peso counts.
    [
      49_990,
      50_000,
      0,
      'above',
      'Faltan $10 en el cajón.',
      'Esperaba $50.000 y contaste $49.990. Vuelve a contar antes de escribir: casi siempre aparece.',
    ],
    [
      49_990,
      50_000,
      null,
      'above',
      'Faltan $10 en el cajón.',
      'Esperaba $50.000 y contaste $49.990. Vuelve a contar antes de escribir: casi siempre aparece.',
    ],
    [50_000, 50_000, 0, 'zero', 'El efectivo coincide con lo esperado.', null],
  ] as const)(
    'counted %i against %i with tolerance %s is %s',
    (counted, expected, tolerance, size, headline, detail) => {
      const difference = countDifference(counted, expected, tolerance);
      expect(difference).toEqual({ amount: counted - expected, size });
      expect(differenceTexts(difference, counted, expected)).toEqual({ headline, detail });
    },
  );
});

describe('counting bill by bill', () => {
  it('adds each denomination times its count and keeps only the counts above 0', () => {
    const counts = { '20000': 2, '1000': 3, '10': 5, '5000': 0, '500': null };
    expect(denominationTotal(counts)).toBe(43_050);
    expect(denominationsBody(counts)).toEqual({ '20000': 2, '1000': 3, '10': 5 });
  });

  it('of nothing is 0', () => {
    expect(denominationTotal({})).toBe(0);
    expect(denominationsBody({})).toEqual({});
  });
});

describe('the close button', () => {
  const base = {
    hasValue: true,
    counted: 49_500,
    differenceSize: 'within',
    notes: '',
    sharedAccount: false,
    closerName: null,
  } as const;

  it.each([
    ['a count within the tolerance, without notes', {}, true],
    ['nothing typed', { hasValue: false, counted: null, differenceSize: null }, false],
    ['a negative count', { counted: -1 }, false],
    ['a zero count', { counted: 0, differenceSize: 'above', notes: 'se llevó todo el dueño' }, true],
    ['a difference above the tolerance without notes', { differenceSize: 'above' }, false],
    ['a difference above the tolerance with blank notes', { differenceSize: 'above', notes: '   ' }, false],
    ['a difference above the tolerance with notes', { differenceSize: 'above', notes: 'vuelto mal dado' }, true],
    ['a shared account that has not named the closer', { sharedAccount: true }, false],
    ['a shared account with a blank name', { sharedAccount: true, closerName: '  ' }, false],
    ['a shared account that named the closer', { sharedAccount: true, closerName: 'Verezu' }, true],
  ] as const)('with %s: %s', (_case, patch, enabled) => {
    expect(canClose({ ...base, ...patch })).toBe(enabled);
  });

  it.each([
    [0, false, 'Cerrar caja'],
    [1, false, 'Cerrar caja con 1 cobro en revisión'],
    [3, false, 'Cerrar caja con 3 cobros en revisión'],
    [3, true, 'Cerrando…'],
  ])('with %i pending sales (sending: %s) reads %s', (pending, sending, label) => {
    expect(closeButtonLabel(pending, sending)).toBe(label);
  });
});
