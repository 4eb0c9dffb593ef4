import { formatQuantity, stockLines, totalPill } from './stockCell';
import type { Product, StockBranch } from './types';

/** The stock of a row, read only: one pill for a single branch, else one line per visible branch. */
export function StockCell({
  product,
  branches,
  visible,
}: {
  product: Product;
  branches: StockBranch[];
  visible: StockBranch[];
}) {
  const bulk = product.sale_mode === 'bulk';
  const unit = product.sale_unit ?? '';
  if (!product.tracks_stock) return <span className="inv-muted">No lleva inventario</span>;
  const granel = bulk ? (
    <span className="inv-tag" title="Producto vendido por cantidad variable — no se sincroniza con web (Woo/Shopify)">
      Granel · {unit}
    </span>
  ) : null;
  if (branches.length < 2) {
    const pill = totalPill(product);
    return (
      <div className="inv-stock">
        {granel}
        <span className={`inv-pill inv-pill--${pill.state}`}>{pill.text}</span>
      </div>
    );
  }
  const lines = stockLines(product, visible);
  const allOut = lines.every((line) => line.available + line.reserved <= 0);
  const inTransit = product.in_transit_quantity ?? 0;
  return (
    <div className="inv-stock">
      {allOut && <span className="inv-pill inv-pill--out">En 0</span>}
      {granel}
      <ul className="inv-stock__lines">
        {lines.map((line) => (
          <li key={line.branch.id} className="inv-stock__line">
            <span className={`inv-dot inv-dot--${line.state}`} aria-hidden="true" />
            <span
              className="inv-stock__branch"
              title={line.branch.sells_at_counter === false ? `${line.branch.name} · bodega` : undefined}
            >
              {line.branch.name}
              {line.branch.sells_at_counter === false && <span className="inv-muted"> (Bodega)</span>}
            </span>
            <span className="inv-stock__qty">
              {formatQuantity(line.available, bulk)}
              {bulk ? ` ${unit}` : ''}
              {line.reserved > 0 && (
                <span title="Reservado por pedidos web pendientes" className="inv-muted">
                  {' '}
                  ({formatQuantity(line.reserved, bulk)} reservado)
                </span>
              )}
            </span>
          </li>
        ))}
        {inTransit > 0 && (
          <li className="inv-stock__line" title="Salió de una sucursal y todavía no llega a la otra">
            <span className="inv-stock__branch">En tránsito</span>
            <span className="inv-stock__qty">{formatQuantity(inTransit, bulk)}</span>
          </li>
        )}
      </ul>
    </div>
  );
}
