// The shapes the sales screen reads from the service and the cart it builds from them.

export type SaleMode = 'unit' | 'bulk';

export interface BranchStock {
  branch_id: number;
  quantity: number;
  /** Missing counts as nothing reserved. */
  reserved_quantity?: number | null;
}

/** A product as the POS catalogue sends it; only the fields the counter reads are named. */
export interface PosProduct {
  id: number;
  name: string;
  sku: string;
  barcode?: string | null;
  brand?: string | null;
  category?: string | null;
  price: number;
  is_active: boolean;
  tracks_stock: boolean;
  sale_mode: SaleMode;
  sale_unit?: string | null;
  stocks?: BranchStock[] | null;
  image_url?: string | null;
  variant_group_id?: number | null;
  variant_value?: string | null;
  size?: string | null;
  measurement_value?: number | null;
  measurement_unit?: string | null;
  [field: string]: unknown;
}

export interface VariantGroup {
  id: number;
  name: string;
  axis_label?: string | null;
}

/** The answer of the POS catalogue; a missing list counts as empty. */
export interface PosCatalog {
  products: PosProduct[];
  archived?: PosProduct[] | null;
  variant_groups?: VariantGroup[] | null;
}

export type DiscountType = 'amount' | 'percent';

export interface CatalogLine {
  kind: 'catalog';
  /** The product as it was when it was added. */
  product: PosProduct;
  /** Whole units for unit products; a decimal amount of the sale unit for bulk products. */
  qty: number;
  /** The branch the stock leaves from; null is the branch the sale is made in. */
  stockBranchId: number | null;
  sellWithoutStock?: boolean;
  pendingDelivery: boolean;
  deliveryNotes: string;
  discountValue: number;
  discountType: DiscountType;
  discountOpen: boolean;
}

export interface OpenLine {
  kind: 'open';
  id: string;
  description: string;
  /** Whole pesos, IVA included. */
  amount: number;
}

export type CartLine = CatalogLine | OpenLine;

export interface Discount {
  value: number;
  type: DiscountType;
}
