// The test charge of the settings page: the amount really sent, the ticket the terminal shows and
// the lines that report how it went.
import { formatMoney } from '../../../core/money';
import type { PaymentResult, ProviderId } from '../types';

/** The providers a test charge can be run on. */
export const TESTABLE_PROVIDERS: readonly ProviderId[] = [
  'mock',
  'transbank',
  'transbank_c2c',
  'mercado_pago_point',
  'tuu',
];

export const DEFAULT_TEST_AMOUNT = 1000;

/** Whole pesos, never below one: a terminal refuses a charge of nothing. */
export function testChargeAmount(amount: number | null): number {
  const rounded = Math.round(amount ?? 0);
  return Number.isFinite(rounded) ? Math.max(1, rounded) : 1;
}

/** "TEST-" and the last six digits of the time in milliseconds. */
export function testTicketNumber(nowMs: number): string {
  return `TEST-${String(Math.trunc(nowMs)).slice(-6).padStart(6, '0')}`;
}

export function startingLine(amount: number): string {
  return `Iniciando cobro de prueba (${formatMoney(amount)})...`;
}

export function progressLine(result: PaymentResult): string {
  return `Estado: ${result.status}`;
}

const orDash = (value: string | null | undefined) => (value ? value : '—');

export function finalLine(result: PaymentResult): string {
  if (result.status === 'approved') {
    return `✓ Aprobado · ${orDash(result.cardBrand)} •••• ${orDash(result.cardLast4)} · op ${orDash(result.operationNumber)} · auth ${orDash(result.authorizationCode)}`;
  }
  return `✗ ${result.status} · ${result.errorMessage || 'sin detalle'}`;
}
