// What the authorization dialog says for each kind of restricted action.
import type { AuthorizationActionType } from '../api/authorizations';
import { formatMoney } from '../money';

export interface AuthorizationTexts {
  title: string;
  text: string;
}

export const DEFAULT_AUTHORIZATION_TEXTS: AuthorizationTexts = {
  title: 'Autorización del dueño',
  text: 'Esta acción requiere la autorización del dueño.',
};

export function authorizationTexts(kind: AuthorizationActionType | string, amount?: number | null): AuthorizationTexts {
  switch (kind) {
    case 'cancel_sale':
      return {
        title: 'Autorización para cancelar',
        text: 'Cancelar una venta requiere la autorización del dueño.',
      };
    case 'exchange_refund':
      return {
        title: 'Autorización para devolver efectivo',
        text: `El cambio devuelve ${formatMoney(amount ?? 0)} en efectivo — requiere la autorización del dueño.`,
      };
    case 'cancel_work_order':
      return {
        title: 'Autorización para cancelar',
        text: 'Cancelar un trabajo de taller requiere la autorización del dueño.',
      };
    case 'override_work_order_price':
      return {
        title: 'Autorización para entregar sin cobro',
        text: 'Entregar un trabajo con precio $0 requiere la autorización del dueño.',
      };
    case 'cancel_reservation':
      return {
        title: 'Autorización para cancelar',
        text: 'Cancelar una reserva requiere la autorización del dueño.',
      };
    default:
      return DEFAULT_AUTHORIZATION_TEXTS;
  }
}

/** "123456" is dictated as "123 456". */
export function formatShortCode(code: string): string {
  return /^\d{6}$/.test(code) ? `${code.slice(0, 3)} ${code.slice(3)}` : code;
}
