// The product form's fields, how they start from a product, and the body they become. An edit
// sends stock only for the branches the user changed, each with the quantity it was changed from,
// so that a sale made meanwhile is never overwritten.
import { internalBarcode } from './barcode';
import type { CategoryEntry, Product, ProductBody, SaleMode, StockBranch, StockChange } from './types';

export interface StockLine {
  branchId: number;
  branchName: string;
  quantity: string;
  reorderPoint: string;
  /** The quantity when the form opened (0 without an entry). */
  startQuantity: number;
  startReorderPoint: number | null;
}

export interface AttributeRow {
  key: string;
  value: string;
}

export interface ProductFormState {
  sku: string;
  barcodeMode: 'auto' | 'manual';
  barcode: string;
  name: string;
  description: string;
  brand: string;
  categories: CategoryEntry[];
  cost: number | null;
  price: number | null;
  imageUrl: string;
  attributes: AttributeRow[];
  supplierId: number | null;
  measurementValue: string;
  measurementUnit: string;
  size: string;
  isFeatured: boolean;
  saleMode: SaleMode;
  saleUnit: string;
  tracksStock: boolean;
  madeToOrder: boolean;
  maxPerOrder: string;
  isAddon: boolean;
  storefrontVisible: boolean;
  publicShowPrice: boolean;
  publicName: string;
  publicDescription: string;
  publicImageUrl: string;
  stocks: StockLine[];
}

export interface FormContext {
  companyId: number | null;
  defaultMeasurementUnit: string;
  branches: StockBranch[];
}

const text = (value: string | null | undefined) => value ?? '';

function numberText(value: number | null | undefined): string {
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
}

function startingCategories(product: Product): CategoryEntry[] {
  const listed = (product.categories ?? []).filter((entry) => entry.name.trim() !== '');
  if (listed.length > 0) return listed.map((entry) => ({ name: entry.name, is_primary: entry.is_primary }));
  return product.category?.trim() ? [{ name: product.category, is_primary: true }] : [];
}

function stockLines(branches: StockBranch[], product: Product | null): StockLine[] {
  return branches.map((branch) => {
    const entry = product?.stocks?.find((stock) => stock.branch_id === branch.id);
    const quantity = entry?.quantity ?? 0;
    const reorder = entry?.reorder_point ?? null;
    return {
      branchId: branch.id,
      branchName: branch.name,
      quantity: String(quantity),
      reorderPoint: numberText(reorder),
      startQuantity: quantity,
      startReorderPoint: reorder,
    };
  });
}

export function initialForm(product: Product | null, context: FormContext): ProductFormState {
  const stocks = stockLines(context.branches, product);
  if (!product) {
    return {
      sku: '',
      barcodeMode: 'auto',
      barcode: '',
      name: '',
      description: '',
      brand: '',
      categories: [],
      cost: null,
      price: null,
      imageUrl: '',
      attributes: [],
      supplierId: null,
      measurementValue: '',
      measurementUnit: context.defaultMeasurementUnit,
      size: '',
      isFeatured: false,
      saleMode: 'unit',
      saleUnit: 'g',
      tracksStock: true,
      madeToOrder: false,
      maxPerOrder: '',
      isAddon: false,
      storefrontVisible: false,
      publicShowPrice: true,
      publicName: '',
      publicDescription: '',
      publicImageUrl: '',
      stocks,
    };
  }
  const internal = internalBarcode(context.companyId, product.id);
  const auto = internal !== null && product.barcode === internal;
  return {
    sku: text(product.sku),
    barcodeMode: auto ? 'auto' : 'manual',
    barcode: auto ? '' : text(product.barcode),
    name: text(product.name),
    description: text(product.description),
    brand: text(product.brand),
    categories: startingCategories(product),
    cost: typeof product.cost === 'number' ? product.cost : null,
    price: typeof product.price === 'number' ? product.price : null,
    imageUrl: text(product.image_url),
    attributes: Object.entries(product.attributes ?? {}).map(([key, value]) => ({ key, value: String(value) })),
    supplierId: product.supplier_id ? product.supplier_id : null,
    measurementValue: numberText(product.measurement_value),
    measurementUnit: text(product.measurement_unit),
    size: text(product.size),
    isFeatured: product.is_featured === true,
    saleMode: product.sale_mode === 'bulk' ? 'bulk' : 'unit',
    saleUnit: product.sale_unit || 'g',
    tracksStock: product.tracks_stock !== false,
    madeToOrder: product.made_to_order === true,
    maxPerOrder: product.max_per_order ? String(product.max_per_order) : '',
    isAddon: product.is_addon === true,
    storefrontVisible: product.storefront_visible === true,
    publicShowPrice: product.public_show_price !== false,
    publicName: text(product.public_name),
    publicDescription: text(product.public_description),
    publicImageUrl: text(product.public_image_url),
    stocks,
  };
}

/** "1,5" and "1.5" alike; null for anything that is not a number. */
export function readDecimal(value: string): number | null {
  const trimmed = value.trim().replace(',', '.');
  if (trimmed === '' || !/^-?\d*\.?\d+$/.test(trimmed)) return null;
  const number = Number(trimmed);
  return Number.isFinite(number) ? number : null;
}

const orNull = (value: string) => (value.trim() === '' ? null : value.trim());

function stockChanges(state: ProductFormState, editing: boolean): StockChange[] {
  const changes: StockChange[] = [];
  for (const line of state.stocks) {
    const read = readDecimal(line.quantity);
    const quantity = read === null ? 0 : state.saleMode === 'bulk' ? read : Math.trunc(read);
    const reorderPoint = readDecimal(line.reorderPoint);
    if (quantity === line.startQuantity && reorderPoint === line.startReorderPoint) continue;
    changes.push(
      editing
        ? { branch_id: line.branchId, quantity, previous_quantity: line.startQuantity, reorder_point: reorderPoint }
        : { branch_id: line.branchId, quantity, reorder_point: reorderPoint },
    );
  }
  return changes;
}

function attributesOf(rows: AttributeRow[]): Record<string, string> {
  const attributes: Record<string, string> = {};
  for (const row of rows) {
    const key = row.key.trim().toLowerCase();
    const value = row.value.trim();
    if (key !== '' && value !== '') attributes[key] = value;
  }
  return attributes;
}

export type BodyResult = { ok: true; body: ProductBody } | { ok: false; message: string };

/** The body of the save, or the first rule the fields break. */
export function buildProductBody(state: ProductFormState, mode: 'create' | 'edit'): BodyResult {
  const editing = mode === 'edit';
  const cost = state.cost ?? 0;
  const price = state.price ?? 0;
  if (!Number.isFinite(cost) || cost < 0) return { ok: false, message: 'El costo debe ser un número ≥ 0.' };
  if (!Number.isFinite(price) || price < 0) return { ok: false, message: 'El precio debe ser un número ≥ 0.' };
  let measurementValue: number | null = null;
  if (state.measurementValue.trim() !== '') {
    measurementValue = readDecimal(state.measurementValue);
    if (measurementValue === null || measurementValue < 0) {
      return { ok: false, message: 'La medida debe ser un número ≥ 0.' };
    }
  }
  const categories = state.categories
    .map((entry) => ({ name: entry.name.trim(), is_primary: entry.is_primary }))
    .filter((entry) => entry.name !== '');
  if (categories.length > 0 && categories.filter((entry) => entry.is_primary).length !== 1) {
    return { ok: false, message: 'Marca exactamente una categoría como principal (con la estrella).' };
  }
  if (state.sku.trim() === '' || state.name.trim() === '') {
    return { ok: false, message: 'Completa el SKU y el nombre.' };
  }
  const attributes = attributesOf(state.attributes);
  const maxPerOrder = Number.parseInt(state.maxPerOrder, 10);
  const hasMax = Number.isInteger(maxPerOrder) && maxPerOrder >= 1;
  const body: ProductBody = {
    sku: state.sku.trim(),
    barcode: state.barcodeMode === 'auto' ? null : orNull(state.barcode),
    name: state.name.trim(),
    description: orNull(state.description),
    category: categories.find((entry) => entry.is_primary)?.name ?? null,
    categories,
    brand: orNull(state.brand),
    cost,
    price,
    image_url: orNull(state.imageUrl),
    attributes: editing || Object.keys(attributes).length > 0 ? attributes : null,
    supplier_id: state.supplierId ?? 0,
    measurement_value: measurementValue,
    measurement_unit: state.measurementUnit.trim() || (editing ? '' : null),
    size: state.size.trim() || (editing ? '' : null),
    is_featured: state.isFeatured,
    sale_mode: state.saleMode,
    sale_unit: state.saleMode === 'bulk' ? state.saleUnit || 'g' : null,
    tracks_stock: state.tracksStock,
    made_to_order: state.tracksStock && state.madeToOrder,
    max_per_order: hasMax ? maxPerOrder : editing ? 0 : null,
    is_addon: state.isAddon,
    storefront_visible: state.storefrontVisible,
    public_name: orNull(state.publicName),
    public_description: orNull(state.publicDescription),
    public_image_url: orNull(state.publicImageUrl),
    public_show_price: state.publicShowPrice,
  };
  if (state.tracksStock) {
    // Kept in the documented place of the body, after `is_featured`.
    const ordered = Object.entries(body);
    const at = ordered.findIndex(([key]) => key === 'is_featured') + 1;
    ordered.splice(at, 0, ['stocks', stockChanges(state, editing)]);
    return { ok: true, body: Object.fromEntries(ordered) as unknown as ProductBody };
  }
  return { ok: true, body };
}

/** The summary of "Cómo se vende este producto" while it is folded. */
export function saleSummary(state: ProductFormState): string {
  const parts: string[] = [];
  if (!state.tracksStock) parts.push('se hace a pedido');
  else if (state.madeToOrder) parts.push('se fabrica a medida');
  if (state.isAddon) parts.push('complemento');
  if (state.saleMode === 'bulk') parts.push(`por ${state.saleUnit || 'g'}`);
  if (state.isFeatured) parts.push('destacado');
  const max = Number.parseInt(state.maxPerOrder, 10);
  if (Number.isInteger(max) && max >= 1) parts.push(`máx. ${max} por pedido`);
  return parts.length > 0 ? parts.join(' · ') : 'Se cuenta, se vende por unidad y sin tope';
}
