// The catalogue's records as the service reads and writes them; screens name the fields they use.

export type SaleMode = 'unit' | 'bulk';

export interface CategoryEntry {
  name: string;
  is_primary: boolean;
}

/** A product's stock in one branch; available = quantity − reserved_quantity. */
export interface BranchStockEntry {
  branch_id: number;
  branch_name: string;
  quantity: number;
  reorder_point: number | null;
  reserved_quantity?: number | null;
}

export interface Product {
  id: number;
  sku: string;
  barcode: string | null;
  name: string;
  description: string | null;
  category: string | null;
  categories: CategoryEntry[] | null;
  brand: string | null;
  cost: number | null;
  price: number;
  image_url: string | null;
  attributes: Record<string, string> | null;
  supplier_id: number | null;
  supplier_name?: string | null;
  measurement_value: number | null;
  measurement_unit: string | null;
  size: string | null;
  is_featured: boolean;
  sale_mode: SaleMode;
  sale_unit: string | null;
  tracks_stock: boolean;
  made_to_order: boolean;
  max_per_order: number | null;
  is_addon: boolean;
  storefront_visible: boolean;
  public_name: string | null;
  public_description: string | null;
  public_image_url: string | null;
  public_show_price: boolean;
  public_gallery_urls?: string[] | null;
  is_active: boolean;
  stocks: BranchStockEntry[] | null;
  total_stock: number;
  in_transit_quantity?: number | null;
  created_at: string;
  external_product_id?: string | number | null;
  image_added_by_cashier?: boolean | null;
  [field: string]: unknown;
}

/** A branch as the inventory lists it; a warehouse does not sell at the counter. */
export interface StockBranch {
  id: number;
  name: string;
  is_active?: boolean | null;
  sells_at_counter?: boolean | null;
  label_printer_name?: string | null;
  [field: string]: unknown;
}

export type Scope = 'active' | 'archived' | 'all';

export type ShowFilter =
  | 'none'
  | 'with_stock'
  | 'no_stock'
  | 'with_photo'
  | 'no_photo'
  | 'connected'
  | 'not_connected'
  | 'with_variants'
  | 'no_supplier'
  | 'with_supplier';

export type SortKey = 'recent' | 'oldest' | 'name' | 'priceDesc' | 'priceAsc' | 'stockDesc' | 'stockAsc' | 'category';

/** One page of the filtered and sorted catalogue. */
export interface ProductPage {
  items: Product[];
  total: number;
  page: number;
  page_size: number;
  pages: number;
  /** Products left out only because the visible branches have none of them. */
  hidden_here: number;
  /** The category chips of the current scope, sorted. */
  categories: string[];
}

export interface ProductCounts {
  active: number;
  archived: number;
}

export interface CatalogueSummary {
  product_count: number;
  composition: { weighted: number; bulk: number; undefined: number };
  pieces_total: number;
  value_total: number;
  branches: Array<{ branch_id: number; branch_name: string; pieces: number; value: number }>;
  weights: Array<{ category: string; unit: string; amount: number }>;
}

export interface CategoryOverviewRow {
  name: string;
  product_count: number;
  active_count: number;
}

export interface Supplier {
  id: number;
  name: string;
  [field: string]: unknown;
}

export interface Connector {
  id: number;
  type: string;
  name: string;
  is_active: boolean;
}

export interface CodeConflict {
  name: string;
  is_active: boolean;
}

export interface CodeCheck {
  sku_conflict: CodeConflict | null;
  barcode_conflict: CodeConflict | null;
}

/** A stock change from the product form: only branches the user touched travel. */
export interface StockChange {
  branch_id: number;
  quantity: number;
  /** What the form showed when it opened; the service refuses the save when stock moved since. */
  previous_quantity?: number;
  reorder_point: number | null;
}

/** The body of a new product, field by field in the order the service documents. */
export interface ProductBody {
  sku: string;
  barcode: string | null;
  name: string;
  description: string | null;
  category: string | null;
  categories: CategoryEntry[];
  brand: string | null;
  cost: number;
  price: number;
  image_url: string | null;
  attributes: Record<string, string> | null;
  supplier_id: number;
  measurement_value: number | null;
  measurement_unit: string | null;
  size: string | null;
  is_featured: boolean;
  stocks?: StockChange[];
  sale_mode: SaleMode;
  sale_unit: string | null;
  tracks_stock: boolean;
  made_to_order: boolean;
  max_per_order: number | null;
  is_addon: boolean;
  storefront_visible: boolean;
  public_name: string | null;
  public_description: string | null;
  public_image_url: string | null;
  public_show_price: boolean;
}

export type PhotoRequestStatus = 'captured' | 'expired' | 'cancelled' | (string & {});

/** One product of a stock transfer, with its name and code as they were. */
export interface StockTransferItem {
  id: number;
  product_id?: number | null;
  product_name: string;
  product_sku: string | null;
  quantity: number;
}

/** A transfer between two branches as the history lists it. */
export interface StockTransfer {
  id: number;
  created_at: string;
  source_branch_name: string;
  dest_branch_name: string;
  /** "in_transit" and "cancelled" carry a badge; any other state is shown without one. */
  status: string;
  total_items: number;
  created_by_name: string | null;
  notes: string | null;
  items: StockTransferItem[];
}

/** One product line of a transfer request; quantities in the product's own unit. */
export interface TransferLineBody {
  product_id: number;
  quantity: number;
}

export interface StockTransferBody {
  source_branch_id: number;
  dest_branch_id: number;
  lines: TransferLineBody[];
  notes: string | null;
}

export interface DistributionBody {
  source_branch_id: number;
  targets: Array<{ dest_branch_id: number; lines: TransferLineBody[] }>;
  notes: string | null;
}

export interface ZeroStockPreview {
  affected: number;
  sample_names: string[];
}
