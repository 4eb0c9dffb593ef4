// The service operations of the catalogue: the paged inventory list, products, categories,
// suppliers, code checks and photos, and the stock moved by hand: adjustments, transfers,
// distributions and the archive of products without stock.
import { api, buildQuery, listBranches, pathSegment } from '../core/api';
import type {
  CatalogueSummary,
  CategoryOverviewRow,
  CodeCheck,
  Connector,
  DistributionBody,
  PhotoRequestStatus,
  Product,
  ProductBody,
  ProductCounts,
  ProductPage,
  Scope,
  ShowFilter,
  SortKey,
  StockBranch,
  StockTransfer,
  StockTransferBody,
  Supplier,
  ZeroStockPreview,
} from './types';

export { downloadInventoryXlsx, listCategories, uploadProductImage } from '../core/api';
export { cancelPhotoRequest } from '../core/shell/api';

type Id = number | string;

const list = <T>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);

/** The filters of the inventory list; the service filters, sorts and pages in its own storage. */
export interface ProductFilters {
  scope: Scope;
  q: string;
  /** "" is every category ("Todo"). */
  category: string;
  show: ShowFilter;
  /** The visible branches, only when the user hid some; null otherwise. */
  branches: number[] | null;
}

export interface ProductListQuery extends ProductFilters {
  sort: SortKey;
  page: number;
  pageSize?: number;
}

function filterParams(filters: ProductFilters) {
  return {
    scope: filters.scope,
    q: filters.q,
    category: filters.category,
    show: filters.show === 'none' ? undefined : filters.show,
    branches: filters.branches && filters.branches.length > 0 ? filters.branches.join(',') : undefined,
  };
}

/** The query string of a list request: only the filters that narrow anything travel. */
export function productListQuery(query: ProductListQuery): string {
  return buildQuery({
    ...filterParams(query),
    sort: query.sort === 'recent' ? undefined : query.sort,
    page: query.page > 1 ? query.page : undefined,
    page_size: query.pageSize,
  });
}

export async function listProducts(query: ProductListQuery): Promise<ProductPage> {
  const answer = await api.get<Partial<ProductPage> | null>(`/products${productListQuery(query)}`);
  return {
    items: list<Product>(answer?.items),
    total: answer?.total ?? 0,
    page: answer?.page ?? query.page,
    page_size: answer?.page_size ?? query.pageSize ?? 100,
    pages: answer?.pages ?? 1,
    hidden_here: answer?.hidden_here ?? 0,
    categories: list<string>(answer?.categories),
  };
}

export function getProductCounts(): Promise<ProductCounts> {
  return api.get<ProductCounts>('/products/counts');
}

export function getProductSummary(filters: ProductFilters): Promise<CatalogueSummary> {
  return api.get<CatalogueSummary>(`/products/summary${buildQuery(filterParams(filters))}`);
}

export function getProduct(id: Id): Promise<Product> {
  return api.get<Product>(`/products/${pathSegment(id)}`);
}

export function createProduct(body: ProductBody): Promise<Product> {
  return api.post<Product>('/products', body);
}

export function updateProduct(id: Id, changes: Partial<ProductBody> & { is_active?: boolean }): Promise<Product> {
  return api.patch<Product>(`/products/${pathSegment(id)}`, changes);
}

/** Archives the product. */
export function deactivateProduct(id: Id): Promise<unknown> {
  return api.delete(`/products/${pathSegment(id)}`);
}

export function getProductDeleteImpact(id: Id): Promise<{ sales_count: number; transfers_count: number }> {
  return api.get(`/products/${pathSegment(id)}/delete-impact`);
}

export function deleteProductPermanent(id: Id): Promise<unknown> {
  return api.delete(`/products/${pathSegment(id)}/permanent`);
}

export async function listCategoriesOverview(): Promise<CategoryOverviewRow[]> {
  return list<CategoryOverviewRow>(await api.get('/products/categories/overview'));
}

export function reassignCategory(from: string, to: string | null): Promise<{ products_affected: number }> {
  return api.post('/products/categories/reassign', { from, to });
}

export function bulkSetProductSupplier(
  productIds: number[],
  supplierId: number,
): Promise<{ updated: number; supplier_name: string | null }> {
  return api.post('/products/bulk-set-supplier', { product_ids: productIds, supplier_id: supplierId });
}

export async function getCategoryMargins(): Promise<Record<string, number>> {
  const answer = await api.get<{ margins?: Record<string, number> | null }>('/companies/me/category-margins');
  return answer?.margins ?? {};
}

export async function listStockBranches(): Promise<StockBranch[]> {
  return list<StockBranch>(await listBranches({ purpose: 'stock' }));
}

export async function listConnectors(): Promise<Connector[]> {
  return list<Connector>(await api.get('/connectors'));
}

export async function listSuppliersFull(): Promise<Supplier[]> {
  return list<Supplier>(await api.get('/suppliers'));
}

export function createSupplier(name: string): Promise<Supplier> {
  return api.post<Supplier>('/suppliers', { name: name.trim() });
}

export function checkProductCodes(codes: { sku?: string; barcode?: string; excludeId?: number }): Promise<CodeCheck> {
  return api.get<CodeCheck>(
    `/products/check-codes${buildQuery({ sku: codes.sku, barcode: codes.barcode, exclude_id: codes.excludeId })}`,
  );
}

/** A cashier's photo for a product; null removes it. */
export function setProductQuickImage(id: Id, imageUrl: string | null): Promise<unknown> {
  return api.post(`/products/${pathSegment(id)}/quick-image`, { image_url: imageUrl });
}

export function createPhotoRequest(label: string | null): Promise<{ id: number }> {
  return api.post<{ id: number }>('/photo-requests', { label });
}

export function getPhotoRequestStatus(id: Id): Promise<{ status: PhotoRequestStatus; image_url?: string | null }> {
  return api.get(`/photo-requests/${pathSegment(id)}`);
}

/** Every active product, page by page: the stock dialogs look through the whole catalogue. */
export async function listAllActiveProducts(): Promise<Product[]> {
  const pageSize = 200;
  const all: Product[] = [];
  for (let page = 1; ; page++) {
    const answer = await listProducts({
      scope: 'active',
      q: '',
      category: '',
      show: 'none',
      branches: null,
      sort: 'name',
      page,
      pageSize,
    });
    all.push(...answer.items);
    if (page >= answer.pages || answer.items.length === 0) return all;
  }
}

/** Adds a signed amount to one branch's stock; answers the product as it is now. */
export function adjustProductStock(
  id: Id,
  body: { branch_id: number; delta: number; idempotency_key: string },
): Promise<Product> {
  return api.post<Product>(`/products/${pathSegment(id)}/adjust-stock`, body);
}

export function createStockTransfer(
  body: StockTransferBody & { idempotency_key: string },
): Promise<{ id: number; total_items: number }> {
  return api.post('/stock-transfers', body);
}

export function distributeStock(body: DistributionBody & { idempotency_key: string }): Promise<{ message: string }> {
  return api.post('/stock-transfers/distribute', body);
}

export async function listStockTransfers(): Promise<StockTransfer[]> {
  return list<StockTransfer>(await api.get('/stock-transfers'));
}

export function getStockTransfer(id: Id): Promise<StockTransfer> {
  return api.get<StockTransfer>(`/stock-transfers/${pathSegment(id)}`);
}

export function previewDeactivateZeroStock(): Promise<ZeroStockPreview> {
  return api.post<ZeroStockPreview>('/products/bulk-deactivate-zero-stock?preview=true', {});
}

export function applyDeactivateZeroStock(): Promise<{ affected: number }> {
  return api.post<{ affected: number }>('/products/bulk-deactivate-zero-stock?preview=false', {});
}
