// The company record and its branches as the settings screens change them.
import type { Branch, Company } from './auth';
import { buildQuery, pathSegment } from './query';
import { api } from './request';

type Id = number | string;

/** GET "/companies/me": the signed-in user's company. */
export function getMyCompany(): Promise<Company> {
  return api.get<Company>('/companies/me');
}

/** PATCH "/companies/me": only the fields given are changed; answers the company. */
export function updateMyCompany(changes: Record<string, unknown>): Promise<Company> {
  return api.patch<Company>('/companies/me', changes);
}

/**
 * GET "/branches": the company's branches; `purpose` "pos" keeps those that sell at the counter,
 * "stock" those that hold stock (warehouses included).
 */
export function listBranches(options: { purpose?: 'pos' | 'stock' } = {}): Promise<Branch[]> {
  return api.get<Branch[]>(`/branches${buildQuery({ purpose: options.purpose })}`);
}

/** PATCH "/branches/{id}": only the fields given are changed; answers the branch. */
export function updateBranch(branchId: Id, changes: Record<string, unknown>): Promise<Branch> {
  return api.patch<Branch>(`/branches/${pathSegment(branchId)}`, changes);
}

/** GET "/products/categories": the names of the company's product categories. */
export function listCategories(): Promise<string[]> {
  return api.get<string[]>('/products/categories');
}
