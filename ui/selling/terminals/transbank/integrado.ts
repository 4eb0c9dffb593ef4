// The USB terminal's link: one open serial port, one request at a time, each request acknowledged
// within 2 s and answered within 150 s, refused copies resent and damaged answers asked for again as
// many times as the protocol allows. Every failure ends in a TerminalError whose text says what to do.
import { ACK, encodeFrame, FrameReader, NAK, type WireEvent } from './frames';
import type { PortSource, TerminalPort } from './port';
import { webSerial, webSerialSource } from './port';
import {
  ACK_TIMEOUT_MS,
  ANSWER,
  ANSWER_TIMEOUT_MS,
  BAUD_RATE,
  type COMMAND,
  endsSalesDetail,
  INTERMEDIATE_CODE,
  intermediateText,
  MAX_DAMAGED_ANSWERS,
  MAX_SENDS,
  REQUEST,
  responseText,
} from './protocol';

export class TerminalError extends Error {
  override name = 'TerminalError';
}

export const TERMINAL_TEXTS = {
  noSerial: 'Este navegador no puede usar puertos seriales. Abre Quelmora en Chrome o Edge para usar el terminal.',
  notOpen: 'No hay un terminal conectado. Conéctalo en Configuración → Dispositivos de cobro y vuelve a intentar.',
  busy: 'El terminal está ocupado con otra operación. Espera a que termine y vuelve a intentar.',
  noAck:
    'El terminal no respondió en 2 segundos. Revisa que esté encendido, conectado por USB y en modo integrado, y vuelve a intentar.',
  refused:
    'El terminal rechazó el mensaje varias veces por un error de transmisión. Revisa el cable USB y vuelve a intentar.',
  noAnswer:
    'El terminal no entregó respuesta en 150 segundos. Mira la pantalla del terminal antes de reintentar: la operación puede haber quedado hecha.',
  damaged:
    'La respuesta del terminal llegó dañada varias veces. Revisa el cable USB y mira la pantalla del terminal antes de reintentar.',
  lost: 'Se cortó la conexión con el terminal. Revisa el cable USB y mira la pantalla del terminal antes de reintentar.',
  unreadable:
    'El terminal envió una respuesta que Quelmora no entiende. Mira la pantalla del terminal antes de reintentar.',
  badAmount: 'El monto del cobro debe ser un número entero de pesos mayor que cero.',
  badTicket: 'El número de boleta para el terminal no puede llevar el carácter «|».',
  badOperation: 'El N° de operación lleva solo dígitos. Revísalo en el voucher y vuelve a intentar.',
} as const;

/** A parsed answer: the function code, the response code and its text, then the answer's own fields. */
export interface TerminalAnswer {
  functionCode: string;
  responseCode: number;
  responseMessage: string;
  [field: string]: string | number;
}

export interface IntermediateState {
  responseCode: number;
  responseMessage: string;
}

type Arrival = WireEvent | 'timeout' | 'closed' | { failed: unknown };

/** Incoming events wait here until the request in course takes them. */
class Inbox {
  private queue: Arrival[] = [];
  private waiter: ((arrival: Arrival) => void) | null = null;

  put(arrival: Arrival): void {
    if (this.waiter) this.waiter(arrival);
    else this.queue.push(arrival);
  }

  take(withinMs: number): Promise<Arrival> {
    const queued = this.queue.shift();
    if (queued !== undefined) return Promise.resolve(queued);
    return new Promise((resolve) => {
      const timer = setTimeout(
        () => {
          this.waiter = null;
          resolve('timeout');
        },
        Math.max(0, withinMs),
      );
      this.waiter = (arrival) => {
        clearTimeout(timer);
        this.waiter = null;
        resolve(arrival);
      };
    });
  }

  /** Leftovers of an earlier request belong to nobody. A closed port stays closed. */
  clear(): void {
    this.queue = this.queue.filter(
      (arrival) => arrival === 'closed' || (typeof arrival === 'object' && 'failed' in arrival),
    );
  }
}

function parseAnswer(text: string, fields: readonly string[]): TerminalAnswer {
  const parts = text.split('|');
  const code = parts[1] ?? '';
  if (!/^\d+$/.test(code)) throw new TerminalError(TERMINAL_TEXTS.unreadable);
  const responseCode = Number(code);
  const answer: TerminalAnswer = { functionCode: parts[0], responseCode, responseMessage: responseText(responseCode) };
  fields.forEach((field, index) => {
    if (index > 0) answer[field] = parts[index + 1] ?? '';
  });
  return answer;
}

export class Integrado {
  private port: TerminalPort | null = null;
  private inbox = new Inbox();
  private busy = false;

  /** `source` is read at each use: the page may gain Web Serial after this object exists. */
  constructor(private readonly source: () => PortSource | null) {}

  async browserSupport(): Promise<boolean> {
    return this.source() !== null;
  }

  async isOpen(): Promise<boolean> {
    return this.port !== null;
  }

  /** Asks the person to choose the terminal's port (from a click) and opens it. */
  async connect(): Promise<boolean> {
    const source = this.source();
    if (!source) throw new TerminalError(TERMINAL_TEXTS.noSerial);
    const chosen = await source.requestPort();
    await this.disconnect();
    await chosen.open(BAUD_RATE);
    this.attach(chosen);
    return true;
  }

  /** Opens the first port the browser already allowed whose terminal answers a poll. */
  async autoConnect(): Promise<boolean> {
    if (this.port) return true;
    const source = this.source();
    if (!source) return false;
    for (const candidate of await source.grantedPorts()) {
      try {
        await candidate.open(BAUD_RATE);
      } catch {
        continue;
      }
      this.attach(candidate);
      let answers = false;
      try {
        answers = await this.poll();
      } catch {
        answers = false;
      }
      if (answers) return true;
      await this.disconnect();
    }
    return false;
  }

  async disconnect(): Promise<void> {
    const port = this.port;
    if (!port) return;
    this.port = null;
    this.inbox.put('closed');
    await port.close();
  }

  async poll(): Promise<boolean> {
    return this.exclusive(async () => {
      await this.send(REQUEST.poll());
      return true;
    });
  }

  async sale(
    amount: number,
    ticket: string,
    intermediateStates: boolean,
    onState?: (state: IntermediateState) => void,
  ): Promise<TerminalAnswer> {
    if (!Number.isSafeInteger(amount) || amount <= 0) throw new TerminalError(TERMINAL_TEXTS.badAmount);
    if (ticket.includes('|')) throw new TerminalError(TERMINAL_TEXTS.badTicket);
    return this.ask('sale', REQUEST.sale(amount, ticket, intermediateStates), onState);
  }

  async lastSale(): Promise<TerminalAnswer> {
    return this.ask('lastSale', REQUEST.lastSale());
  }

  /** Printed on the terminal: true once acknowledged. Otherwise the day's sales, one answer each. */
  async salesDetail(printOnTerminal: boolean): Promise<true | TerminalAnswer[]> {
    return this.exclusive(async () => {
      const deadline = await this.send(REQUEST.salesDetail(printOnTerminal));
      if (printOnTerminal) return true;
      const { code, fields } = ANSWER.salesDetail as { code: string; fields: readonly string[] };
      const sales: TerminalAnswer[] = [];
      for (;;) {
        const text = await this.receive(code, deadline);
        const parts = text.split('|');
        if (endsSalesDetail(parts)) return sales;
        sales.push(parseAnswer(text, fields));
      }
    });
  }

  async getTotals(): Promise<TerminalAnswer> {
    return this.ask('getTotals', REQUEST.getTotals());
  }

  async closeDay(): Promise<TerminalAnswer> {
    return this.ask('closeDay', REQUEST.closeDay());
  }

  async setNormalMode(): Promise<boolean> {
    return this.exclusive(async () => {
      await this.send(REQUEST.setNormalMode());
      return true;
    });
  }

  async loadKeys(): Promise<TerminalAnswer> {
    return this.ask('loadKeys', REQUEST.loadKeys());
  }

  /** Voids the sale of that operation number on the terminal. */
  async refund(operationNumber: string): Promise<TerminalAnswer> {
    if (!/^\d{1,12}$/.test(operationNumber)) throw new TerminalError(TERMINAL_TEXTS.badOperation);
    return this.ask('refund', REQUEST.refund(operationNumber));
  }

  private attach(port: TerminalPort): void {
    this.port = port;
    const inbox = new Inbox();
    this.inbox = inbox;
    const reader = new FrameReader();
    void (async () => {
      try {
        for (;;) {
          const chunk = await port.read();
          if (chunk === null) break;
          for (const event of reader.push(chunk)) inbox.put(event);
        }
        inbox.put('closed');
      } catch (error) {
        inbox.put({ failed: error });
      }
      // The terminal went away (unplugged, switched off): let go of the port so it can be opened again.
      if (this.port === port) {
        this.port = null;
        await port.close().catch(() => undefined);
      }
    })();
  }

  private async exclusive<T>(run: () => Promise<T>): Promise<T> {
    if (this.busy) throw new TerminalError(TERMINAL_TEXTS.busy);
    if (!this.port) throw new TerminalError(TERMINAL_TEXTS.notOpen);
    this.busy = true;
    try {
      this.inbox.clear();
      return await run();
    } finally {
      this.busy = false;
    }
  }

  private async ask(
    command: keyof typeof COMMAND,
    text: string,
    onState?: (state: IntermediateState) => void,
  ): Promise<TerminalAnswer> {
    const answer = ANSWER[command];
    if (!answer) throw new Error(`${command} has no answer`);
    return this.exclusive(async () => {
      const deadline = await this.send(text);
      return parseAnswer(await this.receive(answer.code, deadline, onState), answer.fields);
    });
  }

  private async write(bytes: Uint8Array): Promise<void> {
    const port = this.port;
    if (!port) throw new TerminalError(TERMINAL_TEXTS.lost);
    try {
      await port.write(bytes);
    } catch {
      throw new TerminalError(TERMINAL_TEXTS.lost);
    }
  }

  private lostOn(arrival: Arrival): never {
    if (arrival === 'closed' || typeof arrival === 'object') throw new TerminalError(TERMINAL_TEXTS.lost);
    throw new Error(`unexpected ${String(arrival)}`);
  }

  /** Sends one request until acknowledged; answers the deadline of its answer. */
  private async send(text: string): Promise<number> {
    const frame = encodeFrame(text);
    for (let sends = 1; ; sends++) {
      await this.write(frame);
      const ackBy = Date.now() + ACK_TIMEOUT_MS;
      for (;;) {
        const arrival = await this.inbox.take(ackBy - Date.now());
        if (arrival === 'timeout') throw new TerminalError(TERMINAL_TEXTS.noAck);
        if (arrival === 'closed' || 'failed' in arrival) this.lostOn(arrival);
        if (arrival.kind === 'ack') return Date.now() + ANSWER_TIMEOUT_MS;
        if (arrival.kind === 'nak') break;
        // A whole message before the acknowledgement is a leftover of something else.
      }
      if (sends >= MAX_SENDS) throw new TerminalError(TERMINAL_TEXTS.refused);
    }
  }

  /**
   * Takes messages until one with `code` arrives intact, acknowledging each intact one and asking
   * again for each damaged one. States shown during a sale go to `onState`.
   */
  private async receive(code: string, deadline: number, onState?: (state: IntermediateState) => void): Promise<string> {
    let damaged = 0;
    for (;;) {
      const arrival = await this.inbox.take(deadline - Date.now());
      if (arrival === 'timeout') throw new TerminalError(TERMINAL_TEXTS.noAnswer);
      if (arrival === 'closed' || 'failed' in arrival) this.lostOn(arrival);
      if (arrival.kind !== 'frame') continue;
      if (!arrival.intact) {
        damaged += 1;
        if (damaged >= MAX_DAMAGED_ANSWERS) throw new TerminalError(TERMINAL_TEXTS.damaged);
        await this.write(Uint8Array.of(NAK));
        continue;
      }
      damaged = 0;
      await this.write(Uint8Array.of(ACK));
      const parts = arrival.text.split('|');
      if (parts[0] === INTERMEDIATE_CODE) {
        const stateCode = Number(parts[1]);
        onState?.({ responseCode: stateCode, responseMessage: intermediateText(stateCode) });
        continue;
      }
      if (parts[0] === code) return arrival.text;
    }
  }
}

let library: Integrado | null | undefined;

/** The page's one link to the terminal, over the browser's Web Serial; null outside a page. */
export function terminalLibrary(): Integrado | null {
  if (library === undefined) {
    library =
      typeof window === 'undefined'
        ? null
        : new Integrado(() => {
            const serial = webSerial();
            return serial ? webSerialSource(serial) : null;
          });
  }
  return library;
}

/** Puts another link in its place (a simulated terminal in tests); undefined goes back to the browser's. */
export function replaceTerminalLibrary(next: Integrado | null | undefined): void {
  library = next;
}
