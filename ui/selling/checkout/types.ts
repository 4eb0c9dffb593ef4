// What checkout reads from the service and what it keeps while a sale is charged.
import type { CustomerRecord } from '../../core/api';

export type PaymentMethod = 'cash' | 'card' | 'transfer';

/** A line of the charge dialog; `id` is its creation time in milliseconds. */
export interface PaymentLine {
  id: number;
  method: PaymentMethod;
  amount: number;
}

export type SaleStatus = 'pending_payment' | 'paid' | 'cancelled' | 'payment_rejected';

export interface SalePayment {
  method: string;
  amount: number;
  card_type?: string | null;
  [field: string]: unknown;
}

export interface SaleItem {
  id: number;
  quantity: number;
  product_name: string;
  line_total: number;
  [field: string]: unknown;
}

export interface DteEmision {
  status: string;
  folio?: number | string | null;
  environment?: string | null;
  error_message?: string | null;
  [field: string]: unknown;
}

export interface Achievement {
  key: string;
  title: string;
  points: number;
}

/** A sale as the service answers it; only the fields checkout reads are named. */
export interface Sale {
  id: number;
  sale_number: number;
  status: SaleStatus | (string & {});
  branch_id?: number | null;
  total: number;
  payment_method?: string | null;
  payments?: SalePayment[] | null;
  items?: SaleItem[] | null;
  subtotal_net?: number | null;
  tax_amount?: number | null;
  points_discount?: number | null;
  customer_name?: string | null;
  customer_rut?: string | null;
  seller_name?: string | null;
  seller_message?: string | null;
  unlocked_achievements?: Achievement[] | null;
  dte_emision?: DteEmision | null;
  [field: string]: unknown;
}

/** A customer as the picker finds it and the sale links it. */
export type Customer = CustomerRecord;

export type DocumentType = 'boleta' | 'factura';

/** Who the tax document is for, as typed or copied from the linked customer. */
export interface DocumentData {
  type: DocumentType;
  rut: string;
  name: string;
  giro: string;
  address: string;
  comuna: string;
}

export const EMPTY_DOCUMENT: DocumentData = { type: 'boleta', rut: '', name: '', giro: '', address: '', comuna: '' };

export type DeliveryMethod = 'pickup' | 'shipping';

export interface DeliveryData {
  method: DeliveryMethod;
  pickupBranchId: number | null;
  address: string;
  /** Whole pesos; the company's default shipping cost. */
  cost: number;
}

export const DEFAULT_SHIPPING_COST = 4990;

/** Whether the receipt is issued; skipping it is the owner's call. */
export interface ReceiptChoice {
  skip: boolean;
  reason: string;
}

export const ISSUE_RECEIPT: ReceiptChoice = { skip: false, reason: '' };

export const STATUS_LABELS: Record<SaleStatus, string> = {
  pending_payment: 'Esperando pago',
  paid: 'Pagada',
  cancelled: 'Cancelada',
  payment_rejected: 'Pago rechazado',
};

export function saleStatusLabel(status: string): string {
  return (STATUS_LABELS as Record<string, string>)[status] ?? status;
}

export const METHOD_LABELS: Record<PaymentMethod, string> = {
  cash: 'Efectivo',
  card: 'Tarjeta',
  transfer: 'Transferencia',
};
