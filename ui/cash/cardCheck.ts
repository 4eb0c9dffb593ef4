// Comparing the day's card sales with the card terminal's own totals at the close. Sales whose card
// payment still awaits confirmation may explain a terminal that charged more than the sales.
import { formatMoney } from '../core/money';
import type { PosCheck, TerminalReport } from './api';

export interface CardCheckResult {
  check: PosCheck;
  /** terminal total − card sales, when the terminal answered */
  gap: number | null;
  /** The gap is covered by card sales still awaiting confirmation. */
  explainedByPending: boolean;
}

export function cardCheck(
  cardSales: number,
  report: TerminalReport | null,
  paperTotal: number | null,
): CardCheckResult {
  if (report?.available) {
    const gap = report.total - cardSales;
    if (Math.abs(gap) < 1) return { check: 'ok', gap, explainedByPending: false };
    const pending = report.pending_card_total ?? 0;
    if (gap > 0 && pending > 0 && gap <= pending + 1) return { check: 'ok', gap, explainedByPending: true };
    return { check: 'diff', gap, explainedByPending: false };
  }
  return { check: paperTotal === null ? 'unverified' : 'manual', gap: null, explainedByPending: false };
}

/** What the close says when the terminal's totals are in. */
export function availableCheckTexts(
  result: CardCheckResult,
  report: Extract<TerminalReport, { available: true }>,
): string[] {
  if (result.check === 'ok') {
    const unidentified =
      (report.orphans?.length ?? 0) > 0 || (report.sales_without_charge?.length ?? 0) > 0
        ? ' · sin identificar uno a uno'
        : '';
    const texts = [`Tarjeta: los totales calzan · ${report.count} cobros${unidentified}`];
    if (result.explainedByPending) {
      const n = report.pending_card_count ?? 0;
      const sales = n === 1 ? '1 venta que sigue' : `${n} ventas que siguen`;
      texts.push(`La diferencia es de ${sales} esperando confirmación de pago.`);
    }
    return texts;
  }
  const gap = result.gap ?? 0;
  return [
    gap > 0
      ? `La máquina de tarjetas cobró ${formatMoney(gap)} más que las ventas de hoy.`
      : `Hay ${formatMoney(Math.abs(gap))} en ventas con tarjeta que la máquina no cobró.`,
    'Puedes cerrar igual: queda anotado y se revisa mañana.',
  ];
}

/** Why the terminal could not be asked, and what to do instead. */
export function unavailableCheckText(reasonCode: string | null | undefined): string {
  if (reasonCode === 'no_integration') {
    return 'Escribe el total del papel del cierre de la máquina para comprobar la tarjeta de hoy.';
  }
  if (reasonCode === 'foreign_report') {
    return 'No pude comprobar la tarjeta: la máquina devolvió un reporte que no es de este comercio. Escribe el total del papel del cierre.';
  }
  return 'No pude comprobar la tarjeta: la máquina no contestó. Escribe el total del papel del cierre, si lo tienes a mano.';
}

export function paperTotalText(paperTotal: number, cardSales: number): string {
  if (Math.abs(paperTotal - cardSales) <= 1) return ' Coincide con las ventas con tarjeta.';
  return `No coincide: el papel dice ${formatMoney(paperTotal)} y en Quelmora hay ${formatMoney(cardSales)}. Puedes cerrar igual: queda anotado.`;
}

export const CARD_CHECK_POSTPONED =
  'Queda pendiente comprobar la tarjeta de hoy. Lo vuelvo a revisar mañana y te aviso.';
