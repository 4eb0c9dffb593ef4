// The payment-waiting panel's reading of a sale: what is charged where, and what the panel says.
import { formatMoney } from '../../core/money';
import { coverageForBranch } from '../terminals/coverage';
import { currentProvider } from '../terminals/registry';
import type { CardTerminalProvider, ProviderId } from '../terminals/types';
import { METHOD_LABELS, type PaymentMethod, type Sale, type SalePayment } from './types';

export type PaymentMode = { mode: 'manual' } | { mode: 'automatic'; provider: CardTerminalProvider };

/**
 * Whether the active card-terminal provider charges this sale: only a sale with a card part, and only
 * where the provider covers the sale's branch. Anything unclear falls back to the seller's own
 * confirmation.
 */
export async function paymentMode(sale: Sale): Promise<PaymentMode> {
  if (!currentProvider()) return { mode: 'manual' };
  if (!(saleCharge(sale).cardPart > 0 || sale.payment_method === 'card')) return { mode: 'manual' };
  try {
    const coverage = await coverageForBranch(sale.branch_id ?? null);
    return coverage.mode === 'provider' ? { mode: 'automatic', provider: coverage.provider } : { mode: 'manual' };
  } catch {
    return { mode: 'manual' };
  }
}

/** The scope of a sale's terminal attempt key. */
export function attemptScope(sale: Sale): string {
  return `pos:${sale.branch_id ?? 0}`;
}

const AUTOMATIC_NAMES: Record<string, string> = {
  transbank: 'Transbank',
  transbank_c2c: 'Transbank Cloud',
  mercado_pago_point: 'Mercado Pago',
  tuu: 'TUU',
  mock: 'de prueba',
};

export function automaticSubtitle(providerId: ProviderId): string {
  return `Quelmora está cobrando automáticamente en la maquinita ${AUTOMATIC_NAMES[providerId] ?? providerId}.`;
}

export function leftPendingMessage(sale: Sale): string {
  return `La venta #${sale.sale_number} quedó en revisión. NO la cobres de nuevo hasta saber qué pasó con la maquinita: revisa el voucher y resuélvela en Ventas (confirmar el pago o rechazarlo).`;
}

function payments(sale: Sale): SalePayment[] {
  return Array.isArray(sale.payments) ? sale.payments : [];
}

export interface SaleCharge {
  /** The sum of the card payments, rounded. */
  cardPart: number;
  /** The card part, or the total when there is none. */
  amountToCharge: number;
  /** The card part differs from the total. */
  split: boolean;
  /** More than one distinct method. */
  splitPayment: boolean;
  /** The only method, when there is one. */
  method: PaymentMethod | null;
}

export function saleCharge(sale: Sale): SaleCharge {
  const list = payments(sale);
  const cardPart = Math.round(
    list
      .filter((payment) => payment.method === 'card')
      .reduce((total, payment) => total + Number(payment.amount || 0), 0),
  );
  const methods = [...new Set(list.map((payment) => payment.method))];
  const only = methods.length === 1 ? methods[0] : (sale.payment_method ?? null);
  const method = only === 'cash' || only === 'card' || only === 'transfer' ? only : null;
  return {
    cardPart,
    amountToCharge: cardPart > 0 ? cardPart : sale.total,
    split: cardPart > 0 && cardPart !== sale.total,
    splitPayment: methods.length > 1,
    method,
  };
}

const PART_WORDS: Record<string, string> = {
  cash: 'en efectivo',
  card: 'con tarjeta en la maquinita',
  transfer: 'por transferencia',
};

export function manualTitle(charge: SaleCharge): string {
  return !charge.splitPayment && charge.method === 'cash'
    ? 'Confirmando pago en efectivo'
    : 'Esperando confirmación del pago';
}

export function manualSubtitle(sale: Sale, charge: SaleCharge): string {
  if (charge.splitPayment) {
    const parts = payments(sale).map(
      (payment) => `${formatMoney(Number(payment.amount || 0))} ${PART_WORDS[payment.method] ?? payment.method}`,
    );
    return `Cobra cada parte con su medio: ${parts.join(' y ')}. Vuelve aquí cuando tengas todo.`;
  }
  switch (charge.method) {
    case 'transfer':
      return 'Confirma con el cliente que envió la transferencia y vuelve aquí cuando esté lista.';
    case 'cash':
      return 'Recibe el efectivo (y entrega el cambio si corresponde) y vuelve aquí para confirmar.';
    default:
      return 'Ingresa el monto en la maquinita, pasa la tarjeta y vuelve aquí cuando tengas el resultado.';
  }
}

export function itemCountText(sale: Sale): string {
  const count = Array.isArray(sale.items) ? sale.items.length : 0;
  return `${count} producto${count === 1 ? '' : 's'}`;
}

export function methodSummary(charge: SaleCharge): string {
  if (charge.splitPayment) return 'Pago dividido';
  return METHOD_LABELS[charge.method ?? 'card'];
}

export function rejectLabel(charge: SaleCharge): string {
  return !charge.splitPayment && charge.method === 'cash' ? 'Cancelar venta' : 'Pago rechazado';
}

export function confirmLabel(charge: SaleCharge): string {
  if (charge.splitPayment) return 'Pago recibido';
  if (charge.method === 'transfer') return 'Transferencia recibida';
  if (charge.method === 'cash') return 'Efectivo recibido';
  return 'Cobro aprobado';
}

export const CHECKING_TERMINAL = 'Verificando la maquinita de esta sucursal…';
export const RETRY_APPROVED = 'Reintentar registro del pago aprobado';

export const CONFIRM_FAILED = 'No se pudo confirmar el pago. Intenta de nuevo.';
export const REJECT_FAILED = 'No se pudo registrar el rechazo del pago.';
