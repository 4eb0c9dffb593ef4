// The host's printer commands as the screens call them. In a browser each fails at once with the
// desktop-only text, so screens check `isDesktopApp` and take their browser path instead.
import { invokeNative, isMissingCommandError } from '../host/native';
import { scheduleHealthCheck } from './healthEvent';

/** What the host knows about a printer and its queue. */
export interface PrinterHealth {
  ok: boolean;
  problem: string | null;
  found: boolean;
  effective_name: string | null;
  work_offline: boolean;
  status_labels: string[];
  jobs_count: number;
  oldest_job_age_secs: number | null;
  installed: string[];
}

export const REPAIR_NEEDS_NEWER_HOST =
  'La reparación avanzada necesita una versión más nueva de Quelmora. Cierra y vuelve a abrir la app para actualizar, o reinicia el computador.';

export async function listPrinters(): Promise<string[]> {
  const answer = await invokeNative<unknown>('list_printers');
  return Array.isArray(answer) ? answer.filter((name): name is string => typeof name === 'string') : [];
}

/**
 * Sends printer-ready bytes unchanged. A job the spooler took may still not come out on paper, so a
 * successful send asks the status indicator to look again shortly after.
 */
export async function printRawBytes(printerName: string, bytes: Uint8Array): Promise<string> {
  const answer = await invokeNative<string>('print_raw_bytes', { printerName, bytes: Array.from(bytes) });
  scheduleHealthCheck();
  return answer;
}

export function testPrint(printerName: string): Promise<string> {
  return invokeNative<string>('test_print', { printerName });
}

/** The printer's health report, or null when the host is too old to have the command. */
export async function getPrinterHealth(printerName: string): Promise<PrinterHealth | null> {
  try {
    return await invokeNative<PrinterHealth>('printer_health', { printerName });
  } catch (error) {
    if (isMissingCommandError(error)) return null;
    throw error;
  }
}

export function clearPrintQueue(printerName: string): Promise<string> {
  return invokeNative<string>('clear_print_queue', { printerName });
}

export async function repairPrinterElevated(printerName: string): Promise<string> {
  try {
    return await invokeNative<string>('repair_printer_elevated', { printerName });
  } catch (error) {
    if (isMissingCommandError(error)) throw new Error(REPAIR_NEEDS_NEWER_HOST);
    throw error;
  }
}

export function testLabelPrint(printerName: string): Promise<string> {
  return invokeNative<string>('test_label_print', { printerName });
}

export function normalizePrinterZpl(printerName: string): Promise<string> {
  return invokeNative<string>('normalize_printer_zpl', { printerName });
}

/** The text of any failure, as the host or the service wrote it. */
export function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}
