import { resolveImageUrl } from '../core/api';
import { highlightPieces, type TextPiece } from './catalog/highlight';
import { priceLabel, stockLabel, variantLabel } from './catalog/labels';
import { normalizeText, stripZeros } from './catalog/normalize';
import { type GridItem, groupSummary, type VariantIndex } from './catalog/variants';
import type { PosProduct, VariantGroup } from './types';

export const GRID_STEP = 120;

export function Highlighted({ pieces }: { pieces: TextPiece[] }) {
  return (
    <>
      {pieces.map((piece, i) =>
        piece.marked ? (
          // biome-ignore lint/suspicious/noArrayIndexKey: pieces of one text never reorder
          <mark key={i}>{piece.text}</mark>
        ) : (
          // biome-ignore lint/suspicious/noArrayIndexKey: pieces of one text never reorder
          <span key={i}>{piece.text}</span>
        ),
      )}
    </>
  );
}

function containsQuery(code: string, q: string): boolean {
  if (code === '' || q === '') return false;
  const c = normalizeText(code);
  if (c.includes(q)) return true;
  const cz = stripZeros(c);
  const qz = stripZeros(q);
  return qz !== '' && cz.includes(qz);
}

/** The code a tile shows: the barcode when the search found the product by it and not by its SKU. */
export function secondaryCode(product: PosProduct, query: string): string {
  const q = normalizeText(query).trim();
  const barcode = product.barcode ?? '';
  if (barcode !== '' && barcode !== product.sku && containsQuery(barcode, q) && !containsQuery(product.sku ?? '', q)) {
    return barcode;
  }
  return product.sku ?? '';
}

function Picture({ url, alt }: { url: string | null | undefined; alt: string }) {
  const src = resolveImageUrl(url);
  return (
    <span className="sales-tile__picture" aria-hidden={src ? undefined : true}>
      {src ? <img src={src} alt={alt} loading="lazy" /> : null}
    </span>
  );
}

interface TileProps {
  product: PosProduct;
  group: VariantGroup | undefined;
  query: string;
  branchId: number | null;
  onAdd: (product: PosProduct) => void;
}

function ProductTile({ product, group, query, branchId, onAdd }: TileProps) {
  const stock = stockLabel(product, branchId);
  const code = secondaryCode(product, query);
  const variant = variantLabel(product, group);
  return (
    <button
      type="button"
      className={`sales-tile${stock.tone === 'none' ? ' sales-tile--dimmed' : ''}`}
      data-product-id={product.id}
      onClick={() => onAdd(product)}
    >
      <Picture url={product.image_url} alt={product.name} />
      <span className="sales-tile__name">
        <Highlighted pieces={highlightPieces(product.name, query)} />
      </span>
      <span className="sales-tile__secondary">
        <Highlighted pieces={highlightPieces(code, query)} />
        {variant !== '' && <span className="sales-tile__variant"> · {variant}</span>}
      </span>
      <span className="sales-tile__foot">
        <span className={`sales-tile__stock sales-tile__stock--${stock.tone}`} title={stock.tooltip}>
          {stock.text}
        </span>
        <span className="sales-tile__price">{priceLabel(product)}</span>
      </span>
    </button>
  );
}

interface GroupTileProps {
  group: VariantGroup;
  members: PosProduct[];
  query: string;
  branchId: number | null;
  onOpen: (group: VariantGroup, members: PosProduct[]) => void;
}

function GroupTile({ group, members, query, branchId, onOpen }: GroupTileProps) {
  const summary = groupSummary(group, members, branchId);
  return (
    <button
      type="button"
      className="sales-tile sales-tile--group"
      data-group-id={group.id}
      disabled={summary.disabled}
      onClick={() => onOpen(group, members)}
    >
      <Picture url={summary.imageUrl} alt={group.name} />
      <span className="sales-tile__count">{summary.countLabel}</span>
      <span className="sales-tile__name">
        <Highlighted pieces={highlightPieces(group.name, query)} />
      </span>
      <span className="sales-tile__foot">
        <span className="sales-tile__stock">{summary.stockText}</span>
        <span className="sales-tile__price">{summary.price}</span>
      </span>
    </button>
  );
}

export interface ProductGridProps {
  /** The entries shown so far. */
  items: GridItem[];
  /** How many entries the whole grid has. */
  total: number;
  onShowMore: () => void;
  query: string;
  branchId: number | null;
  variants: VariantIndex;
  /** An archived product whose exact code is the search text, for the empty grid. */
  archivedMatch: PosProduct | null;
  onAdd: (product: PosProduct) => void;
  onOpenGroup: (group: VariantGroup, members: PosProduct[]) => void;
}

export function ProductGrid({
  items,
  total,
  onShowMore,
  query,
  branchId,
  variants,
  archivedMatch,
  onAdd,
  onOpenGroup,
}: ProductGridProps) {
  if (items.length === 0) {
    return (
      <div className="sales-grid__empty">
        {archivedMatch ? (
          <>
            <strong>{archivedMatch.name}</strong>
            <p>Está archivado. Reactívalo desde Inventario para poder venderlo.</p>
          </>
        ) : (
          <p>No hay productos para esta búsqueda.</p>
        )}
      </div>
    );
  }
  const visible = items;
  const remaining = total - items.length;
  return (
    <>
      <div className="sales-grid">
        {visible.map((item) =>
          item.kind === 'product' ? (
            <ProductTile
              key={`p${item.product.id}`}
              product={item.product}
              group={
                item.product.variant_group_id != null ? variants.groups.get(item.product.variant_group_id) : undefined
              }
              query={query}
              branchId={branchId}
              onAdd={onAdd}
            />
          ) : (
            <GroupTile
              key={`g${item.group.id}`}
              group={item.group}
              members={item.members}
              query={query}
              branchId={branchId}
              onOpen={onOpenGroup}
            />
          ),
        )}
      </div>
      {remaining > 0 && (
        <button type="button" className="sales-grid__more" onClick={onShowMore}>
          Mostrar más ({remaining} restantes)
        </button>
      )}
    </>
  );
}

export function CategoryChips({
  chips,
  chosen,
  onChoose,
}: {
  chips: string[];
  chosen: string;
  onChoose: (category: string) => void;
}) {
  if (chips.length === 0) return null;
  return (
    <div className="sales-chips" role="toolbar" aria-label="Categorías">
      {chips.map((chip) => (
        <button
          key={chip}
          type="button"
          className={`sales-chip${chip === chosen ? ' sales-chip--on' : ''}`}
          aria-pressed={chip === chosen}
          onClick={() => onChoose(chip)}
        >
          {chip}
        </button>
      ))}
    </div>
  );
}
