// How the history names a sale's state, its payment and its document.
import type { SaleSummary } from './api';

const METHOD_LABELS: Record<string, string> = {
  cash: 'Efectivo',
  card: 'Tarjeta',
  transfer: 'Transferencia',
  exchange_credit: 'Crédito por cambio',
};

function methodLabel(method: string, cardType?: string | null): string {
  if (method === 'card' && cardType === 'credit') return 'Crédito';
  if (method === 'card' && cardType === 'debit') return 'Débito';
  return METHOD_LABELS[method] ?? method;
}

export function paymentLabel(sale: Pick<SaleSummary, 'payments' | 'payment_method' | 'card_type'>): string {
  const methods = [...new Set((sale.payments ?? []).map((payment) => payment.method))];
  if (methods.length > 1) return `Mixto: ${methods.map((method) => methodLabel(method)).join(' + ')}`;
  const method = methods[0] ?? sale.payment_method;
  return method ? methodLabel(method, sale.card_type) : '—';
}

export function statusLabel(status: string): string {
  switch (status) {
    case 'paid':
      return 'Pagada';
    case 'cancelled':
      return 'Cancelada';
    case 'pending_payment':
      return 'Esperando pago';
    case 'payment_rejected':
      return 'Pago rechazado';
    default:
      return status;
  }
}

export function documentName(dteType: number | null | undefined): string {
  if (dteType === 33 || dteType === 34) return 'Factura';
  if (dteType === 39 || dteType === 41) return 'Boleta';
  return 'Documento';
}

/** The "Boleta" column of the list. */
export function documentCell(sale: Pick<SaleSummary, 'dte_status' | 'dte_folio'>): string {
  if (sale.dte_status === 'emitted') return `#${sale.dte_folio ?? '—'}`;
  if (sale.dte_status === 'failed') return 'Pendiente';
  if (sale.dte_status === 'pending') return 'Procesando';
  return '—';
}

export const PROVIDER_LABELS: Record<string, string> = {
  transbank: 'Transbank',
  transbank_c2c: 'Transbank Cloud',
  mercado_pago_point: 'Mercado Pago Point',
  tuu: 'TUU',
  manual: 'Registro manual',
};

export const STEP_LABELS: Record<string, string> = {
  to_transfer: 'Por trasladar',
  in_transit: 'En camino a la sucursal de retiro',
  to_prepare: 'Por preparar',
  packed: 'Preparado, esperando al courier',
  ready: 'Listo para retirar',
  shipped: 'Despachado',
};
