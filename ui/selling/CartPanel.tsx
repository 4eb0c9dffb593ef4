import { Fragment, type ReactNode } from 'react';
import { resolveImageUrl } from '../core/api';
import { formatMoney } from '../core/money';
import { toThousandths } from '../core/quantity';
import type { Seller } from './api';
import { bulkQuantityText } from './cart/bulk';
import { sellerLabel } from './cart/sellers';
import { type CartTotals, lineGross, lineTotal } from './cart/totals';
import { DiscountEditor } from './DiscountEditor';
import { TrashIcon } from './icons';
import type { CartLine, CatalogLine, Discount, OpenLine } from './types';

const DELIVERY_NOTES_MAX = 500;

function unitPriceText(line: CatalogLine): string {
  const { product } = line;
  if (product.sale_mode === 'bulk') {
    return `${formatMoney(product.price)}/${product.sale_unit ?? ''} · ${bulkQuantityText(toThousandths(line.qty), product.sale_unit)}`;
  }
  return `${formatMoney(product.price)} c/u`;
}

interface CatalogLineProps {
  line: CatalogLine;
  fromBranch: string | null;
  onQuantity: (qty: number) => void;
  onEditBulk: () => void;
  onRemove: () => void;
  onDiscount: (patch: Partial<CatalogLine>) => void;
}

function CatalogLineRow({ line, fromBranch, onQuantity, onEditBulk, onRemove, onDiscount }: CatalogLineProps) {
  const { product } = line;
  const src = resolveImageUrl(product.image_url);
  const bulk = product.sale_mode === 'bulk';
  return (
    <li className="sales-line" data-product-id={product.id}>
      <span className="sales-line__picture">{src && <img src={src} alt="" />}</span>
      <div className="sales-line__body">
        <span className="sales-line__name">{product.name}</span>
        {fromBranch && <span className="sales-line__from">Desde {fromBranch}</span>}
        {line.sellWithoutStock && (
          <span
            className="sales-badge"
            title="Confirmaste que la tienes aunque el sistema no la cuente. Va a quedar anotado."
          >
            Sin stock en sistema
          </span>
        )}
        <span className="sales-line__unit">{unitPriceText(line)}</span>
        <div className="sales-line__controls">
          {bulk ? (
            <button type="button" className="sales-line__bulk" onClick={onEditBulk}>
              Cambiar cantidad
            </button>
          ) : (
            <span className="sales-stepper">
              <button
                type="button"
                aria-label="Quitar una unidad"
                disabled={line.qty <= 1}
                title={line.qty <= 1 ? 'Usa el tacho para quitar la línea' : undefined}
                onClick={() => onQuantity(line.qty - 1)}
              >
                −
              </button>
              <output aria-label="Cantidad">{line.qty}</output>
              <button type="button" aria-label="Agregar una unidad" onClick={() => onQuantity(line.qty + 1)}>
                +
              </button>
            </span>
          )}
          <button type="button" className="sales-line__trash" aria-label={`Quitar ${product.name}`} onClick={onRemove}>
            <TrashIcon />
          </button>
        </div>
        <label className="sales-line__pending">
          <input
            type="checkbox"
            checked={line.pendingDelivery}
            onChange={(event) => onDiscount({ pendingDelivery: event.currentTarget.checked })}
          />
          <span>Queda pendiente de entrega</span>
        </label>
        {line.pendingDelivery && (
          <label className="sales-line__notes">
            <span>Notas de entrega (opcional)</span>
            <input
              value={line.deliveryNotes}
              maxLength={DELIVERY_NOTES_MAX}
              onChange={(event) => onDiscount({ deliveryNotes: event.currentTarget.value })}
            />
          </label>
        )}
        {line.discountOpen ? (
          <div className="sales-line__discount">
            <button
              type="button"
              className="sales-link"
              onClick={() => onDiscount({ discountOpen: false, discountValue: 0 })}
            >
              - Quitar descuento
            </button>
            <DiscountEditor
              label={`Descuento de ${product.name}`}
              value={{ value: line.discountValue, type: line.discountType }}
              onChange={(next) => onDiscount({ discountValue: next.value, discountType: next.type })}
            />
            <span className="sales-line__after">Línea queda en {formatMoney(lineTotal(line))}</span>
          </div>
        ) : (
          <button type="button" className="sales-link" onClick={() => onDiscount({ discountOpen: true })}>
            % Agregar descuento
          </button>
        )}
      </div>
      <span className="sales-line__amount">{formatMoney(lineGross(line))}</span>
    </li>
  );
}

function OpenLineRow({ line, onEdit, onRemove }: { line: OpenLine; onEdit: () => void; onRemove: () => void }) {
  return (
    <li className="sales-line sales-line--open">
      <div className="sales-line__body">
        <span className="sales-line__name">{line.description}</span>
        <span className="sales-badge">Venta libre</span>
        <span className="sales-line__unit">No mueve inventario</span>
        <div className="sales-line__controls">
          <button type="button" className="sales-link" onClick={onEdit}>
            Editar
          </button>
          <button
            type="button"
            className="sales-line__trash"
            aria-label={`Quitar ${line.description}`}
            onClick={onRemove}
          >
            <TrashIcon />
          </button>
        </div>
      </div>
      <span className="sales-line__amount">{formatMoney(line.amount)}</span>
    </li>
  );
}

export interface CartLinesProps {
  lines: CartLine[];
  branchNameOf: (branchId: number) => string;
  onQuantity: (productId: number, qty: number) => void;
  onEditBulk: (line: CatalogLine) => void;
  onRemove: (line: CartLine) => void;
  onLinePatch: (productId: number, patch: Partial<CatalogLine>) => void;
  onEditOpenLine: (line: OpenLine) => void;
  /** Shown under the first line marked pending delivery. */
  deliveryPanel?: ReactNode;
}

export function CartLines(props: CartLinesProps) {
  const { lines } = props;
  if (lines.length === 0) {
    return <p className="sales-cart__empty">Aún no hay líneas. Elige un producto o usa Venta libre.</p>;
  }
  const firstPending = lines.find((line) => line.kind === 'catalog' && line.pendingDelivery) ?? null;
  return (
    <ul className="sales-cart__lines">
      {lines.map((line) =>
        line.kind === 'catalog' ? (
          <Fragment key={`c${line.product.id}`}>
            <CatalogLineRow
              line={line}
              fromBranch={line.stockBranchId !== null ? props.branchNameOf(line.stockBranchId) : null}
              onQuantity={(qty) => props.onQuantity(line.product.id, qty)}
              onEditBulk={() => props.onEditBulk(line)}
              onRemove={() => props.onRemove(line)}
              onDiscount={(patch) => props.onLinePatch(line.product.id, patch)}
            />
            {line === firstPending && props.deliveryPanel && (
              <li className="sales-line__delivery">{props.deliveryPanel}</li>
            )}
          </Fragment>
        ) : (
          <OpenLineRow
            key={line.id}
            line={line}
            onEdit={() => props.onEditOpenLine(line)}
            onRemove={() => props.onRemove(line)}
          />
        ),
      )}
    </ul>
  );
}

export function PointsOffer({
  totals,
  rewardValue,
  applied,
  onApplied,
}: {
  totals: CartTotals;
  rewardValue: number;
  applied: boolean;
  onApplied: (applied: boolean) => void;
}) {
  if (totals.rewards < 1) return null;
  const amount = formatMoney(totals.rewards * rewardValue);
  return applied ? (
    <button type="button" className="sales-points sales-points--on" onClick={() => onApplied(false)}>
      <strong>Premio aplicado</strong>
      <span>−{amount} en esta compra · toca para quitar</span>
      <span className="sales-points__action">Quitar</span>
    </button>
  ) : (
    <button type="button" className="sales-points" onClick={() => onApplied(true)}>
      <strong>Tiene {amount} de descuento</strong>
      <span>Acumulado de visitas anteriores · toca para usarlo</span>
      <span className="sales-points__action">Usar {amount}</span>
    </button>
  );
}

export function TotalsBlock({ totals, globalDiscount }: { totals: CartTotals; globalDiscount: Discount }) {
  const anyDiscount = totals.globalDiscount > 0 || totals.pointsDiscount > 0;
  return (
    <dl className="sales-totals">
      {anyDiscount && (
        <>
          <dt>Subtotal</dt>
          <dd>{formatMoney(totals.subtotal)}</dd>
        </>
      )}
      {totals.globalDiscount > 0 && (
        <>
          <dt>
            {globalDiscount.type === 'percent'
              ? `Descuento (${String(globalDiscount.value).replace('.', ',')}%)`
              : 'Descuento al total'}
          </dt>
          <dd>−{formatMoney(totals.globalDiscount)}</dd>
        </>
      )}
      {totals.pointsDiscount > 0 && (
        <>
          <dt>Descuento por puntos 🎁</dt>
          <dd>−{formatMoney(totals.pointsDiscount)}</dd>
        </>
      )}
      <dt>Neto</dt>
      <dd>{formatMoney(totals.net)}</dd>
      <dt>IVA (19%)</dt>
      <dd>{formatMoney(totals.iva)}</dd>
      <dt className="sales-totals__total">Total</dt>
      <dd className="sales-totals__total">{formatMoney(totals.total)}</dd>
    </dl>
  );
}

export function SellerSelect({
  sellers,
  chosen,
  flagged,
  onChoose,
}: {
  sellers: Seller[];
  chosen: number | null;
  flagged: boolean;
  onChoose: (id: number) => void;
}) {
  return (
    <label className={`sales-seller${flagged ? ' sales-seller--flagged' : ''}`}>
      <span>Atiende</span>
      <select
        value={chosen === null ? '' : String(chosen)}
        aria-invalid={flagged}
        onChange={(event) => onChoose(Number(event.currentTarget.value))}
      >
        <option value="" disabled>
          Selecciona quién atiende…
        </option>
        {sellers.map((seller) => (
          <option key={seller.id} value={seller.id}>
            {sellerLabel(seller)}
          </option>
        ))}
      </select>
    </label>
  );
}
