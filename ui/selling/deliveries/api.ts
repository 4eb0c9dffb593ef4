// The service operations of the pending deliveries: the lines still to reach the customer and
// each step recorded on one of them.
import { api, buildQuery, pathSegment } from '../../core/api';

export { openDtePdf } from '../../core/api';

type Id = number | string;

export type FulfillmentStep = 'to_transfer' | 'in_transit' | 'to_prepare' | 'packed' | 'ready' | 'shipped';

export interface PendingLine {
  item_id: number;
  sale_id: number;
  sale_number: number;
  sale_created_at: string;
  product_name: string;
  product_sku?: string | null;
  quantity: number;
  line_total: number;
  delivery_method?: 'pickup' | 'shipping' | null;
  pickup_branch_id?: number | null;
  pickup_branch_name?: string | null;
  shipping_address?: string | null;
  shipping_cost?: number | null;
  stock_branch_id?: number | null;
  stock_branch_name?: string | null;
  sale_branch_id?: number | null;
  sale_branch_name?: string | null;
  fulfillment_step?: FulfillmentStep | (string & {}) | null;
  delivery_notes?: string | null;
  channel?: 'pos' | 'online' | null;
  external_order_number?: string | null;
  customer_name?: string | null;
  customer_phone?: string | null;
  customer_email?: string | null;
  customer_rut?: string | null;
  dte_type?: number | null;
  dte_folio?: number | string | null;
  tracking_code?: string | null;
  shipping_carrier?: string | null;
  personalization_info?: Record<string, string> | null;
  personalization_work?: Record<string, string> | null;
  made_to_order?: boolean | null;
}

export interface PendingFilters {
  delivery_method?: 'pickup' | 'shipping' | null;
  pickup_branch_id?: number | null;
  channel?: 'pos' | 'online' | null;
  search?: string | null;
}

export async function listPendingDeliveries(filters: PendingFilters): Promise<PendingLine[]> {
  const answer = await api.get<PendingLine[] | null>(`/sales/pending-deliveries${buildQuery({ ...filters })}`);
  return Array.isArray(answer) ? answer : [];
}

function itemPath(saleId: Id, itemId: Id): string {
  return `/sales/${pathSegment(saleId)}/items/${pathSegment(itemId)}`;
}

export interface ShipmentData {
  shipping_carrier: string | null;
  tracking_code: string | null;
}

export function advanceFulfillment(saleId: Id, itemId: Id, step: string, shipment?: ShipmentData): Promise<unknown> {
  const body =
    step === 'shipped' ? { step, ...(shipment ?? { shipping_carrier: null, tracking_code: null }) } : { step };
  return api.post(`${itemPath(saleId, itemId)}/fulfillment`, body);
}

export function deliverSaleItem(saleId: Id, itemId: Id): Promise<unknown> {
  return api.post(`${itemPath(saleId, itemId)}/deliver`, {});
}

export function revertFulfillment(saleId: Id, itemId: Id): Promise<unknown> {
  return api.post(`${itemPath(saleId, itemId)}/fulfillment/revert`, {});
}

export function notifyPickupReady(saleId: Id, itemId: Id): Promise<{ sent_to: string }> {
  return api.post<{ sent_to: string }>(`${itemPath(saleId, itemId)}/notify-pickup-ready`, {});
}
