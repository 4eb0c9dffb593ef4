// Small products for the sales screen's tests.
import type { BranchStock, PosProduct } from './types';

let nextId = 1000;

/** A unit product with stock in branch 1 unless told otherwise. */
export function product(fields: Partial<PosProduct> = {}): PosProduct {
  nextId += 1;
  return {
    id: nextId,
    name: `Producto ${nextId}`,
    sku: `SKU${nextId}`,
    barcode: null,
    brand: null,
    category: null,
    price: 1000,
    is_active: true,
    tracks_stock: true,
    sale_mode: 'unit',
    sale_unit: null,
    stocks: [{ branch_id: 1, quantity: 5, reserved_quantity: 0 }],
    image_url: null,
    variant_group_id: null,
    ...fields,
  };
}

export function stock(branchId: number, quantity: number, reserved = 0): BranchStock {
  return { branch_id: branchId, quantity, reserved_quantity: reserved };
}
