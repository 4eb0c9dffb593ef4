// The shop's people as the screens that name someone need them.
import { buildQuery } from './query';
import { api } from './request';

export interface Seller {
  id: number;
  full_name: string | null;
  role: string;
}

/** GET "/users/sellers": the people who work in a branch. */
export async function listSellersForBranch(branchId: number): Promise<Seller[]> {
  const answer = await api.get<Seller[] | null>(`/users/sellers${buildQuery({ branch_id: branchId })}`);
  return Array.isArray(answer) ? answer : [];
}
