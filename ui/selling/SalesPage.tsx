// The counter: find products by typing or scanning, build the cart, see the totals and charge.
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { LoadingPanel } from '../core/LoadingPanel';
import { formatMoney } from '../core/money';
import { useSession } from '../core/session';
import { BulkQuantityDialog } from './BulkQuantityDialog';
import { CartLines, PointsOffer, SellerSelect, TotalsBlock } from './CartPanel';
import { branchName, activeBranchId as chooseActiveBranch } from './cart/activeBranch';
import { confirmBulkQuantity } from './cart/bulk';
import type { CheckoutHandoff, LinkedCustomer } from './cart/handoff';
import {
  addProduct,
  type CartChange,
  confirmOverSell,
  type OverSellRequest,
  removeCatalogLine,
  setLineQuantity,
  updateCatalogLine,
} from './cart/lines';
import { canUseOpenSale, newOpenLine, openLineLimit } from './cart/openLine';
import { defaultSeller, SELLER_REQUIRED_MESSAGE, sellerSelectionMode } from './cart/sellers';
import { cartTotals, type PointsReward } from './cart/totals';
import { buildCatalogIndexes } from './catalog/codeIndex';
import {
  archivedMessage,
  createScanInput,
  notFoundMessage,
  resolveScan,
  type ScanMode,
  type ScanNotice,
  scanNoticeLines,
} from './catalog/scan';
import {
  ALL_CATEGORIES,
  categoryChips,
  listedProducts,
  listProducts,
  searchIndexFor,
  walkListing,
} from './catalog/search';
import { buildVariantIndex, gridFor } from './catalog/variants';
import { DiscountEditor } from './DiscountEditor';
import { OpenLineDialog } from './OpenLineDialog';
import { OverSellDialog } from './OverSellDialog';
import { CategoryChips, GRID_STEP, ProductGrid } from './ProductGrid';
import { SuggestionsPanel } from './SuggestionsPanel';
import type { CartLine, CatalogLine, Discount, OpenLine, PosProduct, VariantGroup } from './types';
import { useCatalog } from './useCatalog';
import { dayCounterText, useSellers, useSuggestions, useTodayCount } from './useSalesData';
import { VariantPicker } from './VariantPicker';
import './SalesPage.css';

export const SEARCH_PLACEHOLDER = 'Pistolear o buscar por SKU, nombre, código…';
export const CATALOG_STALE_BANNER = 'No se pudo actualizar el catálogo. Estás viendo la última copia de este equipo.';
export const CHECKOUT_UNAVAILABLE = 'El cobro todavía no está disponible en esta versión de Quelmora.';

export function exchangeUnavailableMessage(saleNumber: number): string {
  return `Leíste el ticket de cambio de la venta #${saleNumber}, pero los cambios todavía no están disponibles en esta versión de Quelmora.`;
}

const NO_DISCOUNT: Discount = { value: 0, type: 'amount' };

export interface SalesPageProps {
  /** Checkout: receives what the cart hands over when the charge button is pressed. */
  onCharge?: (handoff: CheckoutHandoff) => void;
  /** Opens the exchange of a sale from the code of its exchange ticket. */
  onExchange?: (saleNumber: number) => void;
  /** The customer linked by checkout, for the points reward. */
  linkedCustomer?: LinkedCustomer | null;
  /** A sale of this cart is being created. */
  processing?: boolean;
}

function positive(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export function SalesPage({ onCharge, onExchange, linkedCustomer = null, processing = false }: SalesPageProps) {
  const { user, company, branches, selectedBranchId, selectBranch } = useSession();
  const companyId = typeof company?.id === 'number' ? company.id : null;
  const branchId = chooseActiveBranch(user, branches, selectedBranchId);
  const activeBranch = branches.find((branch) => branch.id === branchId);
  const nameOf = useCallback((id: number) => branchName(branches, id), [branches]);

  const { catalog, loading, error: catalogError, reload } = useCatalog(companyId);
  const products = catalog?.products ?? [];
  const searchIndex = useMemo(() => searchIndexFor(catalog?.products ?? []), [catalog]);
  const indexes = useMemo(() => buildCatalogIndexes(catalog?.products ?? [], catalog?.archived ?? []), [catalog]);
  const variantIndex = useMemo(
    () => buildVariantIndex(catalog?.products ?? [], catalog?.variant_groups ?? []),
    [catalog],
  );
  const chips = useMemo(() => categoryChips(catalog?.products ?? []), [catalog]);

  const [search, setSearch] = useState('');
  const [category, setCategory] = useState(ALL_CATEGORIES);
  const [shown, setShown] = useState(GRID_STEP);
  const [notice, setNotice] = useState<ScanNotice | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [lines, setLinesState] = useState<CartLine[]>([]);
  const [globalDiscount, setGlobalDiscount] = useState<Discount>(NO_DISCOUNT);
  const [globalOpen, setGlobalOpen] = useState(false);
  const [rewardApplied, setRewardApplied] = useState(false);
  const [sellerId, setSellerId] = useState<number | null>(null);
  const [sellerFlagged, setSellerFlagged] = useState(false);
  const [bulk, setBulk] = useState<{ product: PosProduct; line: CatalogLine | null } | null>(null);
  const [overSell, setOverSell] = useState<OverSellRequest | null>(null);
  const [picker, setPicker] = useState<{ group: VariantGroup; members: PosProduct[] } | null>(null);
  const [openLineEditor, setOpenLineEditor] = useState<{ line: OpenLine | null } | null>(null);
  const searchField = useRef<HTMLInputElement>(null);
  const refocus = () => searchField.current?.focus();

  // The cart as of the last change, for changes that follow each other faster than a render
  // (a scanner reading two labels in a row).
  const linesRef = useRef(lines);

  // A cart never crosses companies (a support session entering another shop, say).
  const [cartCompany, setCartCompany] = useState(companyId);
  if (cartCompany !== companyId) {
    setCartCompany(companyId);
    linesRef.current = [];
    setLinesState([]);
    setGlobalDiscount(NO_DISCOUNT);
    setGlobalOpen(false);
    setRewardApplied(false);
    setSearch('');
    setCategory(ALL_CATEGORIES);
    setNotice(null);
    setError(null);
  }
  const setLines = useCallback((next: CartLine[]) => {
    linesRef.current = next;
    setLinesState(next);
  }, []);

  const deferredSearch = useDeferredValue(search);
  const listing = useMemo(
    () => walkListing(searchIndex, deferredSearch, category),
    [searchIndex, deferredSearch, category],
  );
  const groupVariants = company?.inventory_group_variants !== false;
  const grid = useMemo(
    () => gridFor(listing, searchIndex, variantIndex, groupVariants, shown),
    [listing, searchIndex, variantIndex, groupVariants, shown],
  );
  const archivedMatch = indexes.archived.exact.get(deferredSearch.trim().toLowerCase()) ?? null;

  // Sellers ------------------------------------------------------------------------------------
  const sellers = useSellers(branchId);
  const mode = sellerSelectionMode(company?.seller_selection_mode);
  const userId = user?.id ?? null;
  useEffect(() => {
    if (sellers === null) return;
    setSellerId(defaultSeller(sellers, mode, userId));
    setSellerFlagged(false);
  }, [sellers, mode, userId]);

  const today = useTodayCount();

  // Totals ---------------------------------------------------------------------------------------
  const reward: PointsReward | null = useMemo(() => {
    const threshold = positive(company?.points_reward_threshold);
    const rewardValue = positive(company?.points_reward_value);
    if (company?.points_enabled !== true || threshold === 0 || rewardValue === 0 || !linkedCustomer) return null;
    return { threshold, rewardValue, balance: positive(linkedCustomer.points_balance) };
  }, [company, linkedCustomer]);
  const totals = useMemo(
    () => cartTotals(lines, globalDiscount, reward, rewardApplied),
    [lines, globalDiscount, reward, rewardApplied],
  );

  const productIds = useMemo(
    () => lines.flatMap((line) => (line.kind === 'catalog' ? [line.product.id] : [])),
    [lines],
  );
  const suggestions = useSuggestions(productIds, branchId, company?.pos_suggestions_enabled !== false);

  // Adding -------------------------------------------------------------------------------------
  const apply = useCallback(
    (change: CartChange) => {
      if (change.kind === 'cart') setLines(change.lines);
      else if (change.kind === 'bulk') setBulk({ product: change.product, line: change.line });
      else setOverSell(change.request);
    },
    [setLines],
  );

  const add = useCallback(
    (product: PosProduct) => {
      setError(null);
      setNotice(null);
      // The field stays ready for the next scan; a dialog that opens takes the focus after this.
      searchField.current?.focus();
      apply(addProduct(linesRef.current, product, branchId));
    },
    [apply, branchId],
  );

  const addSuggested = useCallback(
    (product: PosProduct) => add(products.find((candidate) => candidate.id === product.id) ?? product),
    [add, products],
  );

  // Scanning -----------------------------------------------------------------------------------
  const resolveRef = useRef<(text: string, mode: ScanMode) => void>(() => undefined);
  resolveRef.current = (text: string, scanMode: ScanMode) => {
    const listed = () => listedProducts(listProducts(searchIndex, text, category));
    const result = resolveScan(text, scanMode, { indexes, listed });
    switch (result.kind) {
      case 'exchange':
        setSearch('');
        if (onExchange) onExchange(result.saleNumber);
        else setError(exchangeUnavailableMessage(result.saleNumber));
        return;
      case 'add':
        add(result.product);
        setSearch('');
        setShown(GRID_STEP);
        if (result.notice) setNotice(result.notice);
        return;
      case 'archived':
        setNotice(null);
        setError(archivedMessage(result.product));
        setSearch('');
        setShown(GRID_STEP);
        return;
      case 'ambiguous':
        setNotice(result.notice);
        setSearch(result.field);
        setShown(GRID_STEP);
        return;
      case 'not-found':
        setError(notFoundMessage(result.text));
        return;
      default:
        return;
    }
  };
  const scanInput = useMemo(() => createScanInput((text, scanMode) => resolveRef.current(text, scanMode)), []);
  useEffect(() => () => scanInput.cancel(), [scanInput]);

  useEffect(() => {
    searchField.current?.focus();
  }, []);

  // Cart actions -------------------------------------------------------------------------------
  function clearCart() {
    setLines([]);
    setError(null);
    setGlobalDiscount(NO_DISCOUNT);
    setGlobalOpen(false);
  }

  function charge() {
    if (lines.length === 0 || processing) return;
    setError(null);
    if (mode === 'required' && sellers !== null && sellers.length > 0 && sellerId === null) {
      setError(SELLER_REQUIRED_MESSAGE);
      setSellerFlagged(true);
      return;
    }
    const handoff: CheckoutHandoff = {
      lines,
      globalDiscount,
      pointsToRedeem: totals.pointsToRedeem,
      total: totals.total,
      sellerId,
      branchId,
    };
    if (onCharge) onCharge(handoff);
    else setError(CHECKOUT_UNAVAILABLE);
  }

  const showOpenSale = canUseOpenSale(user, company);
  const showSellers = mode !== 'silent' && sellers !== null && sellers.length > 0;
  const isOwner = user?.role === 'owner';

  return (
    <div className="sales-page">
      <section className="sales-catalog">
        <header className="sales-header">
          <span className="sales-header__label">Vendiendo en</span>{' '}
          {isOwner && branches.length > 1 ? (
            <select
              className="sales-header__branch"
              title="Cambiar de sucursal"
              aria-label="Cambiar de sucursal"
              value={branchId === null ? '' : String(branchId)}
              onChange={(event) => selectBranch(Number(event.currentTarget.value))}
            >
              {branches.map((branch) => (
                <option key={branch.id} value={branch.id}>
                  {branch.name}
                </option>
              ))}
            </select>
          ) : (
            <strong className="sales-header__branch">{activeBranch?.name ?? 'Sin sucursal'}</strong>
          )}
        </header>
        <input
          ref={searchField}
          className="sales-search"
          type="text"
          aria-label="Buscar productos"
          placeholder={SEARCH_PLACEHOLDER}
          autoComplete="off"
          spellCheck={false}
          value={search}
          onChange={(event) => {
            const text = event.currentTarget.value;
            setSearch(text);
            setShown(GRID_STEP);
            setNotice(null);
            scanInput.changed(text);
          }}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              scanInput.enter(event.currentTarget.value);
            }
          }}
        />
        {notice && (
          <div className={`sales-notice sales-notice--${notice.kind}`} role="status">
            {scanNoticeLines(notice).map((text) => (
              <p key={text}>{text}</p>
            ))}
            {notice.kind === 'ambiguous' && (
              <button type="button" onClick={() => setNotice(null)}>
                Cerrar
              </button>
            )}
          </div>
        )}
        {error && (
          <p className="sales-error" role="alert">
            {error}
          </p>
        )}
        {catalogError && catalog && <p className="sales-banner">{CATALOG_STALE_BANNER}</p>}
        <LoadingPanel loading={!catalog && loading} error={catalog ? null : catalogError} onRetry={reload} rows={4}>
          {catalog && (
            <>
              <CategoryChips
                chips={chips}
                chosen={category}
                onChoose={(chip) => {
                  setCategory(chip);
                  setShown(GRID_STEP);
                }}
              />
              <ProductGrid
                items={grid.items}
                total={grid.total}
                onShowMore={() => setShown((n) => n + GRID_STEP)}
                query={deferredSearch}
                branchId={branchId}
                variants={variantIndex}
                archivedMatch={archivedMatch}
                onAdd={add}
                onOpenGroup={(group, members) => setPicker({ group, members })}
              />
            </>
          )}
        </LoadingPanel>
      </section>

      <aside className="sales-cart" aria-label="Carrito">
        <header className="sales-cart__head">
          <strong>Venta nueva</strong> <span className="sales-cart__counter">{dayCounterText(today.count)}</span>
        </header>
        {showSellers && sellers && (
          <SellerSelect
            sellers={sellers}
            chosen={sellerId}
            flagged={sellerFlagged}
            onChoose={(id) => {
              setSellerId(id);
              setSellerFlagged(false);
            }}
          />
        )}
        <CartLines
          lines={lines}
          branchNameOf={nameOf}
          onQuantity={(productId, qty) => {
            setError(null);
            apply(setLineQuantity(linesRef.current, productId, qty, branchId));
          }}
          onEditBulk={(line) => setBulk({ product: line.product, line })}
          onRemove={(line) =>
            setLines(
              line.kind === 'catalog'
                ? removeCatalogLine(linesRef.current, line.product.id)
                : linesRef.current.filter((other) => other !== line),
            )
          }
          onLinePatch={(productId, patch) => setLines(updateCatalogLine(linesRef.current, productId, patch))}
          onEditOpenLine={(line) => setOpenLineEditor({ line })}
        />
        <div className="sales-cart__actions">
          {showOpenSale && (
            <button type="button" onClick={() => setOpenLineEditor({ line: null })}>
              Venta libre
            </button>
          )}
          {lines.length > 0 && (
            <button type="button" onClick={clearCart}>
              Limpiar carrito
            </button>
          )}
        </div>
        {lines.length > 0 &&
          (globalOpen ? (
            <div className="sales-cart__discount">
              <button
                type="button"
                className="sales-link"
                onClick={() => {
                  setGlobalOpen(false);
                  setGlobalDiscount(NO_DISCOUNT);
                }}
              >
                - Quitar descuento al total
              </button>
              <DiscountEditor label="Descuento al total" value={globalDiscount} onChange={setGlobalDiscount} />
            </div>
          ) : (
            <button type="button" className="sales-link" onClick={() => setGlobalOpen(true)}>
              % Agregar descuento al total
            </button>
          ))}
        {reward && (
          <PointsOffer
            totals={totals}
            rewardValue={reward.rewardValue}
            applied={rewardApplied}
            onApplied={setRewardApplied}
          />
        )}
        <TotalsBlock totals={totals} globalDiscount={globalDiscount} />
        <button type="button" className="sales-charge" disabled={lines.length === 0 || processing} onClick={charge}>
          {processing ? 'Procesando…' : `Cobrar ${formatMoney(totals.total)}`}
        </button>
        <SuggestionsPanel sections={suggestions} onAdd={addSuggested} />
      </aside>

      {bulk && (
        <BulkQuantityDialog
          product={bulk.product}
          line={bulk.line}
          activeBranchId={branchId}
          branchName={nameOf}
          onCancel={() => {
            setBulk(null);
            refocus();
          }}
          onConfirm={(thousandths) => {
            const result = confirmBulkQuantity(linesRef.current, bulk.product, thousandths, branchId);
            setBulk(null);
            refocus();
            if (result.kind === 'cart') setLines(result.lines);
            else setError(result.message);
          }}
        />
      )}
      {overSell && (
        <OverSellDialog
          request={overSell}
          onCancel={() => {
            setOverSell(null);
            refocus();
          }}
          onConfirm={() => {
            setLines(confirmOverSell(linesRef.current, overSell));
            setOverSell(null);
            refocus();
          }}
        />
      )}
      {picker && (
        <VariantPicker
          group={picker.group}
          members={picker.members}
          branchId={branchId}
          onClose={() => {
            setPicker(null);
            refocus();
          }}
          onChoose={(product) => {
            setPicker(null);
            add(product);
          }}
        />
      )}
      {openLineEditor && (
        <OpenLineDialog
          line={openLineEditor.line}
          user={user}
          limit={openLineLimit(user, company, lines, openLineEditor.line?.id ?? null)}
          onCancel={() => {
            setOpenLineEditor(null);
            refocus();
          }}
          onSave={(description, amount) => {
            const editing = openLineEditor.line;
            if (editing) {
              setLines(
                linesRef.current.map((line) =>
                  line.kind === 'open' && line.id === editing.id ? { ...line, description, amount } : line,
                ),
              );
            } else {
              setLines([...linesRef.current, newOpenLine(description, amount)]);
            }
            setOpenLineEditor(null);
            refocus();
          }}
        />
      )}
    </div>
  );
}
