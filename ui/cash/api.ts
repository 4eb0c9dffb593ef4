// The service operations of the cash drawer: its sessions, movements, the close and its checks.
import { api, buildQuery, pathSegment } from '../core/api';

type Id = number | string;

/** The open session as the current-session call answers it; the counter only needs its id. */
export interface CashSessionHeader {
  id: number;
  [field: string]: unknown;
}

export interface CashStats {
  expected_amount: number;
  cash_sales_total: number;
  cash_sales_count: number;
  card_sales_total: number;
  card_sales_count: number;
  transfer_sales_total: number;
  transfer_sales_count: number;
  deposits_total: number;
  withdrawals_total: number;
  pos_charged_total: number;
  pos_unmatched_total: number;
}

export interface CashMovement {
  id: number;
  kind: 'deposit' | 'withdrawal';
  amount: number;
  reason: string | null;
  destination: string | null;
  from_location: string | null;
  handed_to: string | null;
  recorded_by_name: string | null;
  created_by_name: string | null;
  created_at: string;
  folio: string | number | null;
  custody_status: string | null;
}

export interface CashSession {
  id: number;
  branch_id: number;
  status: 'open' | 'closed' | (string & {});
  opened_at: string;
  opened_by_name: string | null;
  closed_at: string | null;
  closed_by_name: string | null;
  opening_amount: number;
  opening_expected: number | null;
  opening_variance: number | null;
  opening_confirmed: boolean | null;
  closing_expected: number | null;
  closing_declared: number | null;
  closing_difference: number | null;
  closing_notes: string | null;
  tolerance_amount: number | null;
  blind_close: boolean | null;
  stats: Partial<CashStats> | null;
  movements: CashMovement[] | null;
  [field: string]: unknown;
}

export interface OpeningSuggestion {
  expected_amount: number | null;
  previous_is_stale: boolean | null;
  previous_closed_at: string | null;
  previous_closed_by_name: string | null;
}

export interface OpenCashSessionBody {
  branch_id: number;
  opening_amount: number;
  notes: string | null;
  /** The proposed amount was accepted as it was; the counter's own opening leaves it out. */
  confirmed?: boolean;
  idempotency_key?: string;
}

export interface CashMovementBody {
  kind: 'deposit' | 'withdrawal';
  amount: number;
  reason: string | null;
  destination: string | null;
  handed_to: string | null;
  handed_to_user_id: number | null;
  recorded_by_person: string | null;
  recorded_by_person_id: number | null;
  idempotency_key: string;
}

export type PosCheck = 'ok' | 'diff' | 'manual' | 'unverified';

export interface CloseCashSessionBody {
  closing_declared: number;
  notes: string | null;
  closed_by_person: string | null;
  closed_by_person_id: number | null;
  pos_terminal_total: number | null;
  pos_terminal_declared_by_person: number | null;
  pos_check: PosCheck | null;
  review_flag: boolean;
  denominations: Record<string, number> | null;
  idempotency_key: string;
}

export interface PendingSale {
  id: number;
  sale_number: number;
  total: number;
  payment_method: 'cash' | 'card' | 'transfer' | 'mixed' | (string & {});
  created_at: string;
}

export interface TerminalCharge {
  amount: number;
  at: string;
  sequence_number: string | number | null;
}

export type TerminalReport =
  | { available: false; reason_code: string | null }
  | {
      available: true;
      total: number;
      count: number;
      pending_card_total: number;
      pending_card_count: number;
      matchable: unknown[];
      covering: unknown[];
      ambiguous: unknown[];
      orphans: TerminalCharge[];
      sales_without_charge: unknown[];
    };

export interface ClosingToReview {
  session_id: number;
  branch_name: string | null;
  closed_at: string | null;
  notes: string | null;
  difference: number | null;
  pos_check: string | null;
  pos_terminal_total: number | null;
  card_sales: number | null;
  review_source: string | null;
}

const list = <T>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);

/** The open cash session of a branch, or null when its drawer is closed. */
export async function getCurrentCashSession(branchId: number): Promise<CashSessionHeader | null> {
  const answer = await api.get<CashSessionHeader | null>(`/cash/current${buildQuery({ branch_id: branchId })}`);
  return answer && typeof answer === 'object' && answer.id !== undefined && answer.id !== null ? answer : null;
}

export function getCashSessionDetail(sessionId: Id): Promise<CashSession> {
  return api.get<CashSession>(`/cash/sessions/${pathSegment(sessionId)}`);
}

export async function listCashSessions(branchId: number, limit: number, onlyClosed = false): Promise<CashSession[]> {
  const query = buildQuery({ branch_id: branchId, only_closed: onlyClosed ? 'true' : undefined, limit });
  return list<CashSession>(await api.get(`/cash/sessions${query}`));
}

export function getCashOpeningSuggestion(branchId: number): Promise<OpeningSuggestion> {
  return api.get<OpeningSuggestion>(`/cash/opening-suggestion${buildQuery({ branch_id: branchId })}`);
}

export function openCashSession(body: OpenCashSessionBody): Promise<unknown> {
  return api.post('/cash/sessions', body);
}

export function addCashMovement(sessionId: Id, body: CashMovementBody): Promise<{ id: number }> {
  return api.post<{ id: number }>(`/cash/sessions/${pathSegment(sessionId)}/movement`, body);
}

export async function listCashPendingSales(sessionId: Id): Promise<PendingSale[]> {
  return list<PendingSale>(await api.get(`/cash/sessions/${pathSegment(sessionId)}/pending-sales`));
}

export function getCashTerminalReport(sessionId: Id): Promise<TerminalReport> {
  return api.get<TerminalReport>(`/cash/sessions/${pathSegment(sessionId)}/terminal-report`);
}

export function closeCashSession(sessionId: Id, body: CloseCashSessionBody): Promise<unknown> {
  return api.post(`/cash/sessions/${pathSegment(sessionId)}/close`, body);
}

export function linkCashTerminalCharges(sessionId: Id): Promise<{ linked: number }> {
  return api.post<{ linked: number }>(`/cash/sessions/${pathSegment(sessionId)}/link-terminal-charges`, {});
}

export async function listClosingsToReview(days: number): Promise<ClosingToReview[]> {
  return list<ClosingToReview>(await api.get(`/cash/reviews${buildQuery({ days })}`));
}

export function ackClosingReview(sessionId: Id, note: string | null): Promise<unknown> {
  return api.post(`/cash/sessions/${pathSegment(sessionId)}/review-ack`, { note });
}
