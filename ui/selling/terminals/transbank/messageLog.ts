// The USB terminal's message log: what the register asked and what came back, the last 500
// messages, kept in memory for as long as the page runs. Certification with the terminal maker is
// done by reading it, so it is shown, copied and cleared on the payment-device page.

export type Direction = 'caja→pos' | 'pos→caja';

export interface LogEntry {
  /** UTC, "YYYY-MM-DD HH:MM:SS.mmm"; empty when the clock could not be read. */
  ts: string;
  dir: Direction;
  message: string;
}

export const LOG_LIMIT = 500;

let entries: readonly LogEntry[] = [];
const listeners = new Set<() => void>();

function timestamp(): string {
  try {
    return new Date().toISOString().replace('T', ' ').slice(0, 23);
  } catch {
    return '';
  }
}

export function logTerminalMessage(dir: Direction, message: string): void {
  const next = [...entries, { ts: timestamp(), dir, message }];
  entries = next.length > LOG_LIMIT ? next.slice(next.length - LOG_LIMIT) : next;
  for (const listener of listeners) listener();
}

/** The entries, oldest first. The list is replaced, never changed, so it can be compared by identity. */
export function terminalLog(): readonly LogEntry[] {
  return entries;
}

export function clearTerminalLog(): void {
  entries = [];
  for (const listener of listeners) listener();
}

/** One line per entry: time, tab, direction, tab, message. */
export function exportTerminalLog(): string {
  return entries.map((entry) => `${entry.ts}\t${entry.dir}\t${entry.message}`).join('\n');
}

export function subscribeToTerminalLog(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
