// The cart's amounts, all in whole pesos: line amounts, discounts, the points reward and the IVA
// share. Bulk quantities are multiplied in thousandths and rounded once, so 1,005 kg at $1.000 is $1.005.
import { ivaFromTotal, lineAmount, netFromTotal } from '../../core/money';
import { toThousandths } from '../../core/quantity';
import { roundHalfAway } from '../../core/rounding';
import type { CartLine, CatalogLine, Discount, DiscountType } from '../types';

function wholePesos(value: number): number {
  return Number.isFinite(value) ? Math.round(value) : 0;
}

/** The unit price a catalogue line is charged at: the product's price as the cart holds it, before discounts. */
export function unitPrice(line: CatalogLine): number {
  return wholePesos(line.product.price);
}

/** Price times quantity for a catalogue line, the amount for an open line. */
export function lineGross(line: CartLine): number {
  if (line.kind === 'open') return wholePesos(line.amount);
  return lineAmount(unitPrice(line), toThousandths(line.qty));
}

/** A discount on a base: a percentage (capped at 100) rounded to the peso, or an amount capped at the base. */
export function discountAmount(base: number, value: number, type: DiscountType): number {
  if (!(value > 0) || base <= 0) return 0;
  if (type === 'percent') {
    // Hundredths of a percent keep a typed "12,5" exact.
    const hundredths = Math.round(Math.min(value, 100) * 100);
    return roundHalfAway(base * hundredths, 10_000);
  }
  return Math.min(wholePesos(value), base);
}

/** A line after its own discount; open lines are never discounted. */
export function lineTotal(line: CartLine): number {
  const gross = lineGross(line);
  if (line.kind === 'open') return gross;
  return Math.max(0, gross - discountAmount(gross, line.discountValue, line.discountType));
}

/** The company's points reward and the linked customer's balance; null when there is no reward to offer. */
export interface PointsReward {
  threshold: number;
  rewardValue: number;
  balance: number;
}

export interface CartTotals {
  subtotal: number;
  globalDiscount: number;
  afterDiscount: number;
  /** Rewards the customer can use on this sale; the offer shows from one. */
  rewards: number;
  /** What applying the reward redeems and takes off: all the rewards at once, or nothing when not applied. */
  pointsToRedeem: number;
  pointsDiscount: number;
  total: number;
  net: number;
  iva: number;
}

/** How many rewards fit: as many as the balance pays for, leaving at least one peso to pay. */
export function availableRewards(afterDiscount: number, reward: PointsReward | null): number {
  if (!reward || reward.threshold <= 0 || reward.rewardValue <= 0) return 0;
  const earned = Math.floor(Math.max(0, reward.balance) / reward.threshold);
  const fitting = Math.floor((afterDiscount - 1) / reward.rewardValue);
  return Math.max(0, Math.min(earned, fitting));
}

export function cartTotals(
  lines: readonly CartLine[],
  global: Discount,
  reward: PointsReward | null,
  rewardApplied: boolean,
): CartTotals {
  let subtotal = 0;
  for (const line of lines) subtotal += lineTotal(line);
  const globalDiscount = discountAmount(subtotal, global.value, global.type);
  const afterDiscount = Math.max(0, subtotal - globalDiscount);
  const rewards = availableRewards(afterDiscount, reward);
  const applied = rewardApplied && rewards >= 1 && reward !== null;
  const pointsToRedeem = applied ? rewards * reward.threshold : 0;
  const pointsDiscount = applied ? rewards * reward.rewardValue : 0;
  const total = Math.max(0, afterDiscount - pointsDiscount);
  return {
    subtotal,
    globalDiscount,
    afterDiscount,
    rewards,
    pointsToRedeem,
    pointsDiscount,
    total,
    net: netFromTotal(total),
    iva: ivaFromTotal(total),
  };
}

/** A typed discount: a number, with a decimal comma or point; negative or unreadable input is 0. */
export function parseDiscountInput(text: string): number {
  const value = Number(text.trim().replace(',', '.'));
  if (!Number.isFinite(value) || value < 0) return 0;
  return value;
}
