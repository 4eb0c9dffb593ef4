// A USB card terminal in software, for the tests and the browser tests only: it reads the register's
// bytes one by one, answers ACK or NAK, and sends its own messages byte by byte, waiting for the
// register's ACK after each as the real one does. Each request can be told to go wrong in one way.
//
// It keeps its own reading of the wire, apart from the register's, so that a mistake in one is not
// hidden by the same mistake in the other. It imports nothing at run time: the browser tests load
// this one file into the page as it is.
import type { TerminalPort, WebSerialPort } from './port';

const STX = 0x02;
const ETX = 0x03;
const ACK = 0x06;
const NAK = 0x15;

const SALE_FIELDS = [
  'responseCode',
  'commerceCode',
  'terminalId',
  'ticket',
  'authorizationCode',
  'amount',
  'sharesNumber',
  'sharesAmount',
  'last4Digits',
  'operationNumber',
  'cardType',
  'accountingDate',
  'accountNumber',
  'cardBrand',
  'realDate',
  'realTime',
  'employeeId',
  'tip',
] as const;

export type SaleField = (typeof SALE_FIELDS)[number];

/** How a request goes. Unset fields: acknowledged at once, answered, approved. */
export interface Behaviour {
  /** The function code of the request this applies to; a sale ("0200") when unset. */
  request?: string;
  /** The sale's response code: 0 approves, 7 is cancelled on the keypad, 22 is the terminal's time-out. */
  responseCode?: number;
  /** States reported before the answer, each a code of "0900|{code}". */
  intermediate?: number[];
  /** Copies of the answer sent with a wrong check byte before the right one. */
  damagedAnswers?: number;
  /** Copies of the request refused with NAK before one is accepted. */
  refuseRequest?: number;
  /** Neither acknowledges nor answers. */
  silent?: boolean;
  /** Acknowledges, then never answers. */
  noAnswer?: boolean;
  /** Acknowledges, then answers once this settles: the test decides when the terminal is done. */
  until?: Promise<unknown>;
  /** Fields of the sale answer that differ from the terminal's own. */
  answer?: Partial<Record<SaleField, string>>;
}

interface StoredSale {
  fields: Record<SaleField, string>;
  voided: boolean;
}

export const SIMULATED_COMMERCE = '597012345678';
export const SIMULATED_TERMINAL_ID = 'TRM00042';

function checkByte(bytes: number[]): number {
  let check = 0;
  for (const byte of bytes) check ^= byte;
  return check;
}

function frameBytes(text: string, damaged: boolean): number[] {
  const body = [...text].map((c) => c.charCodeAt(0));
  body.push(ETX);
  const check = checkByte(body);
  return [STX, ...body, damaged ? check ^ 0x5a : check];
}

/** The terminal's own clock, read in Chile. */
function chileanClock(now: Date): { date: string; time: string } {
  const parts: Record<string, string> = {};
  const format = new Intl.DateTimeFormat('en-US', {
    timeZone: 'America/Santiago',
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hourCycle: 'h23',
  });
  for (const part of format.formatToParts(now)) parts[part.type] = part.value;
  return { date: `${parts.day}${parts.month}${parts.year}`, time: `${parts.hour}${parts.minute}${parts.second}` };
}

export class SimulatedTerminal {
  /** The exact bytes of each request received whole, in order. */
  readonly requestBytes: number[][] = [];
  /** The texts of the requests received whole, each copy counted. */
  readonly requests: string[] = [];
  /** ACK and NAK bytes the register sent back, in order. */
  readonly replies: Array<'ack' | 'nak'> = [];
  readonly sales: StoredSale[] = [];
  /** Where the terminal's bytes go; one call per byte. */
  output: (bytes: Uint8Array) => void = () => undefined;
  /** Milliseconds between the terminal's steps; 0 answers as soon as the event loop allows. */
  stepMs = 0;

  private readonly plans: Behaviour[] = [];
  private incoming: number[] | null = null;
  private outgoing: { frames: string[]; damaged: number } | null = null;
  private nextOperation = 101;
  private lastBehaviour: Behaviour = {};
  private refusedCopies = 0;
  private refusedText = '';

  /** How the following requests go: each behaviour is used by the next request of its kind. */
  plan(...behaviours: Behaviour[]): void {
    this.plans.push(...behaviours);
  }

  /** Bytes from the register. */
  input(bytes: Uint8Array): void {
    for (const byte of bytes) this.byte(byte);
  }

  private byte(byte: number): void {
    if (this.incoming) {
      this.incoming.push(byte);
      const length = this.incoming.length;
      if (length >= 2 && this.incoming[length - 2] === ETX) this.request(this.incoming);
      return;
    }
    if (byte === STX) this.incoming = [STX];
    else if (byte === ACK) this.reply('ack');
    else if (byte === NAK) this.reply('nak');
  }

  private request(frame: number[]): void {
    this.incoming = null;
    const body = frame.slice(1, -1);
    if (checkByte(body) !== frame[frame.length - 1]) {
      this.later(() => this.send([NAK]));
      return;
    }
    const text = String.fromCharCode(...body.slice(0, -1));
    this.requestBytes.push(frame);
    this.requests.push(text);
    // A resent copy of a refused request keeps the behaviour of the first copy.
    const resent = this.refusedCopies > 0 && text === this.refusedText;
    if (!resent) this.refusedCopies = 0;
    const behaviour = resent ? this.lastBehaviour : this.takePlan(text.split('|')[0]);
    this.lastBehaviour = behaviour;
    if (behaviour.silent) return;
    if ((behaviour.refuseRequest ?? 0) > this.refusedCopies) {
      this.refusedCopies += 1;
      this.refusedText = text;
      this.later(() => this.send([NAK]));
      return;
    }
    this.refusedCopies = 0;
    this.later(() => {
      this.send([ACK]);
      if (behaviour.noAnswer) return;
      const answer = () => {
        const frames = this.answer(text, behaviour);
        if (frames.length > 0) this.later(() => this.start(frames, behaviour.damagedAnswers ?? 0));
      };
      if (behaviour.until) void behaviour.until.then(answer, answer);
      else answer();
    });
  }

  private takePlan(code: string): Behaviour {
    const index = this.plans.findIndex((plan) => (plan.request ?? '0200') === code);
    return index < 0 ? {} : this.plans.splice(index, 1)[0];
  }

  /** The messages that answer a request, in the order sent. */
  private answer(text: string, behaviour: Behaviour): string[] {
    const fields = text.split('|');
    const states = (behaviour.intermediate ?? []).map((code) => `0900|${code}`);
    switch (fields[0]) {
      case '0200':
        return [...states, `0210|${this.sale(fields[1], fields[2], behaviour)}`];
      case '0250': {
        const last = this.sales.at(-1);
        return [last ? `0260|${this.line(last.fields)}` : `0260|11${'|'.repeat(SALE_FIELDS.length - 1)}`];
      }
      case '0260':
        if (fields[1] === '0') return [];
        return [...this.sales.map((sale) => `0261|${this.line(sale.fields)}`), '0261'];
      case '0700': {
        const live = this.sales.filter((s) => !s.voided && s.fields.responseCode === '00');
        const total = live.reduce((sum, s) => sum + Number(s.fields.amount), 0);
        return [`0710|00|${live.length}|${total}`];
      }
      case '0500':
        this.sales.length = 0;
        return [`0510|00|${SIMULATED_COMMERCE}|${SIMULATED_TERMINAL_ID}`];
      case '0800':
        return [`0810|00|${SIMULATED_COMMERCE}|${SIMULATED_TERMINAL_ID}`];
      case '1200': {
        const sale = this.sales.find((s) => s.fields.operationNumber === fields[1] && s.fields.responseCode === '00');
        if (!sale || sale.voided) return [`1210|05|${SIMULATED_COMMERCE}|${SIMULATED_TERMINAL_ID}||`];
        sale.voided = true;
        return [`1210|00|${SIMULATED_COMMERCE}|${SIMULATED_TERMINAL_ID}|${sale.fields.authorizationCode}|${fields[1]}`];
      }
      default:
        // Polling and the switch to normal mode are answered by the acknowledgement alone.
        return [];
    }
  }

  private sale(amount: string, ticket: string, behaviour: Behaviour): string {
    const code = behaviour.responseCode ?? 0;
    const approved = code === 0;
    const clock = chileanClock(new Date());
    const operation = approved ? String(this.nextOperation++).padStart(6, '0') : '';
    const fields: Record<SaleField, string> = {
      responseCode: String(code).padStart(2, '0'),
      commerceCode: SIMULATED_COMMERCE,
      terminalId: SIMULATED_TERMINAL_ID,
      ticket,
      authorizationCode: approved ? String(480000 + this.nextOperation) : '',
      amount,
      sharesNumber: '0',
      sharesAmount: '',
      last4Digits: approved ? '6623' : '',
      operationNumber: operation,
      cardType: approved ? 'DB' : '',
      accountingDate: clock.date.slice(0, 4),
      accountNumber: '',
      cardBrand: approved ? 'RD' : '',
      realDate: clock.date,
      realTime: clock.time,
      employeeId: '',
      tip: '0',
      ...behaviour.answer,
    };
    this.sales.push({ fields, voided: false });
    return this.line(fields);
  }

  private line(fields: Record<SaleField, string>): string {
    return SALE_FIELDS.map((name) => fields[name]).join('|');
  }

  private start(frames: string[], damaged: number): void {
    this.outgoing = { frames, damaged };
    this.sendHead();
  }

  private sendHead(): void {
    const out = this.outgoing;
    if (!out || out.frames.length === 0) {
      this.outgoing = null;
      return;
    }
    // Only the answer itself, the last message, is damaged on the way.
    const isAnswer = out.frames.length === 1;
    const damage = isAnswer && out.damaged > 0;
    if (damage) out.damaged -= 1;
    this.send(frameBytes(out.frames[0], damage));
  }

  private reply(kind: 'ack' | 'nak'): void {
    this.replies.push(kind);
    const out = this.outgoing;
    if (!out) return;
    if (kind === 'ack') out.frames.shift();
    this.later(() => this.sendHead());
  }

  private send(bytes: number[]): void {
    for (const byte of bytes) this.output(Uint8Array.of(byte));
  }

  private later(step: () => void): void {
    if (this.stepMs > 0) setTimeout(step, this.stepMs);
    else queueMicrotask(step);
  }
}

/** The terminal behind the register's own port interface. */
export function simulatedPort(terminal: SimulatedTerminal): TerminalPort & { baudRate: number | null } {
  let chunks: Uint8Array[] = [];
  let waiting: ((chunk: Uint8Array | null) => void) | null = null;
  let open = false;
  const port = {
    baudRate: null as number | null,
    async open(baudRate: number) {
      port.baudRate = baudRate;
      open = true;
      chunks = [];
      terminal.output = (bytes) => {
        if (!open) return;
        if (waiting) {
          const wake = waiting;
          waiting = null;
          wake(bytes);
        } else chunks.push(bytes);
      };
    },
    read(): Promise<Uint8Array | null> {
      const chunk = chunks.shift();
      if (chunk) return Promise.resolve(chunk);
      if (!open) return Promise.resolve(null);
      return new Promise((resolve) => {
        waiting = resolve;
      });
    },
    async write(bytes: Uint8Array) {
      if (!open) throw new Error('closed');
      terminal.input(bytes);
    },
    async close() {
      open = false;
      const wake = waiting;
      waiting = null;
      wake?.(null);
    },
  };
  return port;
}

/** The terminal behind the browser's Web Serial port shape, streams and all. */
export class SimulatedSerialPort implements WebSerialPort {
  readable: ReadableStream<Uint8Array> | null = null;
  writable: WritableStream<Uint8Array> | null = null;
  baudRate: number | null = null;

  constructor(readonly terminal: SimulatedTerminal) {}

  async open(options: { baudRate: number }): Promise<void> {
    if (this.readable) throw new DOMException('The port is already open.', 'InvalidStateError');
    this.baudRate = options.baudRate;
    const terminal = this.terminal;
    this.readable = new ReadableStream<Uint8Array>({
      start(controller) {
        terminal.output = (bytes) => controller.enqueue(bytes);
      },
      cancel() {
        terminal.output = () => undefined;
      },
    });
    this.writable = new WritableStream<Uint8Array>({
      write(chunk) {
        terminal.input(chunk);
      },
    });
  }

  async close(): Promise<void> {
    this.terminal.output = () => undefined;
    this.readable = null;
    this.writable = null;
  }
}

/** `navigator.serial` with these ports: the first is what the person picks in the chooser. */
export function simulatedSerial(ports: SimulatedSerialPort[], granted: SimulatedSerialPort[] = []) {
  return {
    async requestPort() {
      const picked = ports[0];
      if (!picked) throw new DOMException('No port selected by the user.', 'NotFoundError');
      if (!granted.includes(picked)) granted.push(picked);
      return picked;
    },
    async getPorts() {
      return [...granted];
    },
  };
}
