import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../core/api';
import type { CloudPayment, CloudStatus } from './api';
import {
  CHARGE_LIMIT_MS,
  type CloudConfig,
  CloudProvider,
  fallbackRequestKey,
  MERCADO_PAGO_POINT,
  TRANSBANK_C2C,
  TUU,
} from './cloudProviders';
import type { ChargeRequest, PaymentResult } from './types';

/** A terminal whose answers are scripted one query at a time; the last entry repeats. */
function scripted(base: CloudConfig, answers: Array<Partial<CloudPayment> | Error>, start?: CloudPayment | Error) {
  const queries: string[] = [];
  let index = 0;
  const config: CloudConfig = {
    ...base,
    getStatus: vi.fn(async () => ({ connected: true, active: true }) as CloudStatus),
    start: vi.fn(async (body) => {
      if (start instanceof Error) throw start;
      return start ?? { request_key: 'rk-1', order_id: 'ord-1', status: 'pending', amount_clp: body.amount_clp };
    }),
    query: vi.fn(async (id: string) => {
      queries.push(id);
      const answer = answers[Math.min(index, answers.length - 1)];
      index += 1;
      if (answer instanceof Error) throw answer;
      return { status: 'pending', amount_clp: 5000, ...answer } as CloudPayment;
    }),
    cancel: base.cancel ? vi.fn(async () => ({ status: 'cancelled' }) as CloudPayment) : null,
  };
  return { provider: new CloudProvider(config), config, queries };
}

const REQUEST: ChargeRequest = { amountClp: 5000, ticketNumber: '41', branchId: 10, attemptKey: 'key-1' };

async function charge(provider: CloudProvider, request: ChargeRequest = REQUEST) {
  const progress: PaymentResult[] = [];
  const done = provider.startSale(request, (r) => progress.push(r));
  let result: PaymentResult | undefined;
  done.then((r) => {
    result = r;
  });
  // Runs the polling until the charge ends, at most the 15 minutes and a little more.
  for (let ms = 0; ms <= CHARGE_LIMIT_MS + 60_000 && result === undefined; ms += 500) {
    await vi.advanceTimersByTimeAsync(500);
  }
  return { result: result as PaymentResult, progress };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-12-15T15:00:00Z'));
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the cloud charge loop', () => {
  it.each([
    ['approved', { status: 'approved', authorization_code: '123456', card_last4: '4242', card_type: 'credit' }],
    ['rejected', { status: 'rejected', message: 'Fondos insuficientes' }],
    ['cancelled', { status: 'cancelled', message: 'Cancelado en la maquinita' }],
    ['error', { status: 'error', message: 'La maquinita se apagó' }],
  ])('ends %s as the terminal answers, mapping the answer field by field', async (status, answer) => {
    const { provider } = scripted(MERCADO_PAGO_POINT, [{ status: 'in_progress' }, answer as Partial<CloudPayment>]);
    const { result, progress } = await charge(provider);
    expect(result.status).toBe(status);
    expect(result.sessionId).toBe('ord-1');
    expect(progress.map((p) => p.status)).toEqual(['pending', 'in_progress', status]);
    if (status === 'approved') {
      expect(result).toMatchObject({ authorizationCode: '123456', cardLast4: '4242', cardType: 'credit' });
      // Without an operation number from the acquirer, the session id stands in.
      expect(result.operationNumber).toBe('ord-1');
    } else {
      expect(result.errorMessage).toBe((answer as CloudPayment).message);
    }
  });

  it('Transbank cloud drops the message of an approval, and polls every 2.5 s', async () => {
    const { provider, config } = scripted(TRANSBANK_C2C, [
      { status: 'in_progress' },
      { status: 'approved', message: 'APROBADO', operation_number: '000812' },
    ]);
    const { result } = await charge(provider);
    expect(result).toMatchObject({ status: 'approved', errorMessage: null, operationNumber: '000812' });
    expect(config.query).toHaveBeenCalledTimes(2);
  });

  it('gives up after 15 minutes with the provider’s own words', async () => {
    const { provider } = scripted(TRANSBANK_C2C, [{ status: 'in_progress' }]);
    const { result } = await charge(provider);
    expect(result.status).toBe('error');
    expect(result.errorMessage).toBe(
      'Transbank no confirmó el pago después de 15 minutos. El cobro puede haber quedado aprobado igual: revisa el terminal antes de rehacer la venta.',
    );
  });

  it('flags a charge slow from 150 s while it runs, and never once it ended', async () => {
    const { provider } = scripted(MERCADO_PAGO_POINT, [
      ...Array.from({ length: 101 }, () => ({ status: 'in_progress' })),
      { status: 'approved' },
    ]);
    const { result, progress } = await charge(provider);
    const firstSlow = progress.findIndex((p) => p.slow);
    // Queries every 1.5 s: the 100th is at 150 s, the first one that may say slow.
    expect(firstSlow).toBe(100);
    expect(progress.slice(1, firstSlow).every((p) => !p.slow)).toBe(true);
    expect(result.slow).toBe(false);
  });

  it('TUU flags a charge still pending at 90 s as not reached, and says every query was answered', async () => {
    const { provider } = scripted(TUU, [{ status: 'pending' }]);
    const progress: PaymentResult[] = [];
    void provider.startSale(REQUEST, (r) => progress.push(r));
    await vi.advanceTimersByTimeAsync(89_000);
    expect(progress.some((p) => p.stuckPending)).toBe(false);
    expect(progress.slice(1).every((p) => p.probed)).toBe(true);
    await vi.advanceTimersByTimeAsync(7_000);
    expect(progress.at(-1)?.stuckPending).toBe(true);
  });

  it('19 failed queries and then an answer go on; 20 in a row end with the lost-communication text', async () => {
    const failure = new ApiError(0, 'Sin conexión');
    const nineteen = Array.from({ length: 19 }, () => failure);
    const recovering = scripted(MERCADO_PAGO_POINT, [...nineteen, { status: 'approved' }]);
    expect((await charge(recovering.provider)).result.status).toBe('approved');

    const lost = scripted(MERCADO_PAGO_POINT, [...nineteen, failure]);
    const { result } = await charge(lost.provider);
    expect(result.status).toBe('error');
    expect(result.errorMessage).toBe(
      'Se perdió la comunicación con Mercado Pago: Sin conexión. Revisa la maquinita antes de reintentar.',
    );
    expect(lost.config.query).toHaveBeenCalledTimes(20);
  });

  it('TUU ends at once when a query answers 503', async () => {
    const { provider, config } = scripted(TUU, [
      { status: 'pending' },
      { status: 'pending' },
      new ApiError(503, 'Servicio no disponible'),
    ]);
    const { result } = await charge(provider);
    expect(config.query).toHaveBeenCalledTimes(3);
    expect(result.errorMessage).toBe(
      'TUU no está respondiendo. El cobro puede haber quedado aprobado igual: revisa la maquinita antes de rehacer la venta.',
    );
  });

  it('TUU keeps asking by the attempt key when its start answer got lost', async () => {
    const { provider, queries } = scripted(TUU, [{ status: 'approved' }], new ApiError(0, 'Sin conexión'));
    const attemptKey = '3f2a9c1e-0b4d-4e7f-9a1b-2c3d4e5f6a7b';
    const { result } = await charge(provider, { ...REQUEST, attemptKey });
    expect(fallbackRequestKey(attemptKey)).toBe('3f2a9c1e0b4d4e7f9a1b2c3d4e5f6a7b');
    expect(queries[0]).toBe('3f2a9c1e0b4d4e7f9a1b2c3d4e5f6a7b');
    expect(result.status).toBe('approved');
  });

  it('another provider whose start fails raises the error', async () => {
    const { provider } = scripted(MERCADO_PAGO_POINT, [], new ApiError(409, 'La sucursal no tiene maquinita.'));
    await expect(provider.startSale(REQUEST, () => undefined)).rejects.toThrow('La sucursal no tiene maquinita.');
  });

  it('stops polling when the screen that started it goes away', async () => {
    const { provider, config } = scripted(MERCADO_PAGO_POINT, [{ status: 'in_progress' }]);
    const controller = new AbortController();
    const done = provider.startSale({ ...REQUEST, signal: controller.signal }, () => undefined);
    await vi.advanceTimersByTimeAsync(3_100);
    const asked = (config.query as ReturnType<typeof vi.fn>).mock.calls.length;
    controller.abort();
    await vi.advanceTimersByTimeAsync(60_000);
    await done;
    expect((config.query as ReturnType<typeof vi.fn>).mock.calls.length).toBe(asked);
  });
});

describe('cancelling', () => {
  it('Mercado Pago confirms the cancellation on a later query, or says it could not', async () => {
    const settles = scripted(MERCADO_PAGO_POINT, [{ status: 'in_progress' }, { status: 'cancelled' }]);
    settles.config.cancel = vi.fn(async () => ({ status: 'in_progress' }) as CloudPayment);
    const done = new CloudProvider(settles.config).cancelSale('ord-1');
    await vi.advanceTimersByTimeAsync(5_000);
    await expect(done).resolves.toBeUndefined();

    const never = scripted(MERCADO_PAGO_POINT, [{ status: 'in_progress' }]);
    never.config.cancel = vi.fn(async () => ({ status: 'in_progress' }) as CloudPayment);
    const refused = new CloudProvider(never.config).cancelSale('ord-1');
    const outcome = expect(refused).rejects.toThrow('Mercado Pago no confirmó la cancelación todavía.');
    await vi.advanceTimersByTimeAsync(5_000);
    await outcome;
    expect(never.config.query).toHaveBeenCalledTimes(4);
  });

  it('TUU cannot be cancelled from here', async () => {
    const { provider } = scripted(TUU, []);
    await expect(provider.cancelSale('rk-1')).rejects.toThrow(
      'El cobro se cancela en la pantalla de la maquinita TUU. Quelmora detecta la cancelación sola.',
    );
  });
});

describe('provider information', () => {
  const assigned = (n: number) =>
    Array.from({ length: n }, (_, i) => ({
      branch_id: i + 1,
      terminal_id: `T-${i + 1}`,
      terminal_label: i ? null : 'Caja 1',
    }));

  it.each([
    [
      'Mercado Pago Point (Caja 1)',
      MERCADO_PAGO_POINT,
      { connected: true, active: true, branch_terminals: assigned(1) },
      true,
    ],
    [
      'Mercado Pago Point (3 maquinitas)',
      MERCADO_PAGO_POINT,
      { connected: true, active: true, branch_terminals: assigned(3) },
      true,
    ],
    [
      'Transbank Cloud (2 terminales)',
      TRANSBANK_C2C,
      { connected: true, active: true, branch_terminals: assigned(2) },
      true,
    ],
    [
      'TUU (SN9)',
      TUU,
      { connected: true, active: true, branch_devices: [{ branch_id: 4, device_serial: 'SN9', device_label: null }] },
      true,
    ],
    ['Mercado Pago Point', MERCADO_PAGO_POINT, { connected: true, active: true, branch_terminals: [] }, false],
    ['TUU', TUU, { connected: false, active: false }, false],
  ] as const)('%s (ready: %s)', async (displayName, config, status, ready) => {
    const provider = new CloudProvider({ ...config, getStatus: async () => status as CloudStatus });
    const info = await provider.getInfo();
    expect(info).toMatchObject({ displayName, ready, version: config.version });
    if (!ready) {
      expect(info.notReadyReason).toBe(status.connected ? config.notAssigned : config.notConnected);
    }
  });

  it('a failed status request is the reason it is not ready', async () => {
    const provider = new CloudProvider({
      ...TUU,
      getStatus: async () => {
        throw new ApiError(500, 'El servicio falló.');
      },
    });
    expect(await provider.getInfo()).toMatchObject({ ready: false, notReadyReason: 'El servicio falló.' });
  });

  it('names the branches that have a terminal', async () => {
    const provider = new CloudProvider({
      ...TUU,
      getStatus: async () => ({
        connected: true,
        active: true,
        branch_devices: [
          { branch_id: 4, device_serial: 'A', device_label: null },
          { branch_id: 9, device_serial: 'B', device_label: null },
        ],
      }),
    });
    expect(await provider.assignedBranchIds()).toEqual([4, 9]);
  });
});
