// A terminal that charges nobody: for trials, the demo shop and the tests of every charging screen.
import type { CardTerminalProvider, ChargeRequest, PaymentResult, ProgressCallback, ProviderInfo } from './types';

export interface MockOptions {
  rejectRate: number;
  latencyMs: number;
  startUnready: boolean;
  /** A number in [0, 1); tests pass a fixed sequence. */
  random: () => number;
}

const DEFAULTS: MockOptions = { rejectRate: 0.1, latencyMs: 800, startUnready: false, random: Math.random };

const REJECTIONS = [
  'Fondos insuficientes',
  'Tarjeta rechazada por el banco emisor',
  'Tarjeta vencida',
  'Sospecha de fraude — contactar banco',
];
const BRANDS = ['Visa', 'MasterCard', 'American Express', 'Redcompra'];

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class MockProvider implements CardTerminalProvider {
  readonly id = 'mock' as const;
  private readonly options: MockOptions;
  private running: { sessionId: string; cancelled: boolean } | null = null;

  constructor(options: Partial<MockOptions> = {}) {
    this.options = { ...DEFAULTS, ...options };
  }

  async getInfo(): Promise<ProviderInfo> {
    const info: ProviderInfo = { id: 'mock', displayName: 'POS Mock (simulado)', version: '0.1.0', ready: true };
    if (this.options.startUnready) {
      info.ready = false;
      info.notReadyReason = 'Mock configurado como no-listo para testing';
    }
    return info;
  }

  async initialize(): Promise<void> {}

  async shutdown(): Promise<void> {
    if (this.running) this.running.cancelled = true;
  }

  async cancelSale(sessionId: string): Promise<void> {
    if (this.running && this.running.sessionId === sessionId) this.running.cancelled = true;
  }

  private pick<T>(list: readonly T[]): T {
    return list[Math.min(list.length - 1, Math.floor(this.options.random() * list.length))];
  }

  private between(low: number, high: number): number {
    return low + Math.floor(this.options.random() * (high - low + 1));
  }

  async startSale(request: ChargeRequest, onProgress: ProgressCallback): Promise<PaymentResult> {
    if (this.options.startUnready) throw new Error('Mock provider no esta listo (startUnready=true)');
    if (this.running) throw new Error('Ya hay una transaccion en progreso. Cancela primero.');
    const sessionId = `mock-${Date.now()}-${this.between(0, 9999)}`;
    const charge = { sessionId, cancelled: false };
    this.running = charge;
    const base: PaymentResult = { sessionId, status: 'pending', amountClp: request.amountClp };
    const cancelled = (): PaymentResult => ({
      ...base,
      status: 'cancelled',
      errorMessage: 'Cobro cancelado por el operador',
    });
    try {
      onProgress(base);
      await wait(this.options.latencyMs);
      if (charge.cancelled) return this.report(cancelled(), onProgress);
      onProgress({ ...base, status: 'in_progress' });
      await wait(this.options.latencyMs);
      if (charge.cancelled) return this.report(cancelled(), onProgress);
      if (this.options.random() < this.options.rejectRate) {
        return this.report({ ...base, status: 'rejected', errorMessage: this.pick(REJECTIONS) }, onProgress);
      }
      const approved: PaymentResult = {
        ...base,
        status: 'approved',
        cardBrand: this.pick(BRANDS),
        cardLast4: String(this.between(1000, 9999)),
        authorizationCode: String(this.between(100000, 999999)),
        operationNumber: String(this.between(0, 999999)).padStart(6, '0'),
        cardType: this.options.random() < 0.5 ? 'credit' : 'debit',
        installments: request.installments ?? 1,
        approvedAt: new Date().toISOString(),
      };
      approved.rawResponse = { simulated: true, ticket: request.ticketNumber };
      return this.report(approved, onProgress);
    } finally {
      if (this.running === charge) this.running = null;
    }
  }

  private report(result: PaymentResult, onProgress: ProgressCallback): PaymentResult {
    onProgress(result);
    return result;
  }
}
