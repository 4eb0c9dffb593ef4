// The service operations of the sales screen.
import { api, buildQuery, pathSegment } from '../core/api';
import type { SaleBody } from './checkout/saleBody';
import type { Sale } from './checkout/types';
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

export interface Seller {
  id: number;
  full_name: string | null;
  role: string;
}

export async function listSellersForBranch(branchId: number): Promise<Seller[]> {
  const answer = await api.get<Seller[] | null>(`/users/sellers${buildQuery({ branch_id: branchId })}`);
  return Array.isArray(answer) ? answer : [];
}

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
export function confirmSalePayment(saleId: number, posVoucher?: Record<string, unknown> | null): Promise<Sale> {
  return api.post<Sale>(`/sales/${pathSegment(saleId)}/confirm-payment`, posVoucher ? { pos_voucher: posVoucher } : {});
}

export function rejectSalePayment(saleId: number): Promise<unknown> {
  return api.post(`/sales/${pathSegment(saleId)}/reject-payment`, {});
}

export interface CashSession {
  id: number;
  [field: string]: unknown;
}

/** The open cash session of a branch, or null when its register is closed. */
export async function getCurrentCashSession(branchId: number): Promise<CashSession | null> {
  const answer = await api.get<CashSession | null>(`/cash/current${buildQuery({ branch_id: branchId })}`);
  return answer && typeof answer === 'object' && answer.id !== undefined && answer.id !== null ? answer : null;
}

export interface OpenCashSessionBody {
  branch_id: number;
  opening_amount: number;
  notes: string | null;
}

export function openCashSession(body: OpenCashSessionBody): Promise<unknown> {
  return api.post('/cash/sessions', body);
}
