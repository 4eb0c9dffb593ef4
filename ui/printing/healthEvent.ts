// The in-page event that makes the printer status indicator look again, sent a little after each
// job the spooler accepted.

export const PRINTER_HEALTH_EVENT = 'quelmora:printer-health-check';
export const HEALTH_CHECK_DELAY_MS = 1500;

export function scheduleHealthCheck(delayMs: number = HEALTH_CHECK_DELAY_MS): void {
  setTimeout(() => window.dispatchEvent(new Event(PRINTER_HEALTH_EVENT)), delayMs);
}
