import { afterEach, describe, expect, it, vi } from 'vitest';
import { Integrado, type IntermediateState, TERMINAL_TEXTS, TerminalError } from './integrado';
import type { PortSource, TerminalPort } from './port';
import { webSerialSource } from './port';
import {
  type Behaviour,
  SIMULATED_COMMERCE,
  SimulatedSerialPort,
  SimulatedTerminal,
  simulatedPort,
  simulatedSerial,
} from './simulatedTerminal';

const STX = 0x02;
const ETX = 0x03;
const ascii = (text: string) => [...text].map((c) => c.charCodeAt(0));

function sourceOf(...ports: TerminalPort[]): PortSource {
  return { requestPort: async () => ports[0], grantedPorts: async () => ports };
}

async function linked(...plan: Behaviour[]) {
  const terminal = new SimulatedTerminal();
  terminal.plan(...plan);
  const port = simulatedPort(terminal);
  const link = new Integrado(() => sourceOf(port));
  expect(await link.connect()).toBe(true);
  return { terminal, port, link };
}

/** Only the timers: the simulated terminal's steps stay on the microtask queue. */
function fakeClock() {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
}

afterEach(() => {
  vi.useRealTimers();
});

describe('the requests on the wire', () => {
  it('opens the port at 115200 baud and frames every request with its check byte', async () => {
    const { terminal, port, link } = await linked();
    expect(port.baudRate).toBe(115_200);
    const cases: Array<[() => Promise<unknown>, string, number]> = [
      // check bytes worked out by hand
      [() => link.poll(), '0100', 0x02],
      [() => link.sale(15990, '4711', true), '0200|15990|4711|||1', 0x7b],
      [() => link.lastSale(), '0250|', 0x78],
      [() => link.salesDetail(true), '0260|0|', 0x37],
      [() => link.salesDetail(false), '0260|1|', 0x36],
      [() => link.getTotals(), '0700||', 0x04],
      [() => link.refund('000101'), '1200|000101|', 0x00],
      [() => link.closeDay(), '0500||', 0x06],
      [() => link.loadKeys(), '0800', 0x0b],
      [() => link.setNormalMode(), '0300', 0x00],
    ];
    for (const [run] of cases) await run();
    expect(terminal.requestBytes).toEqual(cases.map(([, text, check]) => [STX, ...ascii(text), ETX, check]));
  });

  it('refuses an amount that is not whole pesos and fields that would break the message, before sending', async () => {
    const { terminal, link } = await linked();
    await expect(link.sale(0, '1', true)).rejects.toThrow(TERMINAL_TEXTS.badAmount);
    await expect(link.sale(10.5, '1', true)).rejects.toThrow(TERMINAL_TEXTS.badAmount);
    await expect(link.sale(1000, '1|99999', true)).rejects.toThrow(TERMINAL_TEXTS.badTicket);
    await expect(link.refund('123|0800')).rejects.toThrow(TERMINAL_TEXTS.badOperation);
    await expect(link.refund('')).rejects.toThrow(TERMINAL_TEXTS.badOperation);
    expect(terminal.requests).toEqual([]);
  });
});

describe('a sale', () => {
  it('passes on the states shown to the customer, then answers the terminal fields, acknowledging each message', async () => {
    const { terminal, link } = await linked({ intermediate: [78, 79, 88] });
    const states: IntermediateState[] = [];
    const answer = await link.sale(15990, '4711', true, (state) => states.push(state));
    expect(states).toEqual([
      { responseCode: 78, responseMessage: 'Lectura de tarjeta' },
      { responseCode: 79, responseMessage: 'Confirmación de monto' },
      { responseCode: 88, responseMessage: 'Espera de respuesta del host' },
    ]);
    expect(answer).toMatchObject({
      functionCode: '0210',
      responseCode: 0,
      responseMessage: 'Aprobado',
      commerceCode: SIMULATED_COMMERCE,
      ticket: '4711',
      amount: '15990',
      last4Digits: '6623',
      operationNumber: '000101',
      cardType: 'DB',
    });
    expect(terminal.replies).toEqual(['ack', 'ack', 'ack', 'ack']);
  });

  it.each([
    [7, 'Transacción cancelada desde el POS'],
    [22, 'Tiempo de espera agotado'],
    [5, 'No existe transacción para anular'],
    [95, 'Respuesta del terminal con código 95'],
  ])('reads response code %i with its text', async (code, text) => {
    const { link } = await linked({ responseCode: code });
    expect(await link.sale(1000, '1', true)).toMatchObject({ responseCode: code, responseMessage: text });
  });

  it('asks again for an answer with a wrong check byte and takes the good copy', async () => {
    const { terminal, link } = await linked({ damagedAnswers: 1 });
    expect(await link.sale(2500, '9', true)).toMatchObject({ responseCode: 0, amount: '2500' });
    expect(terminal.replies).toEqual(['nak', 'ack']);
    expect(terminal.sales).toHaveLength(1);
  });

  it('gives up after three damaged copies, telling the person to look at the terminal', async () => {
    const { terminal, link } = await linked({ damagedAnswers: 3 });
    await expect(link.sale(2500, '9', true)).rejects.toThrow(TERMINAL_TEXTS.damaged);
    expect(terminal.replies).toEqual(['nak', 'nak']);
  });

  it('sends a refused request again, three times at most', async () => {
    const accepted = await linked({ refuseRequest: 2 });
    expect(await accepted.link.sale(1000, '1', true)).toMatchObject({ responseCode: 0 });
    expect(accepted.terminal.requests).toEqual(['0200|1000|1|||1', '0200|1000|1|||1', '0200|1000|1|||1']);

    const refused = await linked({ refuseRequest: 3 });
    await expect(refused.link.sale(1000, '1', true)).rejects.toThrow(TERMINAL_TEXTS.refused);
    expect(refused.terminal.requests).toHaveLength(3);
    expect(refused.terminal.sales).toEqual([]);
  });
});

describe('time limits and one request at a time', () => {
  it('fails when the terminal does not acknowledge within 2 seconds', async () => {
    const { link } = await linked({ silent: true, request: '0100' });
    fakeClock();
    const poll = link.poll();
    const settled = vi.fn();
    poll.then(settled, settled);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(poll).rejects.toThrow(new TerminalError(TERMINAL_TEXTS.noAck));
  });

  it('fails when the acknowledged sale is not answered within 150 seconds, whatever it showed meanwhile', async () => {
    const { link } = await linked({ noAnswer: true });
    fakeClock();
    const sale = link.sale(1000, '1', true);
    const settled = vi.fn();
    sale.then(settled, settled);
    await vi.advanceTimersByTimeAsync(149_999);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(sale).rejects.toThrow(TERMINAL_TEXTS.noAnswer);
    // The link is free again.
    expect(await link.poll()).toBe(true);
  });

  it('refuses a second request while the first waits, without sending it', async () => {
    const { terminal, link } = await linked({ noAnswer: true });
    fakeClock();
    const first = link.sale(1000, '1', true);
    first.catch(() => undefined);
    await vi.advanceTimersByTimeAsync(10);
    await expect(link.poll()).rejects.toThrow(TERMINAL_TEXTS.busy);
    await expect(link.refund('000101')).rejects.toThrow(TERMINAL_TEXTS.busy);
    expect(terminal.requests).toEqual(['0200|1000|1|||1']);
    await vi.advanceTimersByTimeAsync(150_000);
    await expect(first).rejects.toThrow(TERMINAL_TEXTS.noAnswer);
  });

  it('fails a waiting request at once when the terminal goes away', async () => {
    const { port, link } = await linked({ noAnswer: true });
    const sale = link.sale(1000, '1', true);
    await new Promise((resolve) => setTimeout(resolve, 0));
    await port.close();
    await expect(sale).rejects.toThrow(TERMINAL_TEXTS.lost);
    expect(await link.isOpen()).toBe(false);
    await expect(link.poll()).rejects.toThrow(TERMINAL_TEXTS.notOpen);
  });
});

describe('the administrative requests', () => {
  it('read the last sale, the detail, the totals, a void and the close from the terminal', async () => {
    const { link } = await linked();
    const first = await link.sale(1000, '1', true);
    await link.sale(2500, '2', true);
    expect(await link.lastSale()).toMatchObject({ functionCode: '0260', amount: '2500', ticket: '2' });
    const detail = await link.salesDetail(false);
    expect(Array.isArray(detail) && detail.map((sale) => sale.amount)).toEqual(['1000', '2500']);
    expect(await link.refund(String(first.operationNumber))).toMatchObject({
      functionCode: '1210',
      responseCode: 0,
      operationNumber: first.operationNumber,
    });
    expect(await link.refund(String(first.operationNumber))).toMatchObject({
      responseCode: 5,
      responseMessage: 'No existe transacción para anular',
    });
    expect(await link.getTotals()).toMatchObject({
      functionCode: '0710',
      responseCode: 0,
      txCount: '1',
      txTotal: '2500',
    });
    expect(await link.closeDay()).toMatchObject({ functionCode: '0510', responseCode: 0 });
    expect(await link.salesDetail(false)).toEqual([]);
  });
});

describe('finding the terminal', () => {
  it('connects again by itself to the allowed port whose terminal answers', async () => {
    const off = new SimulatedTerminal();
    off.plan({ silent: true, request: '0100' });
    const on = new SimulatedTerminal();
    const offPort = simulatedPort(off);
    const onPort = simulatedPort(on);
    const link = new Integrado(() => sourceOf(offPort, onPort));
    fakeClock();
    const found = link.autoConnect();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(await found).toBe(true);
    expect(off.requests).toEqual(['0100']);
    expect(on.requests).toEqual(['0100']);
    vi.useRealTimers();
    expect(await link.sale(1000, '1', true)).toMatchObject({ responseCode: 0 });
    expect(on.sales).toHaveLength(1);
    expect(off.sales).toHaveLength(0);
  });

  it('answers false without ports or without Web Serial, and says so when asked to connect', async () => {
    expect(await new Integrado(() => sourceOf()).autoConnect()).toBe(false);
    const noSerial = new Integrado(() => null);
    expect(await noSerial.browserSupport()).toBe(false);
    expect(await noSerial.autoConnect()).toBe(false);
    await expect(noSerial.connect()).rejects.toThrow(TERMINAL_TEXTS.noSerial);
  });

  it('speaks through the browser port streams, and lets go of the port on disconnect', async () => {
    const terminal = new SimulatedTerminal();
    terminal.plan({ intermediate: [78], damagedAnswers: 1 });
    const webPort = new SimulatedSerialPort(terminal);
    const serial = simulatedSerial([webPort]);
    const link = new Integrado(() => webSerialSource(serial));
    expect(await link.browserSupport()).toBe(true);
    expect(await link.connect()).toBe(true);
    expect(webPort.baudRate).toBe(115_200);
    const states: number[] = [];
    expect(await link.sale(3990, '77', true, (s) => states.push(s.responseCode))).toMatchObject({
      responseCode: 0,
      amount: '3990',
    });
    expect(states).toEqual([78]);
    await link.disconnect();
    expect(await link.isOpen()).toBe(false);
    expect(webPort.readable).toBeNull();
    // Allowed once, the port is found again without the chooser.
    expect(await link.autoConnect()).toBe(true);
    expect(terminal.requests.at(-1)).toBe('0100');
  });
});
