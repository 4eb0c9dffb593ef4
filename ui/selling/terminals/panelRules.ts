// What the terminal charge panel says and offers at each moment of a charge.
import type { PaymentResult, PaymentStatus, ProviderId } from './types';

export const CLOUD_PROVIDER_IDS: readonly ProviderId[] = ['mercado_pago_point', 'transbank_c2c', 'tuu'];

export function isCloud(id: ProviderId): boolean {
  return CLOUD_PROVIDER_IDS.includes(id);
}

export function statusText(status: PaymentStatus, providerId: ProviderId): string {
  switch (status) {
    case 'pending':
      return isCloud(providerId) ? 'Enviando el cobro a la maquinita...' : 'Esperando tarjeta del cliente...';
    case 'in_progress':
      return 'Esperando al cliente en la maquinita...';
    case 'approved':
      return 'Aprobado';
    case 'rejected':
      return 'Rechazado';
    case 'cancelled':
      return 'Cobro cancelado';
    case 'error':
      return 'Error de comunicacion';
  }
}

/** Brand, " •••• {last4}" and " · auth {code}", each when known. */
export function cardLine(result: PaymentResult | null): string {
  if (!result) return '';
  let line = result.cardBrand ?? '';
  if (result.cardLast4) line += ` •••• ${result.cardLast4}`;
  if (result.authorizationCode) line += ` · auth ${result.authorizationCode}`;
  return line.trim();
}

export function failureLine(result: PaymentResult): string | null {
  if (result.status === 'rejected' || result.status === 'cancelled') {
    return result.errorMessage || 'El cobro no se completo.';
  }
  if (result.status === 'error') return result.errorMessage || 'No se pudo completar el cobro.';
  return null;
}

/** How a cloud charge that ended in error is explained to the seller. */
export type ErrorClass = 'never_reached' | 'not_responding' | 'lost_communication';

export function errorClass(tookCharge: boolean, probed: boolean, canLeavePending: boolean): ErrorClass {
  if (!tookCharge && probed) return 'never_reached';
  if (!probed && canLeavePending) return 'not_responding';
  return 'lost_communication';
}

export function providerName(id: ProviderId): string {
  switch (id) {
    case 'mercado_pago_point':
      return 'Mercado Pago';
    case 'tuu':
      return 'TUU';
    case 'transbank_c2c':
      return 'Transbank';
    default:
      return 'la maquinita';
  }
}

/** The help under a running charge, with or without the cancel help. */
export function runningHelp(id: ProviderId, cancelHelp: boolean): string {
  if (cancelHelp) {
    switch (id) {
      case 'tuu':
        return 'Cancela el cobro en la pantalla de la maquinita TUU y luego elige abajo qué pasó.';
      case 'mercado_pago_point':
        return 'Cancela en la Point con la flecha ← arriba a la izquierda y luego elige abajo qué pasó.';
      case 'transbank_c2c':
        return 'El terminal ya tomó el cobro: cancélalo en la pantalla del equipo y luego elige abajo qué pasó.';
      default:
        return 'Presiona la tecla roja ✕ en la maquinita para cancelar y luego elige abajo qué pasó.';
    }
  }
  switch (id) {
    case 'mercado_pago_point':
      return 'Completa el pago en la maquinita Mercado Pago.';
    case 'tuu':
      return 'Completa el pago en la maquinita TUU.';
    case 'transbank_c2c':
      return 'Completa el pago en el terminal Transbank. Puedes cancelar desde aquí mientras el terminal no tome el cobro; si ya lo tomó, cancela en la pantalla del equipo y Quelmora lo detecta sola.';
    default:
      return 'Para cancelar, presiona la tecla roja ✕ en la maquinita. Quelmora detecta la cancelación sola — el cobro no se puede cancelar desde aquí.';
  }
}

/** How the seller's closing of a failed charge is reported: the terminal's own word, or nobody knows. */
export function endingOf(status: PaymentStatus): 'declared' | 'unknown' {
  return status === 'rejected' || status === 'cancelled' ? 'declared' : 'unknown';
}
