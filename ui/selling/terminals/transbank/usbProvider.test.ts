import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { ChargeRequest, PaymentResult } from '../types';
import { voucherFromResult } from '../voucher';
import { replaceTerminalLibrary, TERMINAL_TEXTS } from './integrado';
import { terminalLog } from './messageLog';
import { SIMULATED_COMMERCE, SIMULATED_TERMINAL_ID } from './simulatedTerminal';
import { attachSimulatedTerminal } from './test-support';
import { TransbankUsbProvider, USB_TEXTS } from './usbProvider';

const REQUEST: ChargeRequest = { amountClp: 15990, ticketNumber: '4711', branchId: 3, attemptKey: 'k-1' };

// Far from Santiago, so that reading the terminal's clock in the computer's zone would show.
const originalTz = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Asia/Tokyo';
});
afterAll(() => {
  process.env.TZ = originalTz;
});
afterEach(() => {
  vi.useRealTimers();
});

async function charge(provider: TransbankUsbProvider, request: ChargeRequest = REQUEST) {
  const progress: PaymentResult[] = [];
  const result = await provider.startSale(request, (r) => progress.push(r));
  return { result, progress };
}

async function readyProvider() {
  const provider = new TransbankUsbProvider();
  await provider.initialize();
  return provider;
}

describe('what the USB terminal says about itself', () => {
  it('is ready once initialised with the allowed terminal answering', async () => {
    const { terminal } = attachSimulatedTerminal();
    const provider = new TransbankUsbProvider();
    expect(await provider.getInfo()).toEqual({
      id: 'transbank',
      displayName: 'Transbank POS Integrado (ingenico-desk-3500)',
      version: 'web-serial 1.0.0',
      ready: false,
      notReadyReason: USB_TEXTS.notConnected,
    });
    await provider.initialize();
    expect(await provider.getInfo()).toMatchObject({ ready: true });
    expect(terminal.requests).toEqual(['0100']);
  });

  it('says how to attach a terminal the browser was never allowed to use', async () => {
    attachSimulatedTerminal({ allowed: false });
    const provider = await readyProvider();
    expect(await provider.getInfo()).toMatchObject({
      ready: false,
      notReadyReason:
        'No hay terminal conectado. Conéctalo por USB y encendido, en "modo integrado", y aprieta "Conectar terminal".',
    });
  });

  it('is never ready without Web Serial, and says to open Chrome or Edge', async () => {
    attachSimulatedTerminal({ supported: false });
    const provider = await readyProvider();
    expect(await provider.getInfo()).toMatchObject({
      ready: false,
      notReadyReason:
        'Este navegador no soporta Web Serial. Abre Quelmora en Chrome o Edge para cobrar con el terminal.',
    });
  });

  it('raises when there is no link to the terminal at all', async () => {
    replaceTerminalLibrary(null);
    try {
      await expect(new TransbankUsbProvider().getInfo()).rejects.toThrow(
        'SDK Transbank (web-serial) no disponible en este contexto.',
      );
    } finally {
      replaceTerminalLibrary(undefined);
    }
  });

  it('lets go of the port on shutdown', async () => {
    const { link } = attachSimulatedTerminal();
    const provider = await readyProvider();
    expect(await link.isOpen()).toBe(true);
    await provider.shutdown();
    expect(await link.isOpen()).toBe(false);
    expect(await provider.getInfo()).toMatchObject({ ready: false });
  });
});

describe('a sale on the USB terminal', () => {
  it('reports pending, each state the customer sees, and the approval with the card details', async () => {
    const { terminal } = attachSimulatedTerminal({
      plan: [
        {
          intermediate: [78, 86],
          answer: { realDate: '05032026', realTime: '143000', cardType: 'CR', cardBrand: 'VI', last4Digits: '4242' },
        },
      ],
    });
    const { result, progress } = await charge(await readyProvider());
    expect(progress.map((p) => [p.status, p.errorMessage])).toEqual([
      ['pending', undefined],
      ['in_progress', 'Lectura de tarjeta'],
      ['in_progress', 'Ingreso de clave'],
      ['approved', undefined],
    ]);
    expect(progress.at(-1)).toBe(result);
    expect(result.sessionId).toMatch(/^tbk-\d+-[0-9a-z]{6}$/);
    expect(new Set(progress.map((p) => p.sessionId)).size).toBe(1);
    expect(result).toMatchObject({
      status: 'approved',
      amountClp: 15990,
      authorizationCode: '480102',
      operationNumber: '000101',
      cardBrand: 'VI',
      cardLast4: '4242',
      cardType: 'credit',
      approvedAt: '2026-03-05T17:30:00.000Z',
    });
    expect(result.rawResponse).toMatchObject({ commerceCode: SIMULATED_COMMERCE, ticket: '4711' });
    expect(terminal.requests).toEqual(['0100', '0200|15990|4711|||1']);
  });

  it.each([
    [0, 'approved', null],
    [7, 'cancelled', 'Transacción cancelada desde el POS'],
    [22, 'error', 'Tiempo de espera agotado'],
    [5, 'rejected', 'No existe transacción para anular'],
  ])('ends code %i as %s', async (code, status, message) => {
    attachSimulatedTerminal({ plan: [{ responseCode: code }] });
    const { result } = await charge(await readyProvider());
    expect(result.status).toBe(status);
    expect(result.errorMessage ?? null).toBe(message);
    expect(voucherFromResult('transbank', result) === null).toBe(status !== 'approved');
  });

  it('writes the request and the whole answer line to the log', async () => {
    attachSimulatedTerminal({
      plan: [{ answer: { realDate: '15062026', realTime: '101500', accountingDate: '1506', employeeId: '7' } }],
    });
    await charge(await readyProvider(), { ...REQUEST, amountClp: 2500.4, ticketNumber: '88' });
    expect(terminalLog().map((e) => [e.dir, e.message])).toEqual([
      ['caja→pos', '0200|2500|88|||1'],
      [
        'pos→caja',
        `0210|00|${SIMULATED_COMMERCE}|${SIMULATED_TERMINAL_ID}|88|480102|2500|0||6623|000101|DB|1506||RD|15062026|101500|7|0|`,
      ],
    ]);
  });

  it('keeps no more than the last four digits of a card anywhere: voucher, raw answer and log', async () => {
    attachSimulatedTerminal({ plan: [{ answer: { last4Digits: '123', accountNumber: '4051885600446623' } }] });
    const { result } = await charge(await readyProvider());
    const voucher = voucherFromResult('transbank', result);
    expect(voucher).toMatchObject({ provider: 'transbank', amount: 15990, card_last4: '0123', card_type: 'debit' });
    expect(voucher?.voucher_raw).toMatchObject({ last4Digits: '0123', accountNumber: '6623' });
    const everything = JSON.stringify([result, voucher, terminalLog()]);
    expect(everything).not.toContain('40518856');
    expect(terminalLog()[1].message).toContain('|0123|000101|DB|');
  });

  it.each([
    ['summer time, UTC−3', '05032026', '143000', '2026-03-05T17:30:00.000Z'],
    [
      'the first occurrence of the hour repeated when the clocks go back',
      '04042026',
      '233000',
      '2026-04-05T02:30:00.000Z',
    ],
    ['winter time after the change, UTC−4', '05042026', '003000', '2026-04-05T04:30:00.000Z'],
    ['winter time, UTC−4', '15062026', '143000', '2026-06-15T18:30:00.000Z'],
    ['an unreadable clock', '5032026', '143000', null],
  ])('reads the terminal clock in Santiago: %s', async (_name, realDate, realTime, expected) => {
    attachSimulatedTerminal({ plan: [{ answer: { realDate, realTime } }] });
    const { result } = await charge(await readyProvider());
    expect(result.approvedAt).toBe(expected);
  });

  it('ends at once in error when no terminal is connected, sending nothing', async () => {
    const { terminal } = attachSimulatedTerminal({ allowed: false });
    const { result, progress } = await charge(await readyProvider());
    expect(progress).toEqual([result]);
    expect(result).toMatchObject({
      status: 'error',
      errorMessage:
        'No hay conexión con el terminal. Ve a Configuración → Dispositivos de cobro y aprieta "Conectar terminal", o revisa que el POS esté encendido y conectado por USB.',
    });
    expect(terminal.requests).toEqual([]);
  });

  it('connects by itself before charging when the port was closed', async () => {
    const { link, terminal } = attachSimulatedTerminal();
    const provider = await readyProvider();
    await link.disconnect();
    const { result } = await charge(provider);
    expect(result.status).toBe('approved');
    expect(terminal.requests).toEqual(['0100', '0100', '0200|15990|4711|||1']);
  });

  it('ends in error with the link text when the terminal does not answer within 150 seconds', async () => {
    attachSimulatedTerminal({ plan: [{ noAnswer: true }] });
    const provider = await readyProvider();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const running = charge(provider);
    await vi.advanceTimersByTimeAsync(150_000);
    const { result, progress } = await running;
    expect(progress.map((p) => p.status)).toEqual(['pending', 'error']);
    expect(result.errorMessage).toBe(TERMINAL_TEXTS.noAnswer);
  });

  it('ends a second charge started while the first waits in error, without sending it', async () => {
    const { terminal } = attachSimulatedTerminal({ plan: [{ noAnswer: true }] });
    const provider = await readyProvider();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const first = charge(provider);
    await vi.advanceTimersByTimeAsync(10);
    const second = await charge(provider, { ...REQUEST, ticketNumber: '4712' });
    expect(second.progress.map((p) => p.status)).toEqual(['pending', 'error']);
    expect(second.result.errorMessage).toBe(TERMINAL_TEXTS.busy);
    expect(terminal.requests).toEqual(['0100', '0200|15990|4711|||1']);
    await vi.advanceTimersByTimeAsync(150_000);
    expect((await first).result.errorMessage).toBe(TERMINAL_TEXTS.noAnswer);
  });

  it('does not cancel from the register: the terminal is cancelled on its keypad', async () => {
    const { terminal } = attachSimulatedTerminal();
    const provider = await readyProvider();
    await provider.cancelSale('tbk-1-abcdef');
    expect(terminal.requests).toEqual(['0100']);
  });
});
