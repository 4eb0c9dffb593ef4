// The payment-waiting panel's reading of a sale: what is charged where, and what the panel says.
import { formatMoney } from '../../core/money';
import { METHOD_LABELS, type PaymentMethod, type Sale, type SalePayment } from './types';

export type PaymentMode = 'manual' | 'automatic';

/**
 * Whether a card-terminal provider charges this sale. No provider is wired into checkout yet, so
 * every sale is confirmed by hand; the providers answer here once they exist.
 */
export function paymentMode(_sale: Sale): PaymentMode {
  return 'manual';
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

export const CONFIRM_FAILED = 'No se pudo confirmar el pago. Intenta de nuevo.';
export const REJECT_FAILED = 'No se pudo registrar el rechazo del pago.';
