// The customer book as the counter uses it: finding a customer and registering a new one.
import { buildQuery } from './query';
import { api } from './request';

/** A customer as the service answers it; only the fields the screens read are named. */
export interface CustomerRecord {
  id: number;
  rut?: string | null;
  full_name: string;
  email?: string | null;
  phone?: string | null;
  birthday?: string | null;
  giro?: string | null;
  address?: string | null;
  comuna?: string | null;
  notes?: string | null;
  purchase_count?: number | null;
  last_purchase_at?: string | null;
  points_balance?: number | null;
  [field: string]: unknown;
}

export async function searchCustomers(q: string, limit = 8): Promise<CustomerRecord[]> {
  const answer = await api.get<CustomerRecord[] | null>(`/customers/search${buildQuery({ q, limit })}`);
  return Array.isArray(answer) ? answer : [];
}

export interface NewCustomerBody {
  full_name: string;
  rut: string | null;
  phone: string | null;
  email: string | null;
  birthday?: string | null;
  custom_fields?: Record<string, string>;
  opt_in_marketing?: boolean;
  consent_source: string;
  attended_by_user_id?: number | null;
}

export function createCustomer(body: NewCustomerBody): Promise<CustomerRecord> {
  return api.post<CustomerRecord>('/customers', body);
}
