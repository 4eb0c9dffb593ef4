// The service operations of the sales screen.
import { api, buildQuery } from '../core/api';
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
