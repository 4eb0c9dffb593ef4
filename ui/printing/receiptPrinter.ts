// Which printer is this computer's receipt printer: the selected branch's own printer wins, else the
// one chosen on this device, else none. The session keeps the branch printer current.
import { trimmedOrNull } from '../core/text';

export const TICKET_PRINTER_STORAGE_KEY = 'quelmora.thermal.printer';

let branchPrinter: string | null = null;

/** Called by the session whenever the branches or the selected branch change. */
export function setBranchTicketPrinter(name: string | null | undefined): void {
  branchPrinter = trimmedOrNull(name);
}

export function getBranchTicketPrinter(): string | null {
  return branchPrinter;
}

function storedTicketPrinter(): string | null {
  try {
    return trimmedOrNull(localStorage.getItem(TICKET_PRINTER_STORAGE_KEY));
  } catch {
    return null;
  }
}

/** The printer a receipt goes to now, or null when none is set. */
export function currentTicketPrinter(): string | null {
  return branchPrinter ?? storedTicketPrinter();
}

/** Remembers the printer picked in the chooser on this device; only the chooser writes it. */
export function saveTicketPrinter(name: string): void {
  try {
    localStorage.setItem(TICKET_PRINTER_STORAGE_KEY, name);
  } catch (error) {
    console.warn('No se pudo guardar la impresora elegida en este equipo:', error);
  }
}
