// The three cloud terminals: the service relays the charge to the terminal registered to the
// branch, and the client polls it until it ends.
import { ApiError } from '../../core/api';
import type { CloudPayment, CloudPaymentStart, CloudProviderId, CloudStatus } from './api';
import * as terminalApi from './api';
import {
  type CardTerminalProvider,
  type ChargeRequest,
  isFinal,
  type PaymentResult,
  type PaymentStatus,
  type ProgressCallback,
  type ProviderInfo,
} from './types';

export const CHARGE_LIMIT_MS = 900_000;
export const SLOW_AFTER_MS = 150_000;
export const STUCK_PENDING_AFTER_MS = 90_000;
export const MAX_FAILED_QUERIES = 20;

interface Assignment {
  branchId: number;
  id: string;
  label: string | null;
}

/** What differs between the three: names, texts, calls and pace. */
export interface CloudConfig {
  id: CloudProviderId;
  /** The display name before the terminal's label. */
  title: string;
  /** The name used in messages: "Mercado Pago", "Transbank", "TUU". */
  shortName: string;
  version: string;
  /** "{n} maquinitas" or "{n} terminales". */
  countWord: string;
  notAssigned: string;
  notConnected: string;
  lostCommunication: (error: string) => string;
  timedOut: string;
  getStatus: () => Promise<CloudStatus>;
  start: (body: CloudPaymentStart) => Promise<CloudPayment>;
  query: (sessionId: string, request: ChargeRequest) => Promise<CloudPayment>;
  /** Asks the terminal to drop the charge; TUU's can only be cancelled on the terminal. */
  cancel: ((sessionId: string) => Promise<CloudPayment>) | null;
  waitMs: (elapsedMs: number) => number;
  /** TUU reads the pending flags and answers without counting on a 503. */
  tuu: boolean;
}

function assignments(status: CloudStatus): Assignment[] {
  if (Array.isArray(status.branch_devices)) {
    return status.branch_devices.map((d) => ({ branchId: d.branch_id, id: d.device_serial, label: d.device_label }));
  }
  if (Array.isArray(status.branch_terminals)) {
    return status.branch_terminals.map((t) => ({ branchId: t.branch_id, id: t.terminal_id, label: t.terminal_label }));
  }
  return [];
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

const STATUSES: readonly PaymentStatus[] = ['pending', 'in_progress', 'approved', 'rejected', 'cancelled', 'error'];

function statusOf(value: unknown): PaymentStatus {
  return STATUSES.includes(value as PaymentStatus) ? (value as PaymentStatus) : 'pending';
}

function cardTypeOf(value: unknown): PaymentResult['cardType'] {
  if (value === 'credit' || value === 'debit') return value;
  return value == null ? undefined : 'unknown';
}

/** The answer's fields one to one; the session id stands in for a missing operation number. */
export function resultFromAnswer(config: CloudConfig, answer: CloudPayment, fallbackId: string): PaymentResult {
  const sessionId = String(answer.order_id ?? answer.request_key ?? fallbackId);
  const status = statusOf(answer.status);
  const message = answer.message ?? null;
  return {
    sessionId,
    status,
    amountClp: Number(answer.amount_clp ?? 0),
    authorizationCode: answer.authorization_code ?? null,
    operationNumber: answer.operation_number ?? sessionId,
    cardType: cardTypeOf(answer.card_type),
    cardBrand: answer.card_brand ?? null,
    cardLast4: answer.card_last4 ?? null,
    installments: answer.installments ?? null,
    approvedAt: answer.approved_at ?? null,
    errorMessage: config.id === 'transbank_c2c' && status === 'approved' ? null : message,
    rawResponse: answer.raw,
  };
}

/** TUU's stand-in request key when the start request itself failed: letters and digits, 36 at most. */
export function fallbackRequestKey(attemptKey: string | null): string {
  return (attemptKey ?? '').replace(/[^A-Za-z0-9]/g, '').slice(0, 36);
}

function sleep(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(done, ms);
    function done() {
      clearTimeout(timer);
      signal?.removeEventListener('abort', done);
      resolve();
    }
    signal?.addEventListener('abort', done, { once: true });
  });
}

export class CloudProvider implements CardTerminalProvider {
  readonly id: CloudProviderId;
  private ready = false;
  private runningSession: string | null = null;

  constructor(private readonly config: CloudConfig) {
    this.id = config.id;
  }

  async getInfo(): Promise<ProviderInfo> {
    const { config } = this;
    const base = { id: config.id, version: config.version };
    let status: CloudStatus;
    try {
      status = await config.getStatus();
    } catch (error) {
      return { ...base, displayName: config.title, ready: false, notReadyReason: errorText(error) };
    }
    const assigned = assignments(status);
    const ready = Boolean(status.connected && status.active && assigned.length > 0);
    let displayName = config.title;
    if (assigned.length === 1) displayName = `${config.title} (${assigned[0].label || assigned[0].id})`;
    else if (assigned.length > 1) displayName = `${config.title} (${assigned.length} ${config.countWord})`;
    const info: ProviderInfo = { ...base, displayName, ready };
    if (!ready) info.notReadyReason = status.connected ? config.notAssigned : config.notConnected;
    return info;
  }

  async initialize(): Promise<void> {
    this.ready = (await this.getInfo()).ready;
  }

  isReady(): boolean {
    return this.ready;
  }

  async shutdown(): Promise<void> {
    this.runningSession = null;
  }

  async assignedBranchIds(): Promise<number[]> {
    return assignments(await this.config.getStatus()).map((a) => a.branchId);
  }

  async cancelSale(sessionId: string): Promise<void> {
    const { config } = this;
    const target = sessionId || this.runningSession;
    if (!config.cancel) {
      throw new Error('El cobro se cancela en la pantalla de la maquinita TUU. Quelmora detecta la cancelación sola.');
    }
    if (!target) return;
    let answer = await config.cancel(target);
    // Transbank's cloud answers the cancel itself; Mercado Pago confirms it on a later query.
    if (config.id === 'transbank_c2c') return;
    const settled = () => answer.status === 'cancelled' || answer.status === 'rejected' || answer.status === 'error';
    for (let attempt = 0; attempt < 4 && !settled(); attempt++) {
      await sleep(1000);
      answer = await config.query(target, { amountClp: 0, ticketNumber: '', branchId: null, attemptKey: null });
    }
    if (!settled()) throw new Error(answer.message || 'Mercado Pago no confirmó la cancelación todavía.');
  }

  async startSale(request: ChargeRequest, onProgress: ProgressCallback): Promise<PaymentResult> {
    const { config } = this;
    const startedAt = Date.now();
    const body: CloudPaymentStart = {
      amount_clp: Math.round(request.amountClp),
      ticket_number: request.ticketNumber,
      branch_id: request.branchId,
      client_key: request.attemptKey,
    };
    let last: PaymentResult;
    try {
      last = resultFromAnswer(config, await config.start(body), '');
    } catch (error) {
      const key = config.tuu ? fallbackRequestKey(request.attemptKey) : '';
      // The start may have reached the terminal even though its answer got lost: keep asking by
      // the key it was sent with instead of calling it failed.
      if (!key) throw error;
      last = { sessionId: key, status: 'pending', amountClp: body.amount_clp };
    }
    this.runningSession = last.sessionId;
    onProgress(last);
    let failures = 0;
    try {
      while (Date.now() - startedAt < CHARGE_LIMIT_MS) {
        if (isFinal(last.status)) return last;
        if (request.signal?.aborted) return last;
        await sleep(config.waitMs(Date.now() - startedAt), request.signal);
        if (request.signal?.aborted) return last;
        try {
          const answer = await config.query(last.sessionId, request);
          failures = 0;
          const elapsed = Date.now() - startedAt;
          last = resultFromAnswer(config, answer, last.sessionId);
          last.slow = elapsed >= SLOW_AFTER_MS && !isFinal(last.status);
          if (config.tuu) {
            last.stuckPending = last.status === 'pending' && elapsed >= STUCK_PENDING_AFTER_MS;
            last.probed = true;
          }
          onProgress(last);
        } catch (error) {
          if (config.tuu && error instanceof ApiError && error.status === 503) {
            return this.end(
              last,
              onProgress,
              'TUU no está respondiendo. El cobro puede haber quedado aprobado igual: revisa la maquinita antes de rehacer la venta.',
            );
          }
          failures += 1;
          if (failures >= MAX_FAILED_QUERIES) {
            return this.end(last, onProgress, config.lostCommunication(errorText(error)));
          }
        }
      }
      return this.end(last, onProgress, config.timedOut);
    } finally {
      this.runningSession = null;
    }
  }

  private end(last: PaymentResult, onProgress: ProgressCallback, message: string): PaymentResult {
    const result: PaymentResult = { ...last, status: 'error', errorMessage: message, slow: false, stuckPending: false };
    onProgress(result);
    return result;
  }
}

const lost = (name: string, device: string) => (error: string) =>
  `Se perdió la comunicación con ${name}: ${error}. Revisa ${device} antes de reintentar.`;

export const MERCADO_PAGO_POINT: CloudConfig = {
  id: 'mercado_pago_point',
  title: 'Mercado Pago Point',
  shortName: 'Mercado Pago',
  version: 'orders-api v1',
  countWord: 'maquinitas',
  notAssigned: 'Asigna una maquinita Mercado Pago a la sucursal y activala en modo integrado.',
  notConnected: 'Conecta la cuenta Mercado Pago del comercio desde Configuracion → Cobro.',
  lostCommunication: lost('Mercado Pago', 'la maquinita'),
  timedOut:
    'Mercado Pago no confirmó el pago después de 15 minutos. El cobro puede haber quedado aprobado igual: revisa la maquinita antes de rehacer la venta.',
  getStatus: terminalApi.getMercadoPagoPointStatus,
  start: terminalApi.startMercadoPagoPointPayment,
  query: (id) => terminalApi.getMercadoPagoPointPayment(id),
  cancel: terminalApi.cancelMercadoPagoPointPayment,
  waitMs: () => 1500,
  tuu: false,
};

export const TRANSBANK_C2C: CloudConfig = {
  id: 'transbank_c2c',
  title: 'Transbank Cloud',
  shortName: 'Transbank',
  version: 'c2c v1.2',
  countWord: 'terminales',
  notAssigned: 'Asigna el terminal PAX (N° de serie) a la sucursal en Configuración → Dispositivos de cobro.',
  notConnected:
    'Conecta Transbank C2C con la API Key y el código de comercio en Configuración → Dispositivos de cobro.',
  lostCommunication: lost('Transbank', 'el terminal'),
  timedOut:
    'Transbank no confirmó el pago después de 15 minutos. El cobro puede haber quedado aprobado igual: revisa el terminal antes de rehacer la venta.',
  getStatus: terminalApi.getTransbankC2cStatus,
  start: terminalApi.startTransbankC2cPayment,
  query: (id, request) => terminalApi.getTransbankC2cPayment(id, Math.round(request.amountClp)),
  cancel: terminalApi.cancelTransbankC2cPayment,
  waitMs: () => 2500,
  tuu: false,
};

export const TUU: CloudConfig = {
  id: 'tuu',
  title: 'TUU',
  shortName: 'TUU',
  version: 'pago-remoto v2',
  countWord: 'maquinitas',
  notAssigned: 'Asigna una maquinita TUU a la sucursal y déjala en Modo Integración.',
  notConnected: 'Conecta la cuenta TUU del comercio con su API Key en Configuración → Dispositivos de cobro.',
  lostCommunication: lost('TUU', 'la maquinita'),
  timedOut:
    'TUU no confirmó el pago después de 15 minutos. El cobro puede haber quedado aprobado igual: revisa la maquinita antes de rehacer la venta.',
  getStatus: terminalApi.getTuuStatus,
  start: terminalApi.startTuuPayment,
  query: (id, request) => terminalApi.getTuuPayment(id, Math.round(request.amountClp), request.branchId),
  cancel: null,
  waitMs: (elapsed) => (elapsed < 45_000 ? 3000 : elapsed < 180_000 ? 6000 : 12_000),
  tuu: true,
};

export const CLOUD_CONFIGS: Record<CloudProviderId, CloudConfig> = {
  mercado_pago_point: MERCADO_PAGO_POINT,
  transbank_c2c: TRANSBANK_C2C,
  tuu: TUU,
};
