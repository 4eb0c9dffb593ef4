// The provider "transbank": the Transbank terminal on this computer's USB port, charged directly
// over the serial link with no service in between. The approval reaches the service only as the
// voucher that the sale's confirmation carries.
import type {
  CardTerminalProvider,
  ChargeRequest,
  PaymentResult,
  PaymentStatus,
  ProgressCallback,
  ProviderInfo,
} from '../types';
import { type Integrado, terminalLibrary } from './integrado';
import { logTerminalMessage } from './messageLog';
import { REQUEST } from './protocol';
import { answerLine, cardTypeOf, localVoucher, withoutCardNumbers } from './saleAnswer';

export const HARDWARE_LABEL = 'ingenico-desk-3500';

export const USB_TEXTS = {
  libraryMissing: 'SDK Transbank (web-serial) no disponible en este contexto.',
  noWebSerial: 'Este navegador no soporta Web Serial. Abre Quelmora en Chrome o Edge para cobrar con el terminal.',
  notConnected:
    'No hay terminal conectado. Conéctalo por USB y encendido, en "modo integrado", y aprieta "Conectar terminal".',
  noConnection:
    'No hay conexión con el terminal. Ve a Configuración → Dispositivos de cobro y aprieta "Conectar terminal", o revisa que el POS esté encendido y conectado por USB.',
  notApproved: 'Cobro no aprobado.',
  communication: 'Error de comunicación con el terminal.',
} as const;

export function library(): Integrado {
  const found = terminalLibrary();
  if (!found) throw new Error(USB_TEXTS.libraryMissing);
  return found;
}

/** Opens a port the browser already allowed, when none is open; a failure counts as not connected. */
export async function connectIfNeeded(): Promise<boolean> {
  const link = library();
  if (await link.isOpen()) return true;
  try {
    return await link.autoConnect();
  } catch {
    return false;
  }
}

/** The settings page's "Conectar terminal": the browser's chooser, then true only with a port open. */
export async function connectFromSettings(): Promise<boolean> {
  const link = library();
  try {
    await link.connect();
  } catch {
    return false;
  }
  return link.isOpen();
}

export async function disconnectTerminal(): Promise<void> {
  const link = library();
  if (await link.isOpen()) await link.disconnect();
}

/** Whether the terminal answers a poll. */
export async function probeTerminal(): Promise<boolean> {
  try {
    return await library().poll();
  } catch {
    return false;
  }
}

/** The text of whatever the link threw. */
export function libraryErrorText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  if (typeof error === 'object' && error !== null) {
    const message = (error as { responseMessage?: unknown }).responseMessage;
    if (typeof message === 'string' && message) return message;
  }
  return USB_TEXTS.communication;
}

function sessionId(): string {
  let suffix = '';
  while (suffix.length < 6) suffix += Math.floor(Math.random() * 36).toString(36);
  return `tbk-${Date.now()}-${suffix}`;
}

export class TransbankUsbProvider implements CardTerminalProvider {
  readonly id = 'transbank' as const;
  private initialised = false;

  async getInfo(): Promise<ProviderInfo> {
    const link = library();
    const info: ProviderInfo = {
      id: 'transbank',
      displayName: `Transbank POS Integrado (${HARDWARE_LABEL})`,
      version: 'web-serial 1.0.0',
      ready: false,
    };
    if (!(await link.browserSupport())) return { ...info, notReadyReason: USB_TEXTS.noWebSerial };
    if (this.initialised && !(await link.isOpen())) await connectIfNeeded();
    info.ready = this.initialised && (await link.isOpen());
    if (!info.ready) info.notReadyReason = USB_TEXTS.notConnected;
    return info;
  }

  async initialize(): Promise<void> {
    try {
      await connectIfNeeded();
    } catch {
      // Without a port now, the next charge or "Conectar terminal" tries again.
    }
    this.initialised = true;
  }

  async startSale(request: ChargeRequest, onProgress: ProgressCallback): Promise<PaymentResult> {
    const base: PaymentResult = { sessionId: sessionId(), status: 'pending', amountClp: request.amountClp };
    const finish = (result: PaymentResult) => {
      onProgress(result);
      return result;
    };
    const link = library();
    await connectIfNeeded();
    if (!(await link.isOpen())) return finish({ ...base, status: 'error', errorMessage: USB_TEXTS.noConnection });

    onProgress(base);
    const amount = Math.round(request.amountClp);
    logTerminalMessage('caja→pos', REQUEST.sale(amount, request.ticketNumber, true));
    let answer: Awaited<ReturnType<Integrado['sale']>>;
    try {
      answer = await link.sale(amount, request.ticketNumber, true, (state) =>
        onProgress({ ...base, status: 'in_progress', errorMessage: state.responseMessage }),
      );
    } catch (error) {
      return finish({ ...base, status: 'error', errorMessage: libraryErrorText(error) });
    }
    logTerminalMessage('pos→caja', answerLine(answer));

    const voucher = localVoucher(answer);
    const status: PaymentStatus = voucher.status === 'timeout' ? 'error' : voucher.status;
    const result: PaymentResult = {
      ...base,
      status,
      amountClp: voucher.amount || request.amountClp,
      authorizationCode: voucher.auth_code,
      operationNumber: voucher.operation_number,
      cardBrand: voucher.card_brand,
      cardLast4: voucher.card_last4,
      cardType: cardTypeOf(answer.cardType),
      approvedAt: voucher.terminal_timestamp,
      rawResponse: withoutCardNumbers(answer),
    };
    if (status !== 'approved') result.errorMessage = answer.responseMessage || USB_TEXTS.notApproved;
    return finish(result);
  }

  /** The terminal is cancelled on its own keypad; the sale then ends as cancelled by itself. */
  async cancelSale(_sessionId: string): Promise<void> {}

  async shutdown(): Promise<void> {
    try {
      await disconnectTerminal();
    } catch {
      // The port is being let go of either way.
    }
    this.initialised = false;
  }
}
