// The charge dialog's arithmetic: payment lines, what is still missing, the change, and the lines
// actually recorded. Card and transfer are charged exactly; change only ever comes out of cash.
import type { PaymentLine, PaymentMethod } from './types';

function whole(amount: number): number {
  return Number.isFinite(amount) ? Math.max(0, Math.round(amount)) : 0;
}

function sum(lines: readonly PaymentLine[]): number {
  let total = 0;
  for (const line of lines) total += whole(line.amount);
  return total;
}

function otherLinesSum(lines: readonly PaymentLine[], id: number): number {
  return sum(lines.filter((line) => line.id !== id));
}

/** The dialog opens with one card line for the whole total. */
export function initialPaymentLines(total: number, now: number = Date.now()): PaymentLine[] {
  return [{ id: now, method: 'card', amount: whole(total) }];
}

/**
 * A line switched to cash starts at 0 (the cash handed over is typed); a line switched to card or
 * transfer takes what the other lines leave.
 */
export function changeLineMethod(
  lines: readonly PaymentLine[],
  id: number,
  method: PaymentMethod,
  total: number,
): PaymentLine[] {
  return lines.map((line) => {
    if (line.id !== id) return line;
    const amount = method === 'cash' ? 0 : Math.max(0, total - otherLinesSum(lines, id));
    return { ...line, method, amount };
  });
}

export function setLineAmount(lines: readonly PaymentLine[], id: number, amount: number | null): PaymentLine[] {
  return lines.map((line) => (line.id === id ? { ...line, amount: whole(amount ?? 0) } : line));
}

/** A new line of 0: cash while something is still missing, else card. */
export function addPaymentLine(lines: readonly PaymentLine[], total: number, now: number = Date.now()): PaymentLine[] {
  const id = lines.some((line) => line.id === now) ? Math.max(...lines.map((line) => line.id)) + 1 : now;
  const method: PaymentMethod = sum(lines) < total ? 'cash' : 'card';
  return [...lines, { id, method, amount: 0 }];
}

export function removePaymentLine(lines: readonly PaymentLine[], id: number): PaymentLine[] {
  if (lines.length <= 1) return [...lines];
  return lines.filter((line) => line.id !== id);
}

/** "Cuadrar última línea con el resto". */
export function squareLastLine(lines: readonly PaymentLine[], total: number): PaymentLine[] {
  if (lines.length < 2) return [...lines];
  const last = lines[lines.length - 1];
  return lines.map((line) =>
    line === last ? { ...line, amount: Math.max(0, total - otherLinesSum(lines, last.id)) } : line,
  );
}

export type PaymentState =
  | { kind: 'change'; amount: number }
  | { kind: 'over'; amount: number }
  | { kind: 'exact' }
  | { kind: 'missing'; amount: number };

export interface PaymentSummary {
  /** "Acumulado". */
  collected: number;
  nonCash: number;
  state: PaymentState;
  canConfirm: boolean;
}

export function paymentSummary(lines: readonly PaymentLine[], total: number): PaymentSummary {
  const collected = sum(lines);
  const nonCash = sum(lines.filter((line) => line.method !== 'cash'));
  let state: PaymentState;
  if (nonCash > total) state = { kind: 'over', amount: nonCash - total };
  else if (collected > total) state = { kind: 'change', amount: collected - total };
  else if (collected === total) state = { kind: 'exact' };
  else state = { kind: 'missing', amount: total - collected };
  const canConfirm = lines.length > 0 && nonCash <= total && collected >= total;
  return { collected, nonCash, state, canConfirm };
}

/**
 * The lines recorded with the sale: card and transfer as entered, and all the cash as one line of
 * what the sale still needs, never the amount handed over (the change goes back to the customer).
 */
export function normalisePayments(lines: readonly PaymentLine[], total: number): PaymentLine[] {
  const nonCash = lines
    .filter((line) => line.method !== 'cash')
    .map((line) => ({ ...line, amount: whole(line.amount) }));
  const firstCash = lines.find((line) => line.method === 'cash');
  if (!firstCash) return nonCash;
  const cash = total - sum(nonCash);
  if (cash <= 0) return nonCash;
  const result: PaymentLine[] = [];
  let placed = false;
  for (const line of lines) {
    if (line.method !== 'cash') result.push({ ...line, amount: whole(line.amount) });
    else if (!placed) {
      result.push({ id: firstCash.id, method: 'cash', amount: cash });
      placed = true;
    }
  }
  return result;
}
