// The post-sale panel's one look at the printer after its ticket: a job the spooler accepted may
// still be stuck in the queue.
import { isDesktopApp } from '../host/bridge';
import { getPrinterHealth } from './hostCommands';

export { HEALTH_CHECK_DELAY_MS, PRINTER_HEALTH_EVENT, scheduleHealthCheck } from './healthEvent';

export const AFTER_PRINT_CHECK_DELAY_MS = 2500;

/**
 * A little after a print, the printer's problem when it has one. Nothing is answered when all is
 * well, when the host cannot tell, or without the host at all.
 */
export async function checkPrinterAfterPrint(printerName: string): Promise<string | null> {
  if (!isDesktopApp) return null;
  await new Promise((resolve) => setTimeout(resolve, AFTER_PRINT_CHECK_DELAY_MS));
  try {
    const report = await getPrinterHealth(printerName);
    if (report && report.ok === false) return report.problem ?? null;
  } catch (error) {
    console.warn('No se pudo revisar la impresora después de imprimir:', error);
  }
  return null;
}
