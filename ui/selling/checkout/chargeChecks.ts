// What pressing the charge button does, checked in a fixed order so the seller always hears about
// the first thing in the way.
import { ApiError } from '../../core/api';
import { SELLER_REQUIRED_MESSAGE, type SellerSelectionMode } from '../cart/sellers';
import type { CartLine } from '../types';
import { hasPendingDelivery } from './saleBody';
import type { DeliveryData } from './types';

export const PICKUP_BRANCH_MISSING = 'Elige la sucursal donde el cliente va a retirar.';
export const SHIPPING_ADDRESS_MISSING = 'Falta la dirección de envío.';

export type CashRegisterState =
  | { kind: 'loading' }
  | { kind: 'open'; sessionId: number }
  | { kind: 'closed' }
  | {
      kind: 'unknown';
    };

/** A closed register blocks the charge when the company asks for an open one (the default). */
export function registerBlocksCharge(state: CashRegisterState, requireOpenCashSession: unknown): boolean {
  return requireOpenCashSession !== false && state.kind === 'closed';
}

export interface ChargeCheckInput {
  lines: readonly CartLine[];
  registerBlocks: boolean;
  sellerMode: SellerSelectionMode;
  /** The sellers of the branch, or null while they load. */
  sellersCount: number | null;
  sellerId: number | null;
  delivery: DeliveryData;
}

export type ChargeDecision =
  | { kind: 'nothing' }
  | { kind: 'open-register' }
  | { kind: 'error'; message: string; flagSeller?: boolean }
  | { kind: 'charge' };

export function chargeDecision(input: ChargeCheckInput): ChargeDecision {
  if (input.lines.length === 0) return { kind: 'nothing' };
  if (input.registerBlocks) return { kind: 'open-register' };
  if (input.sellerMode === 'required' && (input.sellersCount ?? 0) > 0 && input.sellerId === null) {
    return { kind: 'error', message: SELLER_REQUIRED_MESSAGE, flagSeller: true };
  }
  if (hasPendingDelivery(input.lines)) {
    if (input.delivery.method === 'pickup' && input.delivery.pickupBranchId === null) {
      return { kind: 'error', message: PICKUP_BRANCH_MISSING };
    }
    if (input.delivery.method === 'shipping' && input.delivery.address.trim() === '') {
      return { kind: 'error', message: SHIPPING_ADDRESS_MISSING };
    }
  }
  return { kind: 'charge' };
}

/** The service's answer for a branch without an open register, in its current and older words. */
export function isRegisterClosedError(error: unknown): boolean {
  if (!(error instanceof ApiError)) return false;
  return (error.status === 409 && error.code === 'cash_session_closed') || /caja cerrada/i.test(error.message);
}
