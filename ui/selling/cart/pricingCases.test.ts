// The carts of the shared pricing table, totalled by the screen's own code: the service prices the
// same table, so the two agree to the peso.
import { describe, expect, it } from 'vitest';
import fixture from '../../../fixtures/sale_pricing_cases.json';
import { product } from '../test-fixtures';
import type { CartLine, DiscountType } from '../types';
import { newCatalogLine } from './lines';
import { cartTotals } from './totals';

interface FixtureLine {
  kind: string;
  price?: number;
  sale_mode?: string;
  qty?: number;
  discount_value?: number;
  discount_type?: string;
  description?: string;
  amount?: number;
}

function cartLine(line: FixtureLine, index: number): CartLine {
  if (line.kind === 'open') {
    return { kind: 'open', id: `open-${index}`, description: line.description ?? 'Venta', amount: line.amount ?? 0 };
  }
  const bulk = line.sale_mode === 'bulk';
  return {
    ...newCatalogLine(
      product({ price: line.price ?? 0, sale_mode: bulk ? 'bulk' : 'unit', sale_unit: bulk ? 'kg' : null }),
      line.qty ?? 0,
      null,
    ),
    discountValue: line.discount_value ?? 0,
    discountType: (line.discount_type ?? 'amount') as DiscountType,
  };
}

describe('the shared pricing table', () => {
  it.each(fixture.cases)('$name', (c) => {
    const points = c.points as { threshold: number; reward_value: number; balance: number } | null;
    const reward = points
      ? { threshold: points.threshold, rewardValue: points.reward_value, balance: points.balance }
      : null;
    const totals = cartTotals(
      (c.lines as FixtureLine[]).map(cartLine),
      { value: c.discount.value, type: c.discount.type as DiscountType },
      reward,
      true,
    );
    expect({
      subtotal: totals.subtotal,
      global_discount: totals.globalDiscount,
      points_redeem: totals.pointsToRedeem,
      points_discount: totals.pointsDiscount,
      total: totals.total,
      net: totals.net,
      iva: totals.iva,
    }).toEqual(c.expected);
  });
});
