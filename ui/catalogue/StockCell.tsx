import { useState } from 'react';
import {
  formatQuantity,
  MAX_LISTED_BRANCHES,
  reservedExplanation,
  type StockLineView,
  stockGroups,
  stockLines,
  totalPill,
} from './stockCell';
import type { Product, StockBranch } from './types';

export type AdjustHandler = (product: Product, branch: StockBranch, anchor: HTMLElement) => void;

const ADJUST_TITLE = 'Ajustar stock en esta sucursal';

function Line({ product, line, onAdjust }: { product: Product; line: StockLineView; onAdjust?: AdjustHandler }) {
  const bulk = product.sale_mode === 'bulk';
  const unit = bulk ? ` ${product.sale_unit ?? ''}` : '';
  const warehouse = line.branch.sells_at_counter === false;
  const quantity = `${formatQuantity(line.available, bulk)}${unit}`;
  const explanation =
    line.reserved > 0
      ? reservedExplanation(line.available, line.available + line.reserved, line.reserved, bulk)
      : undefined;
  return (
    <li className="inv-stock__line">
      <span className={`inv-dot inv-dot--${line.state}`} aria-hidden="true" />
      <span className="inv-stock__branch" title={warehouse ? `${line.branch.name} · bodega` : undefined}>
        {line.branch.name}
        {warehouse && <span className="inv-muted"> (Bodega)</span>}
      </span>
      <span className="inv-stock__qty">
        {onAdjust ? (
          <>
            <button
              type="button"
              className="inv-stock__adjust"
              title={ADJUST_TITLE}
              aria-label={`${quantity} en ${line.branch.name}. ${ADJUST_TITLE}`}
              onClick={(event) => onAdjust(product, line.branch, event.currentTarget)}
            >
              {quantity}
            </button>
            {line.reserved > 0 && (
              <span className="inv-muted" title={explanation}>
                {' '}
                ({formatQuantity(line.reserved, bulk)} reservado)
              </span>
            )}
          </>
        ) : (
          <span title={explanation}>
            {quantity}
            {line.reserved > 0 && <span className="inv-muted"> ({formatQuantity(line.reserved, bulk)} reservado)</span>}
          </span>
        )}
      </span>
    </li>
  );
}

/** The stock of a row: one pill for a single branch, else one line per visible branch (folded past four). */
export function StockCell({
  product,
  branches,
  visible,
  onAdjust,
}: {
  product: Product;
  branches: StockBranch[];
  visible: StockBranch[];
  onAdjust?: AdjustHandler;
}) {
  const [openGroup, setOpenGroup] = useState<string | null>(null);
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
    const only = branches[0];
    return (
      <div className="inv-stock">
        {granel}
        <span className={`inv-pill inv-pill--${pill.state}`}>{pill.text}</span>
        {onAdjust && only && (
          <button
            type="button"
            className="inv-button inv-button--small"
            title={ADJUST_TITLE}
            onClick={(event) => onAdjust(product, only, event.currentTarget)}
          >
            Ajustar
          </button>
        )}
      </div>
    );
  }
  const lines = stockLines(product, visible);
  const allOut = lines.every((line) => line.available + line.reserved <= 0);
  const inTransit = product.in_transit_quantity ?? 0;
  const folded = visible.length > MAX_LISTED_BRANCHES;
  return (
    <div className="inv-stock">
      {allOut && <span className="inv-pill inv-pill--out">En 0</span>}
      {granel}
      {folded ? (
        <ul className="inv-stock__lines">
          {stockGroups(lines).map((group) => {
            const open = openGroup === group.key;
            return (
              <li key={group.key} className="inv-stock__group">
                <button
                  type="button"
                  className="inv-stock__fold"
                  title={group.names}
                  aria-expanded={open}
                  onClick={() => setOpenGroup(open ? null : group.key)}
                >
                  <span className={`inv-dot inv-dot--${group.state}`} aria-hidden="true" />
                  {group.label} ({group.count}) {formatQuantity(group.available, bulk)}
                  {bulk ? ` ${unit}` : ''}
                </button>
                {open && (
                  <ul className="inv-stock__lines">
                    {group.lines.map((line) => (
                      <Line key={line.branch.id} product={product} line={line} onAdjust={onAdjust} />
                    ))}
                  </ul>
                )}
              </li>
            );
          })}
        </ul>
      ) : (
        <ul className="inv-stock__lines">
          {lines.map((line) => (
            <Line key={line.branch.id} product={product} line={line} onAdjust={onAdjust} />
          ))}
          {inTransit > 0 && (
            <li className="inv-stock__line" title="Salió de una sucursal y todavía no llega a la otra">
              <span className="inv-stock__branch">En tránsito</span>
              <span className="inv-stock__qty">{formatQuantity(inTransit, bulk)}</span>
            </li>
          )}
        </ul>
      )}
    </div>
  );
}
