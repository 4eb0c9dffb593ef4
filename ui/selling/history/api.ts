// The service operations of the sales history: finding sales, their detail, and every change made
// from it (voids, pending payments, credit notes, documents). Voids carry their own key so that a
// retried void is recognised by the service and never refunds twice.
import { api, buildQuery, pathSegment } from '../../core/api';
import type { Sale, SalePayment, SaleStatus } from '../checkout/types';

export { getCurrentCashSession } from '../../cash/api';
export {
  createCreditNoteShareLink,
  createDteShareLink,
  fetchCashMovementVoucherBytes,
  fetchExchangeTicketBytes,
  fetchTicketBytes,
  openCreditNotePdf,
  openDtePdf,
} from '../../core/api';
export { confirmSalePayment, rejectSalePayment } from '../api';

type Id = number | string;

export type DteStatus = 'emitted' | 'failed' | 'pending';

export interface SaleExchangeSummary {
  difference: number;
  returned_total: number;
  dte_scheme?: string | null;
}

/** One row of the history. */
export interface SaleSummary {
  id: number;
  sale_number: number;
  created_at: string;
  customer_name?: string | null;
  customer_rut?: string | null;
  seller_name?: string | null;
  branch_id?: number | null;
  branch_name?: string | null;
  items_count?: number | null;
  payment_method?: string | null;
  payments?: SalePayment[] | null;
  card_type?: string | null;
  status: SaleStatus | (string & {});
  channel?: 'pos' | 'online' | (string & {}) | null;
  has_open_items?: boolean | null;
  pending_items_count?: number | null;
  dte_status?: DteStatus | (string & {}) | null;
  dte_folio?: number | string | null;
  dte_type?: number | null;
  credit_note_folio?: number | string | null;
  total: number;
  sales_total?: number | null;
  dte_total?: number | null;
  exchange?: SaleExchangeSummary | null;
}

export interface SaleDetailItem {
  id: number;
  item_type?: string | null;
  product_name: string;
  product_sku?: string | null;
  quantity: number;
  unit_price: number;
  line_total: number;
  effective_line_total?: number | null;
  stock_branch_name?: string | null;
  delivery_status?: string | null;
  fulfillment_step?: string | null;
  delivery_notes?: string | null;
  delivered_at?: string | null;
}

export interface PosTransaction {
  id: number;
  provider: string;
  card_type?: string | null;
  operation_number?: string | null;
  card_brand?: string | null;
  card_last4?: string | null;
  amount: number;
}

export interface DteEmisionDetail {
  status: string;
  tipo_dte?: number | null;
  folio?: number | string | null;
  environment?: string | null;
  error_message?: string | null;
  total?: number | null;
  neto?: number | null;
  iva?: number | null;
}

export interface CreditNoteState {
  status: string;
  folio?: number | string | null;
  environment?: string | null;
  error_message?: string | null;
}

export interface SaleDetail extends SaleSummary {
  seller_id?: number | null;
  created_by_user_name?: string | null;
  customer_giro?: string | null;
  customer_address?: string | null;
  customer_comuna?: string | null;
  customer_email?: string | null;
  customer_phone?: string | null;
  delivery_method?: string | null;
  pickup_branch_name?: string | null;
  shipping_address?: string | null;
  shipping_cost?: number | null;
  skip_dte?: boolean | null;
  subtotal_net?: number | null;
  tax_amount?: number | null;
  items: SaleDetailItem[];
  pos_transactions?: PosTransaction[] | null;
  dte_emision?: DteEmisionDetail | null;
  dte_nota_credito?: CreditNoteState | null;
  cancelled_at?: string | null;
  cancelled_by?: string | null;
  refund_amount?: number | null;
  refund_movement_id?: number | null;
  refund_session_id?: number | null;
}

export interface SalesQuery {
  from?: string | null;
  to?: string | null;
  branchId?: number | null;
}

export async function listSales(query: SalesQuery): Promise<SaleSummary[]> {
  const answer = await api.get<SaleSummary[] | null>(
    `/sales${buildQuery({ branch_id: query.branchId, from: query.from, to: query.to })}`,
  );
  return Array.isArray(answer) ? answer : [];
}

export function getSale(saleId: Id): Promise<SaleDetail> {
  return api.get<SaleDetail>(`/sales/${pathSegment(saleId)}`);
}

export interface ExchangeInfo {
  exchanged_to?: { sale_id: number; sale_number: number; returned_total: number; difference: number } | null;
  exchanged_from?: { sale_id: number; sale_number: number } | null;
}

export function getSaleExchangeInfo(saleId: Id): Promise<ExchangeInfo> {
  return api.get<ExchangeInfo>(`/sales/${pathSegment(saleId)}/exchange-info`);
}

/** What the void sends: the refund choice, its key and, for a cashier, the owner's authorisation. */
export interface CancelSaleBody {
  refund: boolean;
  idempotency_key: string;
  authorization_pin?: string;
  authorization_token?: string;
}

export interface CancelSaleAnswer {
  sale: SaleDetail;
  refund_movement_id: number | null;
  refund_session_id: number | null;
  refund_amount: number | null;
}

/** The authorisation travels in the body, never in the address, where it would be logged. */
export function cancelSale(saleId: Id, body: CancelSaleBody): Promise<CancelSaleAnswer> {
  return api.post<CancelSaleAnswer>(`/sales/${pathSegment(saleId)}/cancel`, body);
}

export function reopenSalePayment(saleId: Id): Promise<Sale> {
  return api.post<Sale>(`/sales/${pathSegment(saleId)}/reopen-payment`, {});
}

export interface ReassignableSeller {
  id: number;
  full_name?: string | null;
}

export async function listReassignableSellers(): Promise<ReassignableSeller[]> {
  const answer = await api.get<ReassignableSeller[] | { users?: ReassignableSeller[] } | null>(
    '/sales/reassignable-sellers',
  );
  if (Array.isArray(answer)) return answer;
  return Array.isArray(answer?.users) ? answer.users : [];
}

export function reassignSaleSeller(saleId: Id, sellerId: number, reason: string | null): Promise<Sale> {
  return api.post<Sale>(`/sales/${pathSegment(saleId)}/reassign-seller`, { seller_id: sellerId, reason });
}

export type CreditNoteBody =
  | { kind: 'partial_return'; reason: string; items: Array<{ sale_item_id: number; return_quantity: number }> }
  | { kind: 'amount_correction'; reason: string; corrected_total: number };

export function emitCreditNote(saleId: Id, body: CreditNoteBody): Promise<{ folio: number | string }> {
  return api.post<{ folio: number | string }>(`/sales/${pathSegment(saleId)}/credit-note`, body);
}

export function retryCancelledSaleCreditNote(saleId: Id): Promise<{ folio: number | string }> {
  return api.post<{ folio: number | string }>(`/sales/${pathSegment(saleId)}/credit-note/retry-cancellation`, {});
}

export function retrySaleDte(saleId: Id): Promise<SaleDetail> {
  return api.post<SaleDetail>(`/sales/${pathSegment(saleId)}/dte/retry`, {});
}

export function emailSaleDte(saleId: Id, to: string): Promise<{ ok: boolean; error?: string | null }> {
  return api.post<{ ok: boolean; error?: string | null }>(`/sales/${pathSegment(saleId)}/dte/email`, { to });
}

export interface ManualNcRow {
  kind: 'exchange' | 'cancellation';
  exchange_id?: number | null;
  sale_id?: number | null;
  reason: string;
  original_sale_number: number;
  original_dte_type?: number | null;
  original_dte_folio?: number | string | null;
  original_dte_date?: string | null;
  branch_id?: number | null;
  branch_name?: string | null;
  items: Array<{ quantity: number; product_name: string }>;
  nc_amount: number;
}

export function manualNcKey(row: ManualNcRow): string {
  return row.kind === 'exchange' ? `e${row.exchange_id}` : `c${row.sale_id}`;
}

export async function getManualNcPending(): Promise<ManualNcRow[]> {
  const answer = await api.get<ManualNcRow[] | null>('/sales/nc-pendientes');
  return Array.isArray(answer) ? answer : [];
}

export interface ResolveManualNcBody {
  exchange_id: number | null;
  sale_id: number | null;
  folio: number;
  emitted_date: string;
  note: string | null;
}

export function resolveManualNc(body: ResolveManualNcBody): Promise<unknown> {
  return api.post('/sales/nc-pendientes/resolver', body);
}
