// The service operations of the sales screen.
import { api, pathSegment } from '../core/api';
import type { SaleBody } from './checkout/saleBody';
import type { Sale } from './checkout/types';
import type { TerminalVoucher } from './terminals/types';
import type { PosCatalog, PosProduct } from './types';

/** The catalogue the counter sells from, with missing lists read as empty. */
export async function getPosCatalog(): Promise<PosCatalog> {
  const answer = await api.get<Partial<PosCatalog> | null>('/products/pos-catalog');
  return {
    products: Array.isArray(answer?.products) ? answer.products : [],
    archived: Array.isArray(answer?.archived) ? answer.archived : [],
    variant_groups: Array.isArray(answer?.variant_groups) ? answer.variant_groups : [],
  };
}

export interface SuggestionSection {
  key: string;
  label: string;
  products: PosProduct[];
}

export async function getPosSuggestions(productIds: number[], branchId: number | null): Promise<SuggestionSection[]> {
  const answer = await api.post<{ sections?: SuggestionSection[] } | null>('/products/pos-suggestions', {
    product_ids: productIds,
    branch_id: branchId,
  });
  return Array.isArray(answer?.sections) ? answer.sections : [];
}

export { listSellersForBranch, type Seller } from '../core/api/users';

export interface TodaySummary {
  today: { count: number; [field: string]: unknown };
  [field: string]: unknown;
}

export function getTodaySummary(): Promise<TodaySummary> {
  return api.get<TodaySummary>('/today/summary');
}

// Checkout ------------------------------------------------------------------------------------

/** Creates the sale awaiting payment; the body carries its own `idempotency_key`. */
export function createSale(body: SaleBody): Promise<Sale> {
  return api.post<Sale>('/sales', body);
}

/** Marks the sale paid: the service deducts stock, books the cash and issues the document. */
export function confirmSalePayment(saleId: number, posVoucher?: TerminalVoucher | null): Promise<Sale> {
  return api.post<Sale>(`/sales/${pathSegment(saleId)}/confirm-payment`, posVoucher ? { pos_voucher: posVoucher } : {});
}

export function rejectSalePayment(saleId: number): Promise<unknown> {
  return api.post(`/sales/${pathSegment(saleId)}/reject-payment`, {});
}

export { type CashSessionHeader as CashSession, getCurrentCashSession, openCashSession } from '../cash/api';
