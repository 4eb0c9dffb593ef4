import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MockProvider } from './mockProvider';
import type { PaymentResult } from './types';

const REQUEST = { amountClp: 2500, ticketNumber: '7', branchId: 1, attemptKey: null };

/** A uniform source that answers the given numbers in turn, then repeats the last. */
function sequence(...values: number[]) {
  let i = 0;
  return () => values[Math.min(i++, values.length - 1)];
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the simulated terminal', () => {
  it('reports pending, in progress and an approval with card details after twice the latency', async () => {
    // session suffix, then: not rejected (0.5 ≥ 0.1), brand, last four, auth code, operation, card type
    const provider = new MockProvider({ random: sequence(0.5, 0.5, 0.99, 0, 0, 0, 0.2) });
    const progress: PaymentResult[] = [];
    const done = provider.startSale(REQUEST, (r) => progress.push(r));
    await vi.advanceTimersByTimeAsync(1600);
    const result = await done;
    expect(progress.map((p) => p.status)).toEqual(['pending', 'in_progress', 'approved']);
    expect(result).toMatchObject({
      amountClp: 2500,
      cardBrand: 'Redcompra',
      cardLast4: '1000',
      authorizationCode: '100000',
      operationNumber: '000000',
      cardType: 'credit',
      installments: 1,
    });
    expect(result.sessionId).toMatch(/^mock-\d+-\d{1,4}$/);
  });

  it('rejects with one of its reasons at the reject rate', async () => {
    const provider = new MockProvider({ random: sequence(0.5, 0.05, 0.3) });
    const done = provider.startSale(REQUEST, () => undefined);
    await vi.advanceTimersByTimeAsync(1600);
    expect(await done).toMatchObject({ status: 'rejected', errorMessage: 'Tarjeta rechazada por el banco emisor' });
  });

  it('refuses a second charge while one runs, and a cancel ends the running one at its next step', async () => {
    const provider = new MockProvider({ random: sequence(0.5) });
    const progress: PaymentResult[] = [];
    const first = provider.startSale(REQUEST, (r) => progress.push(r));
    await expect(provider.startSale(REQUEST, () => undefined)).rejects.toThrow(
      'Ya hay una transaccion en progreso. Cancela primero.',
    );
    await provider.cancelSale(progress[0].sessionId);
    await vi.advanceTimersByTimeAsync(800);
    expect(await first).toMatchObject({ status: 'cancelled', errorMessage: 'Cobro cancelado por el operador' });
    expect(progress.map((p) => p.status)).toEqual(['pending', 'cancelled']);
  });

  it('set up as not ready, says so and charges nothing', async () => {
    const provider = new MockProvider({ startUnready: true });
    expect(await provider.getInfo()).toMatchObject({
      displayName: 'POS Mock (simulado)',
      version: '0.1.0',
      ready: false,
      notReadyReason: 'Mock configurado como no-listo para testing',
    });
    await expect(provider.startSale(REQUEST, () => undefined)).rejects.toThrow(
      'Mock provider no esta listo (startUnready=true)',
    );
  });
});
