// The product detail dialog: everything about one product at a glance, opened by its id.
import { useEffect, useState } from 'react';
import { resolveImageUrl } from '../core/api';
import { formatMoney } from '../core/money';
import { errorMessage } from '../core/session';
import { Dialog } from '../selling/Dialog';
import { getProduct } from './api';
import { entryState, formatQuantity } from './stockCell';
import type { Product } from './types';

function units(quantity: number, bulk: boolean, unit: string): string {
  if (quantity <= 0) return 'Sin stock';
  if (bulk) return `${formatQuantity(quantity, true)} ${unit}`;
  return quantity === 1 ? '1 unidad' : `${quantity} unidades`;
}

/** (price − cost) / price as a whole percentage, when both are positive. */
export function marginPercent(price: number, cost: number | null): number | null {
  if (!(price > 0) || !(typeof cost === 'number' && cost > 0)) return null;
  return Math.round(((price - cost) / price) * 100);
}

export function ProductDetailDialog({
  productId,
  canEdit,
  onClose,
  onEdit,
}: {
  productId: number;
  canEdit: boolean;
  onClose: () => void;
  onEdit: (product: Product) => void;
}) {
  const [product, setProduct] = useState<Product | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    getProduct(productId).then(
      (found) => current && setProduct(found),
      (error: unknown) => current && setFailure(errorMessage(error, 'No se pudo cargar el producto')),
    );
    return () => {
      current = false;
    };
  }, [productId]);

  return (
    <Dialog title="Detalle del producto" onClose={onClose} className="inv-dialog--wide">
      {product === null ? (
        <p role={failure ? 'alert' : 'status'}>{failure ?? 'Cargando…'}</p>
      ) : (
        <ProductDetail product={product} />
      )}
      <div className="sales-dialog__actions">
        {product && canEdit && (
          <button type="button" className="inv-button inv-button--primary" onClick={() => onEdit(product)}>
            Editar producto
          </button>
        )}
        <button type="button" className="inv-button" onClick={onClose}>
          Cerrar
        </button>
      </div>
    </Dialog>
  );
}

function ProductDetail({ product }: { product: Product }) {
  const bulk = product.sale_mode === 'bulk';
  const unit = product.sale_unit ?? '';
  const primary = product.categories?.find((entry) => entry.is_primary)?.name ?? product.category;
  const margin = marginPercent(product.price, product.cost);
  const stocks = product.stocks ?? [];
  const chips: string[] = [];
  if (product.measurement_value)
    chips.push(`Peso: ${product.measurement_value} ${product.measurement_unit ?? ''}`.trim());
  if (product.size) chips.push(`Talla: ${product.size}`);
  for (const [key, value] of Object.entries(product.attributes ?? {})) chips.push(`${key}: ${value}`);
  return (
    <div className="inv-detail">
      {product.image_url && (
        <img className="inv-detail__photo" src={resolveImageUrl(product.image_url)} alt={product.name} />
      )}
      <h3 className="inv-detail__name">{product.name}</h3>
      <p className="inv-muted">
        {product.sku}
        {product.barcode ? ` · cód. barras ${product.barcode}` : ''}
      </p>
      {(primary || product.brand) && <p>{[primary, product.brand].filter(Boolean).join(' · ')}</p>}
      {!product.is_active && <p className="inv-pill inv-pill--out">Inactivo</p>}
      {product.description && <p>{product.description}</p>}
      {chips.length > 0 && (
        <ul className="inv-chips">
          {chips.map((chip) => (
            <li key={chip} className="inv-chip">
              {chip}
            </li>
          ))}
        </ul>
      )}
      <dl className="inv-detail__prices">
        <dt>{bulk ? `Precio por ${unit}` : 'Precio público'}</dt>
        <dd>
          {formatMoney(product.price)} <span className="inv-muted">IVA incluido</span>
        </dd>
        {typeof product.cost === 'number' && product.cost > 0 && (
          <>
            <dt>Costo</dt>
            <dd>
              {formatMoney(product.cost)}
              {margin !== null && <span className="inv-muted"> margen {margin}%</span>}
            </dd>
          </>
        )}
      </dl>
      <h4>Stock por sucursal</h4>
      {stocks.every((entry) => entry.quantity <= 0) && stocks.every((entry) => entry.reorder_point === null) ? (
        <p>Sin stock en ninguna sucursal.</p>
      ) : (
        <ul className="inv-detail__stock">
          {stocks.map((entry) => (
            <li key={entry.branch_id} className={`inv-detail__stock-line inv-detail__stock-line--${entryState(entry)}`}>
              <span>{entry.branch_name}</span>
              <span>{units(entry.quantity, bulk, unit)}</span>
              {entry.reorder_point !== null && <span className="inv-muted">umbral: {entry.reorder_point}</span>}
            </li>
          ))}
        </ul>
      )}
      <p>Total: {product.total_stock} unidades</p>
    </div>
  );
}
