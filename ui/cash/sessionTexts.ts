// The words the drawer's panels are made of, computed from the session as the service answered it.
import { formatMoney } from '../core/money';
import type { CashMovement, ClosingToReview } from './api';
import { locationLabels } from './locations';

/** "sin cobros", "1 cobro", "3 cobros". */
export function chargeCount(count: number): string {
  if (count <= 0) return 'sin cobros';
  return count === 1 ? '1 cobro' : `${count} cobros`;
}

/** "+$5.000" / "−$5.000" / "$0", with the minus sign of the screen's texts. */
export function signedMoney(amount: number): string {
  if (amount === 0) return formatMoney(0);
  return `${amount > 0 ? '+' : '−'}${formatMoney(Math.abs(amount))}`;
}

const KEPT_ENVELOPE = new Set(['stored', 'pending_storage', 'in_transit']);

export interface MovementRow {
  verb: 'Entró' | 'Salió';
  amount: string;
  /** Where it came from or went; null when nothing is said. */
  place: string | null;
  /** The reason, after "· " when a place is shown. */
  reason: string | null;
  detail: string;
}

export function movementRow(movement: CashMovement): MovementRow {
  const deposit = movement.kind === 'deposit';
  let place: string | null = null;
  if (deposit && movement.from_location === 'safe') place = 'desde la caja fuerte';
  if (!deposit) place = locationLabels(movement.destination).to;
  const reason = movement.reason?.trim() ? movement.reason.trim() : null;
  const details: string[] = [];
  if (!deposit && movement.folio !== null && movement.folio !== undefined && movement.folio !== '') {
    if (KEPT_ENVELOPE.has(movement.custody_status ?? '')) details.push(`Sobre N°${movement.folio}`);
  }
  const handedTo = movement.handed_to?.trim() || null;
  if (handedTo) {
    const role = locationLabels(deposit ? 'other' : movement.destination).personRole;
    details.push(`${role} ${handedTo}`);
  }
  const recorder = movement.recorded_by_name?.trim() || movement.created_by_name?.trim() || null;
  if (recorder && recorder !== handedTo) details.push(`registró ${recorder}`);
  return {
    verb: deposit ? 'Entró' : 'Salió',
    amount: signedMoney(deposit ? movement.amount : -movement.amount),
    place,
    reason: reason === null ? null : place ? `· ${reason}` : reason,
    detail: details.join(' · '),
  };
}

/** The net of the session's movements: "el cajón quedó igual", or "+$5.000 en el cajón". */
export function movementsNet(deposits: number, withdrawals: number): string {
  const net = deposits - withdrawals;
  return net === 0 ? 'el cajón quedó igual' : `${signedMoney(net)} en el cajón`;
}

/** Why a closing is in the review list, the first reason that applies. */
export function reviewReason(item: ClosingToReview): string {
  if (item.pos_check === 'unverified') return 'No se pudo comprobar la tarjeta con la máquina.';
  if (item.pos_check === 'diff' && typeof item.pos_terminal_total === 'number' && typeof item.card_sales === 'number') {
    const gap = item.pos_terminal_total - item.card_sales;
    if (gap > 0) return `La máquina de tarjetas cobró ${formatMoney(gap)} más que las ventas.`;
    if (gap < 0) return `Hay ${formatMoney(-gap)} en ventas con tarjeta que la máquina no cobró.`;
    return 'Durante el día no calzó el cuadre de tarjeta; al cerrar ya calzaba. Mira la nota.';
  }
  const difference = item.difference ?? 0;
  if (difference > 0) return `Sobraron ${formatMoney(difference)} en el cajón.`;
  if (difference < 0) return `Faltaron ${formatMoney(-difference)} en el cajón.`;
  if (item.review_source === 'sweep') return 'Lo encontró la revisión automática.';
  if (item.review_source === 'manual') return 'Lo marcó quien cerró la caja, para mirarlo con calma.';
  return 'Se marcó al cerrar para revisarlo con calma.';
}

export function reviewTitle(items: readonly ClosingToReview[]): string {
  if (items.length === 1) {
    return items[0].closed_at ? 'Hay un cierre de caja para revisar' : 'Hay un turno de caja para revisar';
  }
  return `Hay ${items.length} turnos de caja para revisar`;
}
