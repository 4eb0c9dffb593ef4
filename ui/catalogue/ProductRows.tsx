// The rows of the inventory list: a table on wide windows, cards on narrow ones. Owners edit the
// name, SKU and price in place; everyone prints labels.
import { resolveImageUrl } from '../core/api';
import { formatMoney } from '../core/money';
import { InlineEdit } from './InlineEdit';
import type { EditOutcome } from './inPlaceEdit';
import { type AdjustHandler, StockCell } from './StockCell';
import { marginFor, suggestedPrice } from './suggestedPrice';
import type { Product, StockBranch } from './types';

type Change = Extract<EditOutcome, { kind: 'save' }>['change'];

export interface RowContext {
  owner: boolean;
  canAddPhoto: boolean;
  branches: StockBranch[];
  visible: StockBranch[];
  margins: Record<string, number>;
  labelPrinter: string | null;
  printingId: number | null;
  applyingId: number | null;
  /** Supplier selection mode: the chosen ids; null outside it. */
  selected: Set<number> | null;
  onToggleSelected: (product: Product) => void;
  onSave: (product: Product, change: Change) => Promise<void>;
  onApplySuggested: (product: Product, price: number) => void;
  onEdit: (product: Product) => void;
  onDetail: (product: Product) => void;
  onPrintLabel: (product: Product) => void;
  onArchive: (product: Product) => void;
  onRestore: (product: Product) => void;
  onDelete: (product: Product) => void;
  onAddPhoto: (product: Product) => void;
  onEnlarge: (product: Product) => void;
  /** Owners: the quick +/− of one branch. */
  onAdjust?: AdjustHandler;
  /** Owners with two or more branches: a new transfer starting with this product. */
  onTransfer?: (product: Product) => void;
}

function Photo({ product, context }: { product: Product; context: RowContext }) {
  if (product.image_url) {
    return (
      <button
        type="button"
        className="inv-thumb"
        aria-label={`Ampliar foto de ${product.name}`}
        onClick={() => context.onEnlarge(product)}
      >
        <img src={resolveImageUrl(product.image_url)} alt="" />
      </button>
    );
  }
  if (context.canAddPhoto) {
    return (
      <button
        type="button"
        className="inv-thumb inv-thumb--empty"
        aria-label={`Agregar foto a ${product.name}`}
        onClick={() => context.onAddPhoto(product)}
      >
        Agregar foto
      </button>
    );
  }
  return <span className="inv-thumb inv-thumb--empty" aria-hidden="true" />;
}

function NameCell({ product, context }: { product: Product; context: RowContext }) {
  const save = (change: Change) => context.onSave(product, change);
  return (
    <div className="inv-name">
      {context.selected && (
        <input
          type="checkbox"
          aria-label={`Marcar ${product.name}`}
          checked={context.selected.has(product.id)}
          onChange={() => context.onToggleSelected(product)}
        />
      )}
      <Photo product={product} context={context} />
      <div className="inv-name__texts">
        {context.owner ? (
          <InlineEdit field="name" product={product} onSave={save} className="inv-name__name">
            {product.name}
          </InlineEdit>
        ) : (
          <span className="inv-name__name">{product.name}</span>
        )}
        {context.owner ? (
          <InlineEdit field="sku" product={product} onSave={save} className="inv-muted">
            {product.sku}
          </InlineEdit>
        ) : (
          <span className="inv-muted">{product.sku}</span>
        )}
        {product.brand && <span className="inv-muted">{product.brand}</span>}
        {context.selected && <span className="inv-muted">{product.supplier_name || 'sin proveedor'}</span>}
      </div>
    </div>
  );
}

function Categories({ product }: { product: Product }) {
  const listed = product.categories?.length
    ? product.categories
    : product.category
      ? [{ name: product.category, is_primary: true }]
      : [];
  if (listed.length === 0) return <span className="inv-muted">—</span>;
  return (
    <ul className="inv-chips">
      {listed.map((entry) => (
        <li key={entry.name} className={entry.is_primary ? 'inv-chip inv-chip--primary' : 'inv-chip'}>
          {entry.name}
        </li>
      ))}
    </ul>
  );
}

function PriceCell({ product, context }: { product: Product; context: RowContext }) {
  const perUnit = product.sale_mode === 'bulk' && product.sale_unit ? `/${product.sale_unit}` : '';
  const suggestion =
    context.owner && product.price === 0
      ? suggestedPrice(product.cost, marginFor(context.margins, product.category))
      : null;
  return (
    <div className="inv-price">
      {context.owner ? (
        <InlineEdit
          field="price"
          product={product}
          shownText={`${formatMoney(product.price)}${perUnit}`}
          onSave={(change) => context.onSave(product, change)}
        >
          {formatMoney(product.price)}
          {perUnit}
        </InlineEdit>
      ) : (
        <span>
          {formatMoney(product.price)}
          {perUnit}
        </span>
      )}
      {typeof product.cost === 'number' && product.cost > 0 && (
        <span className="inv-muted">
          costo {formatMoney(product.cost)}
          {perUnit}
        </span>
      )}
      {suggestion !== null && (
        <button
          type="button"
          className="inv-button inv-button--small"
          title="Aplica costo × margen y redondea a $X.990"
          disabled={context.applyingId !== null}
          onClick={() => context.onApplySuggested(product, suggestion)}
        >
          Sugerido: {formatMoney(suggestion)}
        </button>
      )}
    </div>
  );
}

function Actions({ product, context }: { product: Product; context: RowContext }) {
  const printing = context.printingId === product.id;
  const labelTitle = context.labelPrinter
    ? `Imprimir etiqueta en ${context.labelPrinter}`
    : 'Imprimir etiqueta (abre diálogo del navegador)';
  return (
    <div className="inv-actions">
      <button type="button" className="inv-button inv-button--small" onClick={() => context.onDetail(product)}>
        Ver detalle
      </button>
      {context.owner && (
        <button type="button" className="inv-button inv-button--small" onClick={() => context.onEdit(product)}>
          Editar
        </button>
      )}
      <button
        type="button"
        className="inv-button inv-button--small"
        title={labelTitle}
        aria-label={printing ? 'Imprimiendo etiqueta…' : labelTitle}
        disabled={context.printingId !== null}
        onClick={() => context.onPrintLabel(product)}
      >
        {printing ? 'Imprimiendo etiqueta…' : 'Etiqueta'}
      </button>
      {context.onTransfer && product.is_active && product.total_stock > 0 && context.branches.length >= 2 && (
        <button
          type="button"
          className="inv-button inv-button--small"
          title="Mover stock entre sucursales"
          onClick={() => context.onTransfer?.(product)}
        >
          Mover stock
        </button>
      )}
      {context.owner &&
        (product.is_active ? (
          <button type="button" className="inv-button inv-button--small" onClick={() => context.onArchive(product)}>
            Desactivar
          </button>
        ) : (
          <>
            <button type="button" className="inv-button inv-button--small" onClick={() => context.onRestore(product)}>
              Reactivar
            </button>
            <button
              type="button"
              className="inv-button inv-button--small inv-button--danger-text"
              onClick={() => context.onDelete(product)}
            >
              Borrar definitivamente
            </button>
          </>
        ))}
    </div>
  );
}

function State({ product }: { product: Product }) {
  return product.is_active ? (
    <span className="inv-pill inv-pill--fine">Activo</span>
  ) : (
    <span className="inv-pill inv-pill--out">Inactivo</span>
  );
}

export function ProductTable({ products, context }: { products: Product[]; context: RowContext }) {
  return (
    <table className="inv-table">
      <thead>
        <tr>
          <th scope="col">Producto</th>
          <th scope="col">Categoría</th>
          <th scope="col">Precio</th>
          <th scope="col">Stock</th>
          <th scope="col">Estado</th>
          <th scope="col">
            <span className="inv-sr-only">Acciones</span>
          </th>
        </tr>
      </thead>
      <tbody>
        {products.map((product) => (
          <tr
            key={product.id}
            data-product-id={product.id}
            className={product.is_active ? 'inv-row' : 'inv-row inv-row--archived'}
          >
            <td>
              <NameCell product={product} context={context} />
            </td>
            <td>
              <Categories product={product} />
            </td>
            <td>
              <PriceCell product={product} context={context} />
            </td>
            <td>
              <StockCell
                product={product}
                branches={context.branches}
                visible={context.visible}
                onAdjust={context.onAdjust}
              />
            </td>
            <td>
              <State product={product} />
            </td>
            <td>
              <Actions product={product} context={context} />
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function ProductCards({ products, context }: { products: Product[]; context: RowContext }) {
  return (
    <ul className="inv-cards">
      {products.map((product) => (
        <li
          key={product.id}
          data-product-id={product.id}
          className={product.is_active ? 'inv-card' : 'inv-card inv-card--archived'}
        >
          <NameCell product={product} context={context} />
          <PriceCell product={product} context={context} />
          <StockCell
            product={product}
            branches={context.branches}
            visible={context.visible}
            onAdjust={context.onAdjust}
          />
          <div className="inv-card__foot">
            <Categories product={product} />
            <State product={product} />
          </div>
          <Actions product={product} context={context} />
        </li>
      ))}
    </ul>
  );
}
