// The card-terminal provider: one interface in front of the simulator, the USB terminal and the
// cloud terminals, so a charging screen drives any of them the same way.

export type ProviderId = 'mock' | 'transbank' | 'transbank_c2c' | 'mercado_pago_point' | 'tuu' | 'getnet';

export const PROVIDER_IDS: readonly ProviderId[] = [
  'mock',
  'transbank',
  'transbank_c2c',
  'mercado_pago_point',
  'tuu',
  'getnet',
];

export function isProviderId(value: unknown): value is ProviderId {
  return typeof value === 'string' && (PROVIDER_IDS as readonly string[]).includes(value);
}

export interface ProviderInfo {
  id: ProviderId;
  displayName: string;
  version: string;
  ready: boolean;
  notReadyReason?: string;
}

export interface ChargeRequest {
  amountClp: number;
  /** Shown on the terminal: the sale number, "C-…", "T-…", "R-…" or "TEST-…". */
  ticketNumber: string;
  branchId: number | null;
  attemptKey: string | null;
  installments?: number;
  /** Stops a cloud charge's polling when the screen that started it goes away. */
  signal?: AbortSignal;
}

export type PaymentStatus = 'pending' | 'in_progress' | 'approved' | 'rejected' | 'cancelled' | 'error';

export const FINAL_STATUSES: readonly PaymentStatus[] = ['approved', 'rejected', 'cancelled', 'error'];

export function isFinal(status: PaymentStatus): boolean {
  return FINAL_STATUSES.includes(status);
}

export interface PaymentResult {
  sessionId: string;
  status: PaymentStatus;
  amountClp: number;
  authorizationCode?: string | null;
  operationNumber?: string | null;
  cardType?: 'credit' | 'debit' | 'unknown';
  cardBrand?: string | null;
  cardLast4?: string | null;
  installments?: number | null;
  approvedAt?: string | null;
  errorMessage?: string | null;
  rawResponse?: unknown;
  /** Pending or running for 150 s or more. */
  slow?: boolean;
  /** Still "pending" after 90 s: the terminal has not picked the charge up. */
  stuckPending?: boolean;
  /** At least one status query answered. */
  probed?: boolean;
}

export type ProgressCallback = (result: PaymentResult) => void;

export interface CardTerminalProvider {
  readonly id: ProviderId;
  getInfo(): Promise<ProviderInfo>;
  initialize(): Promise<void>;
  startSale(request: ChargeRequest, onProgress: ProgressCallback): Promise<PaymentResult>;
  cancelSale(sessionId: string): Promise<void>;
  shutdown(): Promise<void>;
  /** Cloud providers only: the branches with an assigned terminal. */
  assignedBranchIds?(): Promise<number[]>;
}

/** The approval as the sale's confirmation sends it (`pos_voucher`). */
export interface TerminalVoucher {
  provider: 'transbank' | 'transbank_c2c' | 'mercado_pago_point' | 'tuu';
  amount: number;
  status: 'approved';
  auth_code: string | null;
  operation_number: string | null;
  card_last4: string | null;
  card_type: 'credit' | 'debit' | null;
  card_brand: string | null;
  response_message: null;
  terminal_timestamp: string | null;
  voucher_raw: Record<string, unknown> | null;
}

/** How a failed or abandoned charge ended, as far as anyone can tell. */
export type ChargeEnding = 'declared' | 'unknown';
