// The service operations of the card terminals: the cloud accounts, their terminals per branch,
// and the charges the service relays to them.
import { api, buildQuery, pathSegment } from '../../core/api';
import { TIMEOUT_MS } from '../../core/api/timeouts';

export type CloudProviderId = 'mercado_pago_point' | 'transbank_c2c' | 'tuu';

export interface BranchTerminal {
  branch_id: number;
  terminal_id: string;
  terminal_label: string | null;
}

export interface BranchDevice {
  branch_id: number;
  device_serial: string;
  device_label: string | null;
}

export interface CloudStatus {
  connected: boolean;
  active: boolean;
  branch_terminals?: BranchTerminal[];
  branch_devices?: BranchDevice[];
  /** Mercado Pago only. */
  oauth_configured?: boolean;
  /** Transbank cloud only. */
  commerce_code?: string | null;
  base_url?: string | null;
}

/** A charge as the service relays it; the id is `order_id` for Mercado Pago, `request_key` otherwise. */
export interface CloudPayment {
  order_id?: string;
  request_key?: string;
  status: string;
  amount_clp?: number | null;
  authorization_code?: string | null;
  operation_number?: string | null;
  card_type?: string | null;
  card_brand?: string | null;
  card_last4?: string | null;
  installments?: number | null;
  approved_at?: string | null;
  message?: string | null;
  raw?: unknown;
}

export interface CloudPaymentStart {
  amount_clp: number;
  ticket_number: string;
  branch_id: number | null;
  client_key: string | null;
}

const statusOptions = { timeoutMs: TIMEOUT_MS.terminalStatus };
const paymentOptions = { timeoutMs: TIMEOUT_MS.terminalPayment };

// Status --------------------------------------------------------------------------------------

export function getMercadoPagoPointStatus(): Promise<CloudStatus> {
  return api.get<CloudStatus>('/mercado-pago-point/status', statusOptions);
}

export function getTransbankC2cStatus(): Promise<CloudStatus> {
  return api.get<CloudStatus>('/transbank-c2c/status', statusOptions);
}

export function getTuuStatus(): Promise<CloudStatus> {
  return api.get<CloudStatus>('/tuu/status', statusOptions);
}

// Charges -------------------------------------------------------------------------------------

export function startMercadoPagoPointPayment(body: CloudPaymentStart): Promise<CloudPayment> {
  return api.post<CloudPayment>('/mercado-pago-point/payments', body, paymentOptions);
}

export function getMercadoPagoPointPayment(orderId: string): Promise<CloudPayment> {
  return api.get<CloudPayment>(`/mercado-pago-point/payments/${pathSegment(orderId)}`, paymentOptions);
}

export function cancelMercadoPagoPointPayment(orderId: string): Promise<CloudPayment> {
  return api.post<CloudPayment>(`/mercado-pago-point/payments/${pathSegment(orderId)}/cancel`, {}, paymentOptions);
}

export function startTransbankC2cPayment(body: CloudPaymentStart): Promise<CloudPayment> {
  return api.post<CloudPayment>('/transbank-c2c/payments', body, paymentOptions);
}

export function getTransbankC2cPayment(requestKey: string, amountClp: number): Promise<CloudPayment> {
  const query = buildQuery({ amount_clp: amountClp > 0 ? amountClp : undefined });
  return api.get<CloudPayment>(`/transbank-c2c/payments/${pathSegment(requestKey)}${query}`, paymentOptions);
}

export function cancelTransbankC2cPayment(requestKey: string): Promise<CloudPayment> {
  return api.post<CloudPayment>(`/transbank-c2c/payments/${pathSegment(requestKey)}/cancel`, {}, paymentOptions);
}

export function startTuuPayment(body: CloudPaymentStart): Promise<CloudPayment> {
  return api.post<CloudPayment>('/tuu/payments', body, paymentOptions);
}

export function getTuuPayment(requestKey: string, amountClp: number, branchId: number | null): Promise<CloudPayment> {
  const query = buildQuery({ amount_clp: amountClp > 0 ? amountClp : undefined, branch_id: branchId ?? undefined });
  return api.get<CloudPayment>(`/tuu/payments/${pathSegment(requestKey)}${query}`, paymentOptions);
}

// Accounts and terminals ----------------------------------------------------------------------

export interface PosMachine {
  branch_id: number;
  branch_name: string;
  provider: string | null;
  provider_label: string | null;
  identifier: string | null;
  can_query: boolean;
}

export async function listPosMachines(): Promise<PosMachine[]> {
  const answer = await api.get<{ branches?: PosMachine[] } | null>('/pos-machines');
  return Array.isArray(answer?.branches) ? answer.branches : [];
}

export function startMercadoPagoOAuth(): Promise<{ authorization_url: string }> {
  return api.post<{ authorization_url: string }>('/mercado-pago-point/oauth/start', {});
}

export function disconnectMercadoPagoPoint(): Promise<CloudStatus> {
  return api.post<CloudStatus>('/mercado-pago-point/disconnect', {});
}

export interface MercadoPagoTerminal {
  id: string;
  label: string | null;
}

export async function listMercadoPagoPointTerminals(): Promise<MercadoPagoTerminal[]> {
  const answer = await api.get<MercadoPagoTerminal[] | { terminals?: MercadoPagoTerminal[] } | null>(
    '/mercado-pago-point/terminals',
  );
  if (Array.isArray(answer)) return answer;
  return Array.isArray(answer?.terminals) ? answer.terminals : [];
}

export function selectMercadoPagoPointTerminal(terminalId: string, branchId: number): Promise<CloudStatus> {
  return api.post<CloudStatus>('/mercado-pago-point/terminals/select', {
    terminal_id: terminalId,
    branch_id: branchId,
  });
}

export function unassignMercadoPagoPointTerminal(branchId: number): Promise<CloudStatus> {
  return api.post<CloudStatus>('/mercado-pago-point/terminals/unassign', { branch_id: branchId });
}

export function connectTuu(apiKey: string): Promise<CloudStatus> {
  return api.post<CloudStatus>('/tuu/connect', { api_key: apiKey });
}

export function disconnectTuu(): Promise<CloudStatus> {
  return api.post<CloudStatus>('/tuu/disconnect', {});
}

export interface TuuDevice {
  serial_number: string;
  label: string | null;
}

export async function listTuuDevices(): Promise<TuuDevice[]> {
  const answer = await api.get<TuuDevice[] | { devices?: TuuDevice[] } | null>('/tuu/devices');
  if (Array.isArray(answer)) return answer;
  return Array.isArray(answer?.devices) ? answer.devices : [];
}

export function selectTuuDevice(serialNumber: string, branchId: number): Promise<CloudStatus> {
  return api.post<CloudStatus>('/tuu/devices/select', { serial_number: serialNumber, branch_id: branchId });
}

export function unassignTuuDevice(branchId: number): Promise<CloudStatus> {
  return api.post<CloudStatus>('/tuu/devices/unassign', { branch_id: branchId });
}

export function connectTransbankC2c(
  apiKey: string,
  commerceCode: string,
  baseUrl: string | null,
): Promise<CloudStatus> {
  return api.post<CloudStatus>('/transbank-c2c/connect', {
    api_key: apiKey,
    commerce_code: commerceCode,
    base_url: baseUrl,
  });
}

export function disconnectTransbankC2c(): Promise<CloudStatus> {
  return api.post<CloudStatus>('/transbank-c2c/disconnect', {});
}

export function assignTransbankC2cTerminal(branchId: number, terminalId: string): Promise<CloudStatus> {
  return api.post<CloudStatus>('/transbank-c2c/terminals/assign', { branch_id: branchId, terminal_id: terminalId });
}

export function unassignTransbankC2cTerminal(branchId: number): Promise<CloudStatus> {
  return api.post<CloudStatus>('/transbank-c2c/terminals/unassign', { branch_id: branchId });
}
