// The USB terminal's administrative functions, run from the payment-device page while certifying
// the integration: each one is written to the message log as sent, run, and its answer read back
// into one line ("código {code} · {message}") whatever shape the terminal gave it.
import type { Integrado } from './integrado';
import { logTerminalMessage } from './messageLog';
import { REQUEST } from './protocol';
import { library, libraryErrorText } from './usbProvider';

export type AdminFunctionId =
  'loadKeys' | 'poll' | 'lastSale' | 'salesDetail' | 'getTotals' | 'closeDay' | 'setNormalMode' | 'refund';

export interface AdminFunction {
  id: AdminFunctionId;
  label: string;
  /** What the log shows as sent. */
  request: (operationNumber: string) => string;
  run: (link: Integrado, operationNumber: string) => Promise<unknown>;
}

export const ADMIN_FUNCTIONS: readonly AdminFunction[] = [
  { id: 'loadKeys', label: 'Carga de llaves', request: REQUEST.loadKeys, run: (link) => link.loadKeys() },
  { id: 'poll', label: 'Polling', request: REQUEST.poll, run: (link) => link.poll() },
  { id: 'lastSale', label: 'Última venta', request: REQUEST.lastSale, run: (link) => link.lastSale() },
  {
    id: 'salesDetail',
    label: 'Detalle de ventas',
    request: () => REQUEST.salesDetail(true),
    run: (link) => link.salesDetail(true),
  },
  { id: 'getTotals', label: 'Total de ventas', request: REQUEST.getTotals, run: (link) => link.getTotals() },
  { id: 'closeDay', label: 'Cierre', request: REQUEST.closeDay, run: (link) => link.closeDay() },
  { id: 'setNormalMode', label: 'Modo normal', request: REQUEST.setNormalMode, run: (link) => link.setNormalMode() },
  {
    id: 'refund',
    label: 'Anulación',
    request: (operationNumber) => REQUEST.refund(operationNumber),
    run: (link, operationNumber) => link.refund(operationNumber),
  },
];

export function adminFunction(id: AdminFunctionId): AdminFunction {
  return ADMIN_FUNCTIONS.find((fn) => fn.id === id) as AdminFunction;
}

export interface AdminOutcome {
  ok: boolean;
  code: number | null;
  message: string;
}

export function normaliseAnswer(value: unknown): AdminOutcome {
  if (value === true || value === false) {
    return { ok: value, code: value ? 0 : null, message: value ? 'OK' : 'Sin respuesta del terminal' };
  }
  if (Array.isArray(value)) return { ok: true, code: 0, message: `${value.length} venta(s)` };
  if (typeof value === 'object' && value !== null && 'responseCode' in value) {
    const { responseCode, responseMessage } = value as { responseCode: unknown; responseMessage?: unknown };
    const code = Number(responseCode);
    const ok = code === 0;
    const message =
      typeof responseMessage === 'string' && responseMessage ? responseMessage : ok ? 'Aprobado' : 'Sin detalle';
    return { ok, code: Number.isFinite(code) ? code : null, message };
  }
  return { ok: false, code: null, message: 'Respuesta no reconocida' };
}

/** "{label}: código {code or -} · {message}", as the page shows the outcome. */
export function outcomeLine(fn: AdminFunction, outcome: AdminOutcome): string {
  return `${fn.label}: código ${outcome.code ?? '-'} · ${outcome.message}`;
}

export async function runAdminFunction(fn: AdminFunction, operationNumber = ''): Promise<AdminOutcome> {
  const argument = operationNumber.trim();
  logTerminalMessage('caja→pos', fn.request(argument));
  try {
    const outcome = normaliseAnswer(await fn.run(library(), argument));
    logTerminalMessage('pos→caja', `${fn.label}: ${outcome.code ?? '-'} ${outcome.message}`);
    return outcome;
  } catch (error) {
    const text = libraryErrorText(error);
    logTerminalMessage('pos→caja', `${fn.label}: ERROR ${text}`);
    return { ok: false, code: null, message: text };
  }
}
