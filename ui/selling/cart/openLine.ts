// "Venta libre": an amount charged for something not in the inventory. It is audited, so who may
// use it and up to how much is the company's decision.
import type { Company, User } from '../../core/api';
import { formatMoney } from '../../core/money';
import type { CartLine, OpenLine } from '../types';

/** The largest open line anyone may charge. */
export const OPEN_LINE_MAX_AMOUNT = 4_000_000;
export const OPEN_LINE_DEFAULT_DESCRIPTION = 'Venta';

function cashierMaximum(company: Company | null): number {
  const value = Number(company?.open_sale_cashier_max_amount ?? 0);
  return Number.isFinite(value) ? value : 0;
}

/** Whether the "Venta libre" button shows for this user. */
export function canUseOpenSale(user: User | null, company: Company | null): boolean {
  const policy = company?.open_sale_policy;
  if (!user || policy === 'disabled') return false;
  if (user.role === 'owner') return true;
  return user.role === 'cashier' && policy === 'cashier' && cashierMaximum(company) > 0;
}

/** The most an open line may be: the absolute cap, and for a cashier what their maximum leaves in this sale. */
export function openLineLimit(
  user: User | null,
  company: Company | null,
  lines: readonly CartLine[],
  editingId: string | null,
): number {
  if (user?.role === 'owner') return OPEN_LINE_MAX_AMOUNT;
  let others = 0;
  for (const line of lines) if (line.kind === 'open' && line.id !== editingId) others += line.amount;
  return Math.min(OPEN_LINE_MAX_AMOUNT, Math.max(0, cashierMaximum(company) - others));
}

/** "IVA incluido. Máximo permitido: $4.000.000" for an owner, "Disponible en esta venta" for a cashier. */
export function openLineLimitText(user: User | null, limit: number): string {
  const label = user?.role === 'owner' ? 'Máximo permitido' : 'Disponible en esta venta';
  return `IVA incluido. ${label}: ${formatMoney(limit)}`;
}

/** Trimmed, with every run of white space made one blank. */
export function cleanDescription(text: string): string {
  return text.trim().replace(/\s+/g, ' ');
}

/** The first problem of an open line, or null when it can be saved. */
export function openLineProblem(description: string, amount: number | null, limit: number): string | null {
  const clean = cleanDescription(description);
  if (clean.length < 3 || clean.length > 80) return 'La descripción debe tener entre 3 y 80 caracteres.';
  if (amount === null || !Number.isSafeInteger(amount) || amount <= 0) return 'Ingresa un monto mayor a $0.';
  if (amount > limit) return `El monto no puede superar ${formatMoney(limit)}.`;
  return null;
}

function randomId(): string {
  const crypto = globalThis.crypto as Crypto | undefined;
  if (typeof crypto?.randomUUID === 'function') return crypto.randomUUID();
  return `open-${Date.now()}-${Math.random()}`;
}

export function newOpenLine(description: string, amount: number): OpenLine {
  return { kind: 'open', id: randomId(), description: cleanDescription(description), amount };
}
