// Which question a whole-sale void asks, and what the shop is told once it went through. Cash
// taken in an earlier drawer shift may already have left the drawer, so the cashier is asked
// whether it was handed back; cash of the current shift is refunded from today's drawer.
import { formatMoney } from '../../core/money';
import { roundHalfAway } from '../../core/rounding';
import type { CancelSaleAnswer, SaleDetail } from './api';

export function cashPaid(sale: Pick<SaleDetail, 'payments'>): number {
  return (sale.payments ?? []).filter((p) => p.method === 'cash').reduce((sum, p) => sum + p.amount, 0);
}

/**
 * "ask-refund" when cash was paid and the sale is older than the open drawer's opening (or no
 * drawer is open, or asking failed: null); otherwise the plain confirmation.
 */
export function voidQuestion(
  sale: Pick<SaleDetail, 'payments' | 'created_at'>,
  sessionOpenedAt: string | null,
): 'ask-refund' | 'confirm' {
  if (cashPaid(sale) <= 0) return 'confirm';
  if (sessionOpenedAt === null) return 'ask-refund';
  return Date.parse(sale.created_at) < Date.parse(sessionOpenedAt) ? 'ask-refund' : 'confirm';
}

/** The toast after a void: the refund booked, the stock back, or a credit note still owed. */
export function voidResultText(answer: CancelSaleAnswer, before: Pick<SaleDetail, 'sale_number'>): string {
  const n = answer.sale?.sale_number ?? before.sale_number;
  const sale = answer.sale;
  const documentEmitted = sale?.dte_emision?.status === 'emitted' || sale?.dte_status === 'emitted';
  const creditNote = sale?.dte_nota_credito ?? null;
  if (documentEmitted && !creditNote && !sale?.credit_note_folio) {
    return `Venta #${n} cancelada, pero falta emitir su nota de crédito. Soporte de Quelmora debe completarla.`;
  }
  if (answer.refund_movement_id !== null && answer.refund_movement_id !== undefined) {
    return `Venta #${n} cancelada. Devolución de ${formatMoney(answer.refund_amount ?? 0)} registrada en caja.`;
  }
  return `Venta #${n} cancelada. Stock devuelto.`;
}

export interface CreditLine {
  quantity: number;
  line_total: number;
  effective_line_total?: number | null;
}

/** What the line actually brought in, after the sale's own discounts. */
export function paidForLine(line: CreditLine): number {
  return line.effective_line_total ? line.effective_line_total : line.line_total;
}

/** The credit for returning `units` of a line, in whole pesos, rounded half up once. */
export function lineCredit(line: CreditLine, units: number): number {
  if (units <= 0) return 0;
  const paid = paidForLine(line);
  if (units >= line.quantity) return paid;
  // Bulk quantities are compared in whole thousandths, so 0,5 of 1,5 kg is exact.
  const milli = (value: number) => Math.round(value * 1000);
  return roundHalfAway(paid * milli(units), milli(line.quantity));
}
