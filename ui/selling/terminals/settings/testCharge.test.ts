import { describe, expect, it } from 'vitest';
import type { PaymentResult } from '../types';
import { finalLine, startingLine, testChargeAmount, testTicketNumber } from './testCharge';

describe('the amount of a test charge', () => {
  it.each<[number | null, number]>([
    [0, 1],
    [null, 1],
    [1, 1],
    [1000, 1000],
    [99.5, 100],
    [0.4, 1],
    [-50, 1],
    [Number.NaN, 1],
  ])('%s → %s', (typed, charged) => {
    expect(testChargeAmount(typed)).toBe(charged);
  });
});

describe('the ticket of a test charge', () => {
  it.each<[number, string]>([
    [1_765_811_234_567, 'TEST-234567'],
    [1_765_811_000_042, 'TEST-000042'],
    [1_765_811_234_567.9, 'TEST-234567'],
  ])('%s → %s', (ms, ticket) => {
    expect(testTicketNumber(ms)).toBe(ticket);
  });
});

describe('the lines of a test charge', () => {
  const result = (fields: Partial<PaymentResult>): PaymentResult => ({
    sessionId: 's-1',
    status: 'approved',
    amountClp: 1000,
    ...fields,
  });

  it('start with the amount in Chilean pesos', () => {
    expect(startingLine(12990)).toBe('Iniciando cobro de prueba ($12.990)...');
  });

  it.each<[Partial<PaymentResult>, string]>([
    [
      { cardBrand: 'Visa', cardLast4: '4242', operationNumber: '000123', authorizationCode: '654321' },
      '✓ Aprobado · Visa •••• 4242 · op 000123 · auth 654321',
    ],
    [
      { cardBrand: null, cardLast4: undefined, operationNumber: '', authorizationCode: null },
      '✓ Aprobado · — •••• — · op — · auth —',
    ],
    [{ status: 'rejected', errorMessage: 'Tarjeta vencida' }, '✗ rejected · Tarjeta vencida'],
    [{ status: 'error', errorMessage: null }, '✗ error · sin detalle'],
    [{ status: 'cancelled', errorMessage: '' }, '✗ cancelled · sin detalle'],
  ])('end %o as %s', (fields, line) => {
    expect(finalLine(result(fields))).toBe(line);
  });
});
