// The body of a new sale, built field by field from the cart and what checkout gathered, and the
// idempotency key that makes a retried creation safe.

import { IdempotencyKeeper } from '../../core/idempotency';
import { trimmedOrNull } from '../../core/text';
import type { CheckoutHandoff } from '../cart/handoff';
import { unitPrice } from '../cart/totals';
import type { CartLine } from '../types';
import type { DeliveryData, DocumentData, PaymentLine, ReceiptChoice } from './types';

export interface OpenItemBody {
  item_type: 'open';
  description: string;
  amount: number;
}

export interface CatalogItemBody {
  item_type: 'catalog';
  product_id: number;
  quantity: number;
  /** The price the cart charged per unit; the service refuses the sale when its own price differs. */
  unit_price: number;
  stock_branch_id: number | null;
  delivery_status: 'pending' | 'delivered';
  delivery_notes: string | null;
  discount_value: number;
  discount_type: 'amount' | 'percent';
  sell_without_stock: boolean;
}

export interface PaymentBody {
  method: string;
  amount: number;
  note: null;
}

export interface SaleBody {
  items: Array<OpenItemBody | CatalogItemBody>;
  payments: PaymentBody[];
  payment_method: string;
  discount_value: number;
  discount_type: 'amount' | 'percent';
  points_redeem: number;
  skip_dte: boolean;
  skip_dte_reason: string | null;
  branch_id: number | null;
  seller_id: number | null;
  document_type: 'boleta' | 'factura';
  customer_rut: string | null;
  customer_name: string | null;
  customer_giro: string | null;
  customer_address: string | null;
  customer_comuna: string | null;
  customer_id: number | null;
  delivery_method: 'pickup' | 'shipping' | null;
  pickup_branch_id: number | null;
  shipping_address: string | null;
  shipping_cost: number | null;
  awaiting_payment: true;
  idempotency_key: string;
}

export interface SaleDraft {
  handoff: CheckoutHandoff;
  /** The payment lines after normalisation. */
  payments: readonly PaymentLine[];
  document: DocumentData;
  /** Whether the company issues invoices (DTE and `factura_enabled`). */
  invoicesEnabled: boolean;
  customerId: number | null;
  delivery: DeliveryData;
  receipt: ReceiptChoice;
}

function positiveOrZero(value: number): number {
  return Math.max(0, value);
}

/** An amount discount is whole pesos, as the cart computed it; a percentage keeps its decimals. */
function discountValue(value: number, type: 'amount' | 'percent'): number {
  return positiveOrZero(type === 'amount' ? Math.round(value) : value);
}

function itemBody(line: CartLine): OpenItemBody | CatalogItemBody {
  if (line.kind === 'open') return { item_type: 'open', description: line.description, amount: line.amount };
  const pending = line.pendingDelivery;
  return {
    item_type: 'catalog',
    product_id: line.product.id,
    quantity: line.qty,
    unit_price: unitPrice(line),
    stock_branch_id: line.stockBranchId,
    delivery_status: pending ? 'pending' : 'delivered',
    delivery_notes: pending ? trimmedOrNull(line.deliveryNotes) : null,
    discount_value: discountValue(line.discountValue, line.discountType),
    discount_type: line.discountType,
    sell_without_stock: line.sellWithoutStock === true,
  };
}

export function hasPendingDelivery(lines: readonly CartLine[]): boolean {
  return lines.some((line) => line.kind === 'catalog' && line.pendingDelivery);
}

/** The body without its key: two drafts that give the same one are the same sale. */
export function saleBodyWithoutKey(draft: SaleDraft): Omit<SaleBody, 'idempotency_key'> {
  const { handoff, document, delivery, receipt } = draft;
  const pending = hasPendingDelivery(handoff.lines);
  const pickup = pending && delivery.method === 'pickup';
  const shipping = pending && delivery.method === 'shipping';
  return {
    items: handoff.lines.map(itemBody),
    payments: draft.payments.map((line) => ({ method: line.method, amount: line.amount, note: null })),
    payment_method: draft.payments[0]?.method ?? 'card',
    discount_value: discountValue(handoff.globalDiscount.value, handoff.globalDiscount.type),
    discount_type: handoff.globalDiscount.type,
    points_redeem: positiveOrZero(handoff.pointsToRedeem),
    skip_dte: receipt.skip,
    skip_dte_reason: receipt.skip ? trimmedOrNull(receipt.reason) : null,
    branch_id: handoff.branchId,
    seller_id: handoff.sellerId,
    document_type: draft.invoicesEnabled ? document.type : 'boleta',
    customer_rut: trimmedOrNull(document.rut),
    customer_name: trimmedOrNull(document.name),
    customer_giro: trimmedOrNull(document.giro),
    customer_address: trimmedOrNull(document.address),
    customer_comuna: trimmedOrNull(document.comuna),
    customer_id: draft.customerId,
    delivery_method: pending ? delivery.method : null,
    pickup_branch_id: pickup ? delivery.pickupBranchId : null,
    shipping_address: shipping ? trimmedOrNull(delivery.address) : null,
    shipping_cost: shipping ? delivery.cost : null,
    awaiting_payment: true,
  };
}

/**
 * The key of each creation attempt: the same while the same sale is sent again, a new one as soon
 * as anything in the body changed, and a new one after a sale went through.
 */
export class SaleKeyKeeper {
  private readonly keys: IdempotencyKeeper;

  constructor(makeKey?: () => string) {
    this.keys = new IdempotencyKeeper(makeKey);
  }

  bodyFor(draft: SaleDraft): SaleBody {
    return this.keys.withKey(saleBodyWithoutKey(draft));
  }

  /** The sale was created: the next charge is a new sale. */
  settle(): void {
    this.keys.settle();
  }
}
