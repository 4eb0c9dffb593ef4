// What the counter hands to checkout when the seller presses the charge button.
import type { CartLine, Discount } from '../types';

export interface CheckoutHandoff {
  lines: CartLine[];
  globalDiscount: Discount;
  pointsToRedeem: number;
  total: number;
  sellerId: number | null;
  branchId: number | null;
}
