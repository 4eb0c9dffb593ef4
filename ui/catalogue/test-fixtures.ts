// Records as the service answers them, for the catalogue's tests.
import type { Product, StockBranch } from './types';

export const CENTRO: StockBranch = { id: 10, name: 'Casa Matriz', sells_at_counter: true, label_printer_name: null };
export const BODEGA: StockBranch = { id: 11, name: 'Bodega', sells_at_counter: false, label_printer_name: null };
export const MALL: StockBranch = { id: 12, name: 'Mall', sells_at_counter: true, label_printer_name: 'ZD220' };
export const BRANCHES = [CENTRO, BODEGA, MALL];

export function product(patch: Partial<Product> = {}): Product {
  return {
    id: 41,
    sku: 'AN-12',
    barcode: '7801234567893',
    name: 'Anillo de plata',
    description: null,
    category: 'Anillos',
    categories: [{ name: 'Anillos', is_primary: true }],
    brand: 'Platería Sur',
    cost: 6000,
    price: 12_990,
    image_url: null,
    attributes: null,
    supplier_id: null,
    supplier_name: null,
    measurement_value: null,
    measurement_unit: null,
    size: null,
    is_featured: false,
    sale_mode: 'unit',
    sale_unit: null,
    tracks_stock: true,
    made_to_order: false,
    max_per_order: null,
    is_addon: false,
    storefront_visible: false,
    public_name: null,
    public_description: null,
    public_image_url: null,
    public_show_price: true,
    is_active: true,
    stocks: [
      { branch_id: 10, branch_name: 'Casa Matriz', quantity: 5, reorder_point: 2, reserved_quantity: 0 },
      { branch_id: 12, branch_name: 'Mall', quantity: 1, reorder_point: null, reserved_quantity: 0 },
    ],
    total_stock: 6,
    created_at: '2026-03-01T12:00:00Z',
    ...patch,
  };
}
