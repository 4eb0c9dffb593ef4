// "/inventario": the company's catalogue with the stock of each product per branch. The service
// filters, sorts and pages the list; the screen sends the filters and shows the page it gets.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { ApiError, resolveImageUrl } from '../core/api';
import { LoadingPanel } from '../core/LoadingPanel';
import { formatMoney } from '../core/money';
import { errorMessage, useSession } from '../core/session';
import { useToast } from '../core/Toast';
import { printProductLabel } from '../printing/productLabel';
import { Dialog } from '../selling/Dialog';
import { AdjustStockPopover, type AdjustTarget } from './AdjustStockPopover';
import {
  deactivateProduct,
  deleteProductPermanent,
  downloadInventoryXlsx,
  getCategoryMargins,
  getProductCounts,
  getProductDeleteImpact,
  listConnectors,
  listProducts,
  listStockBranches,
  type ProductFilters,
  updateProduct,
} from './api';
import { BranchFilter } from './BranchFilter';
import { BulkSupplierDialog, SelectionBar } from './BulkSupplier';
import {
  branchButtonLabel,
  effectiveHidden,
  emptyListText,
  noticeHead,
  noticeTail,
  readHiddenBranches,
  visibleBranches,
  writeHiddenBranches,
} from './branchVisibility';
import { CatalogueSummaryPanel } from './CatalogueSummaryPanel';
import { CategoryAdminDialog } from './CategoryAdminDialog';
import { type Confirmation, ConfirmDialog } from './ConfirmDialog';
import { DistributionDialog } from './DistributionDialog';
import { deletionSteps } from './deletion';
import { ProductDetailDialog } from './ProductDetailDialog';
import { ProductFormDialog } from './ProductFormDialog';
import { ProductCards, ProductTable, type RowContext } from './ProductRows';
import { QuickPhotoDialog } from './QuickPhotoDialog';
import { TransferDialog } from './TransferDialog';
import { transferDoneText } from './transferToasts';
import type { Connector, Product, ProductCounts, ProductPage, Scope, ShowFilter, SortKey, StockBranch } from './types';
import { useNarrowWindow } from './useNarrowWindow';
import { ZeroStockArchiveButton } from './ZeroStockArchive';
import './inventory.css';

export const LOAD_FAILED = 'No se pudo cargar el catálogo.';

const SORTS: Array<[SortKey, string]> = [
  ['recent', 'Más nuevos primero'],
  ['oldest', 'Más antiguos primero'],
  ['name', 'Nombre (A → Z)'],
  ['priceDesc', 'Precio (mayor a menor)'],
  ['priceAsc', 'Precio (menor a mayor)'],
  ['stockDesc', 'Stock (mayor a menor)'],
  ['stockAsc', 'Stock (menor a mayor)'],
  ['category', 'Categoría (A → Z)'],
];

const SCOPES: Array<[Scope, string]> = [
  ['all', 'Todos'],
  ['active', 'Activos'],
  ['archived', 'Archivados'],
];

interface Base {
  branches: StockBranch[];
  connectors: Connector[];
  counts: ProductCounts | null;
}

type FormRequest = { mode: 'create' } | { mode: 'edit'; product: Product };

interface PendingConfirmation {
  confirmation: Confirmation;
  run: () => Promise<void>;
}

function showOptions(owner: boolean, online: 'web' | 'storefront' | null): Array<[ShowFilter, string]> {
  const options: Array<[ShowFilter, string]> = [
    ['none', 'Todo'],
    ['with_stock', 'Con stock'],
    ['no_stock', 'Sin stock'],
    ['with_photo', 'Con foto'],
    ['no_photo', 'Sin foto'],
  ];
  if (online === 'web')
    options.push(['connected', 'Publicados en la web'], ['not_connected', 'Sin publicar en la web']);
  if (online === 'storefront') options.push(['connected', 'En la vitrina'], ['not_connected', 'Fuera de la vitrina']);
  if (owner) options.push(['no_supplier', 'Sin proveedor'], ['with_supplier', 'Con proveedor']);
  return options;
}

/** The service's own words for a failed export; the screen's when it only gave a status. */
function exportFailure(failure: unknown): string {
  const fallback = 'No se pudo exportar el inventario.';
  if (!(failure instanceof ApiError)) return fallback;
  return failure.message.startsWith('No se pudo descargar el reporte') ? fallback : failure.message;
}

export function InventoryPage() {
  const { user, company, selectedBranchId } = useSession();
  const owner = user?.role === 'owner';
  const toast = useToast();
  const navigate = useNavigate();
  const narrow = useNarrowWindow();
  const [params, setParams] = useSearchParams();
  const search = params.get('q') ?? '';
  const openParam = Number(params.get('open'));
  const [scope, setScope] = useState<Scope>('all');
  const [chip, setChip] = useState('');
  const [show, setShow] = useState<ShowFilter>('none');
  const [sort, setSort] = useState<SortKey>('recent');
  const [hidden, setHidden] = useState<number[]>(readHiddenBranches);
  const [page, setPage] = useState(1);
  const [filtersOpen, setFiltersOpen] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);

  const [base, setBase] = useState<Base | null>(null);
  const [baseFailed, setBaseFailed] = useState(false);
  const [reloads, setReloads] = useState(0);
  const [list, setList] = useState<ProductPage | null>(null);
  const [listFailed, setListFailed] = useState(false);
  const [listRetry, setListRetry] = useState(0);
  const [margins, setMargins] = useState<Record<string, number>>({});

  const [form, setForm] = useState<FormRequest | null>(null);
  const [detailId, setDetailId] = useState<number | null>(null);
  const [confirming, setConfirming] = useState<PendingConfirmation | null>(null);
  const [categoriesOpen, setCategoriesOpen] = useState(false);
  const [selection, setSelection] = useState<Map<number, Product> | null>(null);
  const [assigning, setAssigning] = useState(false);
  const [photoFor, setPhotoFor] = useState<Product | null>(null);
  const [enlarged, setEnlarged] = useState<Product | null>(null);
  const [printingId, setPrintingId] = useState<number | null>(null);
  const [applyingId, setApplyingId] = useState<number | null>(null);
  const [adjusting, setAdjusting] = useState<AdjustTarget | null>(null);
  /** The new-transfer dialog, with the product it starts with (null: none). */
  const [transferOf, setTransferOf] = useState<{ product: Product | null } | null>(null);
  const [distributing, setDistributing] = useState(false);

  const baseSeq = useRef(0);
  const listSeq = useRef(0);
  const listTop = useRef<HTMLDivElement>(null);

  const reload = useCallback(() => setReloads((n) => n + 1), []);

  useEffect(() => {
    void reloads;
    const seq = ++baseSeq.current;
    Promise.all([
      listStockBranches(),
      owner ? listConnectors() : Promise.resolve([]),
      getProductCounts().catch(() => null),
    ]).then(
      ([branches, connectors, counts]) => {
        if (seq !== baseSeq.current) return;
        setBaseFailed(false);
        setBase({ branches, connectors, counts });
      },
      () => {
        if (seq === baseSeq.current) setBaseFailed(true);
      },
    );
  }, [owner, reloads]);

  useEffect(() => {
    if (!owner) return;
    let current = true;
    // Without margins there is simply no suggestion.
    getCategoryMargins()
      .then((found) => current && setMargins(found))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [owner]);

  const branches = base?.branches ?? [];
  const hiddenNow = effectiveHidden(hidden, branches);
  const visible = visibleBranches(hidden, branches);
  const visibleKey = hiddenNow.length > 0 ? visible.map((branch) => branch.id).join(',') : '';

  const filters: ProductFilters = useMemo(
    () => ({
      scope,
      q: search,
      category: chip,
      show,
      branches: visibleKey === '' ? null : visibleKey.split(',').map(Number),
    }),
    [scope, search, chip, show, visibleKey],
  );

  useEffect(() => {
    void listRetry;
    if (!base) return;
    const seq = ++listSeq.current;
    listProducts({ ...filters, sort, page }).then(
      (found) => {
        if (seq !== listSeq.current) return;
        setListFailed(false);
        setList(found);
      },
      () => {
        if (seq === listSeq.current) setListFailed(true);
      },
    );
  }, [base, filters, sort, page, listRetry]);

  // Every change of what is listed starts again at the first page.
  const changeFilter =
    <T,>(set: (value: T) => void) =>
    (value: T) => {
      set(value);
      setPage(1);
    };

  const setSearch = (text: string) => {
    setParams(
      (now) => {
        const next = new URLSearchParams(now);
        if (text === '') next.delete('q');
        else next.set('q', text);
        return next;
      },
      { replace: true },
    );
    setPage(1);
  };

  const changeHidden = (ids: number[]) => {
    setHidden(ids);
    writeHiddenBranches(ids);
    setPage(1);
  };

  const goToPage = (next: number) => {
    setPage(next);
    listTop.current?.scrollIntoView?.({ block: 'start' });
  };

  const closeDetail = () => {
    setDetailId(null);
    if (params.has('open')) {
      setParams(
        (now) => {
          const next = new URLSearchParams(now);
          next.delete('open');
          return next;
        },
        { replace: true },
      );
    }
  };

  const shownDetail = detailId ?? (Number.isInteger(openParam) && openParam > 0 ? openParam : null);
  const counts = base?.counts ?? null;
  const hasConnectors = (base?.connectors ?? []).some(
    (connector) => connector.is_active && (connector.type === 'woocommerce' || connector.type === 'shopify'),
  );
  const online = hasConnectors ? 'web' : company?.storefront_feature_enabled === true ? 'storefront' : null;
  const selectedBranch = branches.find((branch) => branch.id === selectedBranchId);
  const labelPrinter =
    (selectedBranch?.label_printer_name?.trim() || (company?.label_printer_name as string | undefined)?.trim()) ?? null;
  const canAddPhoto = owner || company?.cashier_can_add_photos === true;
  const noFilters = search === '' && chip === '' && show === 'none' && hiddenNow.length === 0;
  const companyEmpty = counts
    ? counts.active + counts.archived === 0
    : list !== null && list.total === 0 && noFilters && scope === 'all';

  // ---- actions ----

  const mergeRecord = (saved: Product) =>
    setList((now) =>
      now ? { ...now, items: now.items.map((item) => (item.id === saved.id ? { ...item, ...saved } : item)) } : now,
    );

  const saveInPlace = async (product: Product, change: Record<string, unknown>) => {
    mergeRecord(await updateProduct(product.id, change));
  };

  const applySuggested = async (product: Product, price: number) => {
    if (applyingId !== null) return;
    setApplyingId(product.id);
    try {
      mergeRecord(await updateProduct(product.id, { price }));
      toast.show(`Precio aplicado a ${product.name}: ${formatMoney(price)}.`, 'ok');
    } catch (failure) {
      toast.show(errorMessage(failure, 'No se pudo aplicar el precio.'), 'err');
    } finally {
      setApplyingId(null);
    }
  };

  const printLabel = async (product: Product) => {
    if (printingId !== null) return;
    setPrintingId(product.id);
    try {
      const outcome = await printProductLabel(product.id, labelPrinter);
      if (!outcome.ok) toast.show('No se pudo imprimir la etiqueta.', 'err');
      else if (outcome.method === 'host-zpl') toast.show('Etiqueta enviada a la impresora.', 'ok');
      else toast.show('Abriendo diálogo de impresión…', 'info');
    } finally {
      setPrintingId(null);
    }
  };

  const archive = (product: Product) =>
    setConfirming({
      confirmation: {
        title: 'Archivar producto',
        text: `"${product.name}" dejará de aparecer en el catálogo activo. Puedes reactivarlo más tarde desde la vista "Archivados".`,
        confirmLabel: 'Sí, archivar',
        danger: true,
      },
      run: async () => {
        try {
          await deactivateProduct(product.id);
          setConfirming(null);
          reload();
          toast.show('Producto archivado.', 'ok');
        } catch (failure) {
          setConfirming(null);
          toast.show(errorMessage(failure, 'No se pudo archivar el producto.'), 'err');
        }
      },
    });

  const restore = async (product: Product) => {
    try {
      await updateProduct(product.id, { is_active: true });
      reload();
      toast.show(`"${product.name}" reactivado.`, 'ok');
    } catch (failure) {
      toast.show(errorMessage(failure, 'No se pudo reactivar el producto.'), 'err');
    }
  };

  const remove = async (product: Product) => {
    let impact: { sales_count: number; transfers_count: number };
    try {
      impact = await getProductDeleteImpact(product.id);
    } catch (failure) {
      toast.show(errorMessage(failure, 'No se pudo verificar el impacto del borrado.'), 'err');
      return;
    }
    const steps = deletionSteps(product.name, impact);
    const ask = (index: number) =>
      setConfirming({
        confirmation: steps[index],
        run: async () => {
          if (index + 1 < steps.length) {
            ask(index + 1);
            return;
          }
          try {
            await deleteProductPermanent(product.id);
            setConfirming(null);
            reload();
            toast.show(`"${product.name}" borrado definitivamente.`, 'ok');
          } catch (failure) {
            setConfirming(null);
            toast.show(errorMessage(failure, 'No se pudo borrar el producto.'), 'err');
          }
        },
      });
    ask(0);
  };

  const exportInventory = async () => {
    setMenuOpen(false);
    try {
      const outcome = await downloadInventoryXlsx(scope);
      if (outcome.status === 'saved') toast.show('Inventario exportado.', 'ok');
    } catch (failure) {
      toast.show(exportFailure(failure), 'err');
    }
  };

  const toggleSelected = (product: Product) =>
    setSelection((now) => {
      const next = new Map(now ?? []);
      if (next.has(product.id)) next.delete(product.id);
      else next.set(product.id, product);
      return next;
    });

  const rowContext: RowContext = {
    owner,
    canAddPhoto,
    branches,
    visible,
    margins,
    labelPrinter,
    printingId,
    applyingId,
    selected: selection ? new Set(selection.keys()) : null,
    onToggleSelected: toggleSelected,
    onSave: saveInPlace,
    onApplySuggested: applySuggested,
    onEdit: (product) => setForm({ mode: 'edit', product }),
    onDetail: (product) => setDetailId(product.id),
    onPrintLabel: printLabel,
    onArchive: archive,
    onRestore: restore,
    onDelete: remove,
    onAddPhoto: setPhotoFor,
    onEnlarge: setEnlarged,
    onAdjust: owner ? (product, branch, anchor) => setAdjusting({ product, branch, anchor }) : undefined,
    onTransfer: owner ? (product) => setTransferOf({ product }) : undefined,
  };

  // ---- view ----

  const dialogs = (
    <>
      {form && (
        <ProductFormDialog
          mode={form.mode}
          product={form.mode === 'edit' ? form.product : null}
          branches={branches}
          connectors={base?.connectors ?? []}
          onClose={() => setForm(null)}
          onSaved={() => {
            setForm(null);
            reload();
          }}
        />
      )}
      {shownDetail !== null && !form && (
        <ProductDetailDialog
          productId={shownDetail}
          canEdit={owner}
          onClose={closeDetail}
          onEdit={(product) => {
            closeDetail();
            setForm({ mode: 'edit', product });
          }}
        />
      )}
      {confirming && (
        <ConfirmDialog
          confirmation={confirming.confirmation}
          onConfirm={confirming.run}
          onCancel={() => setConfirming(null)}
        />
      )}
      {categoriesOpen && (
        <CategoryAdminDialog
          onClose={() => setCategoriesOpen(false)}
          onChanged={() => {
            setChip('');
            reload();
          }}
        />
      )}
      {assigning && selection && (
        <BulkSupplierDialog
          products={[...selection.values()]}
          onClose={() => setAssigning(false)}
          onAssigned={() => {
            setAssigning(false);
            setSelection(null);
            reload();
          }}
        />
      )}
      {photoFor && (
        <QuickPhotoDialog
          product={photoFor}
          owner={owner}
          onClose={() => setPhotoFor(null)}
          onChanged={(imageUrl) => {
            const cashierSet = !owner && imageUrl !== null;
            setList((now) =>
              now
                ? {
                    ...now,
                    items: now.items.map((item) =>
                      item.id === photoFor.id
                        ? { ...item, image_url: imageUrl, image_added_by_cashier: cashierSet }
                        : item,
                    ),
                  }
                : now,
            );
          }}
        />
      )}
      {adjusting && (
        <AdjustStockPopover
          target={adjusting}
          branches={branches}
          onClose={() => setAdjusting(null)}
          onApplied={mergeRecord}
        />
      )}
      {transferOf && (
        <TransferDialog
          branches={branches}
          product={transferOf.product}
          onClose={() => setTransferOf(null)}
          onDone={(result) => {
            setTransferOf(null);
            toast.show(transferDoneText(result), 'ok');
            reload();
          }}
        />
      )}
      {distributing && (
        <DistributionDialog
          branches={branches}
          onClose={() => setDistributing(false)}
          onDone={(message) => {
            setDistributing(false);
            toast.show(message, 'ok');
            reload();
          }}
        />
      )}
      {enlarged?.image_url && (
        <Dialog title={enlarged.name} onClose={() => setEnlarged(null)} className="inv-dialog--wide">
          <img className="inv-enlarged" src={resolveImageUrl(enlarged.image_url)} alt={enlarged.name} />
          <div className="sales-dialog__actions">
            <button type="button" className="inv-button" onClick={() => setEnlarged(null)}>
              Cerrar
            </button>
          </div>
        </Dialog>
      )}
    </>
  );

  if (baseFailed && !base) {
    return (
      <div className="inv">
        <h1 className="inv__title">Inventario</h1>
        <LoadingPanel loading={false} error={LOAD_FAILED} onRetry={reload} />
      </div>
    );
  }

  if (companyEmpty) {
    return (
      <div className="inv">
        <h1 className="inv__title">Inventario</h1>
        <section className="inv-empty-company">
          <h2>Aún no tienes productos</h2>
          <p>Trae tu catálogo desde otro sistema (TPVsol, UVO, Woo, Shopify) o crea el primer producto a mano.</p>
          {owner && (
            <div className="inv-row-buttons">
              <button type="button" className="inv-button" onClick={() => navigate('/inventario/importar')}>
                Importar desde otro sistema
              </button>
              <button
                type="button"
                className="inv-button inv-button--primary"
                onClick={() => setForm({ mode: 'create' })}
              >
                Crear primer producto
              </button>
            </div>
          )}
        </section>
        {dialogs}
      </div>
    );
  }

  const options = showOptions(owner, online);
  const filterCount = (show !== 'none' ? 1 : 0) + (chip !== '' ? 1 : 0) + (hiddenNow.length > 0 ? 1 : 0);
  const tail = noticeTail(show, list?.hidden_here ?? 0);
  const allCount = counts ? counts.active + counts.archived : null;
  const scopeCount = (key: Scope): number | null => {
    if (counts) return key === 'all' ? allCount : key === 'active' ? counts.active : counts.archived;
    return key === scope && list ? list.total : null;
  };
  const visibleLabel = branchButtonLabel(visible, branches.length);
  const filterLabel = chip !== '' ? chip : search.trim() !== '' ? `Búsqueda "${search.trim()}"` : '';
  const summaryScope =
    hiddenNow.length === 0
      ? filterLabel || 'Inventario completo'
      : filterLabel
        ? `${visibleLabel} · ${filterLabel}`
        : visibleLabel;

  const controls = (
    <div className="inv-filters" id="inv-filters">
      {owner && (
        <fieldset className="inv-tabs">
          <legend className="inv-sr-only">Productos que ves</legend>
          {SCOPES.map(([key, label]) => {
            const count = scopeCount(key);
            return (
              <button
                key={key}
                type="button"
                className="inv-tab"
                aria-pressed={scope === key}
                onClick={() => changeFilter(setScope)(key)}
              >
                {label}
                {count !== null && <span className="inv-tab__count"> {count}</span>}
              </button>
            );
          })}
          {scope === 'archived' && <ZeroStockArchiveButton branchesHidden={hiddenNow.length > 0} onArchived={reload} />}
        </fieldset>
      )}
      <div className="inv-filters__row">
        <label className="inv-field">
          <span>Mostrar</span>
          <select value={show} onChange={(event) => changeFilter(setShow)(event.target.value as ShowFilter)}>
            {options.map(([key, label]) => (
              <option key={key} value={key}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <label className="inv-field">
          <span>Ordenar:</span>
          <select value={sort} onChange={(event) => changeFilter(setSort)(event.target.value as SortKey)}>
            {SORTS.map(([key, label]) => (
              <option key={key} value={key}>
                {label}
              </option>
            ))}
          </select>
        </label>
        {branches.length >= 2 && <BranchFilter branches={branches} hidden={hiddenNow} onChange={changeHidden} />}
      </div>
      {list && list.categories.length > 0 && (
        <fieldset className="inv-chip-filter">
          <legend className="inv-sr-only">Categoría</legend>
          {['', ...list.categories].map((name) => (
            <button
              key={name || 'Todo'}
              type="button"
              className="inv-chip-button"
              aria-pressed={chip === name}
              onClick={() => changeFilter(setChip)(name)}
            >
              {name || 'Todo'}
            </button>
          ))}
        </fieldset>
      )}
    </div>
  );

  const items = list?.items ?? [];
  const empty = list !== null && list.total === 0;
  const emptyText = emptyListText(show, hiddenNow.length > 0 ? visible : null, list?.hidden_here ?? 0);
  const from = list ? (list.page - 1) * list.page_size + 1 : 0;
  const to = list ? from + items.length - 1 : 0;

  return (
    <div className="inv">
      <header className="inv__head">
        <h1 className="inv__title">Inventario</h1>
        {owner && (
          <div className="inv-row-buttons">
            {branches.length >= 2 && (
              <button
                type="button"
                className="inv-button"
                title="Manda lo que llegó a varios locales en una sola pasada"
                onClick={() => setDistributing(true)}
              >
                Repartir
              </button>
            )}
            <button
              type="button"
              className="inv-button inv-button--primary"
              onClick={() => setForm({ mode: 'create' })}
            >
              Nuevo producto
            </button>
            <div className="inv-menu">
              <button
                type="button"
                className="inv-button"
                aria-expanded={menuOpen}
                onClick={() => setMenuOpen(!menuOpen)}
                onKeyDown={(event) => {
                  if (event.key === 'Escape') setMenuOpen(false);
                }}
              >
                Más acciones
              </button>
              {menuOpen && (
                <div className="inv-menu__panel inv-menu__panel--right">
                  <button
                    type="button"
                    className="inv-menu__item"
                    onClick={() => {
                      setMenuOpen(false);
                      setCategoriesOpen(true);
                    }}
                  >
                    Administrar categorías
                  </button>
                  <button
                    type="button"
                    className="inv-menu__item"
                    onClick={() => {
                      setMenuOpen(false);
                      setSelection(new Map());
                    }}
                  >
                    Asignar proveedor
                  </button>
                  <button type="button" className="inv-menu__item" onClick={() => navigate('/inventario/importar')}>
                    Importar inventario
                  </button>
                  <button type="button" className="inv-menu__item" onClick={exportInventory}>
                    Descargar inventario
                  </button>
                </div>
              )}
            </div>
          </div>
        )}
      </header>

      <div className="inv-search">
        <input
          type="search"
          aria-label="Buscar en el inventario"
          placeholder="Buscar por nombre, SKU, código o marca"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        {narrow && (
          <button
            type="button"
            className="inv-button"
            aria-expanded={filtersOpen}
            aria-controls="inv-filters"
            onClick={() => setFiltersOpen(!filtersOpen)}
          >
            Filtros{filterCount > 0 ? ` (${filterCount})` : ''}
          </button>
        )}
      </div>
      {(!narrow || filtersOpen) && controls}

      {hiddenNow.length > 0 && (
        <div className="inv-notice" role="note">
          <span>{noticeHead(visible, branches.length)}</span> <span>{tail.text}</span>{' '}
          {tail.showWhich && (
            <button
              type="button"
              className="inv-button inv-button--link"
              onClick={() => changeFilter(setShow)('no_stock')}
            >
              Ver cuáles
            </button>
          )}{' '}
          <button type="button" className="inv-button inv-button--link" onClick={() => changeHidden([])}>
            Ver todas las sucursales
          </button>
        </div>
      )}

      {selection && (
        <SelectionBar
          selection={selection}
          pageItems={items}
          filters={filters}
          total={list?.total ?? 0}
          onSelect={setSelection}
          onCancel={() => setSelection(null)}
          onAssign={() => setAssigning(true)}
        />
      )}

      {owner && list && !empty && (
        <CatalogueSummaryPanel filters={filters} scopeLabel={summaryScope} branches={visible} total={list.total} />
      )}

      <div ref={listTop} className="inv-list">
        {listFailed ? (
          <LoadingPanel loading={false} error={LOAD_FAILED} onRetry={() => setListRetry((n) => n + 1)} />
        ) : list === null ? (
          <LoadingPanel loading rows={5} />
        ) : empty ? (
          <div className="inv-empty">
            <p>{emptyText.text}</p>
            {emptyText.offerAll && (
              <button type="button" className="inv-button" onClick={() => changeHidden([])}>
                Ver todas las sucursales
              </button>
            )}
          </div>
        ) : narrow ? (
          <ProductCards products={items} context={rowContext} />
        ) : (
          <ProductTable products={items} context={rowContext} />
        )}
      </div>

      {list && list.pages > 1 && (
        <nav className="inv-pages" aria-label="Páginas del inventario">
          <span>
            Mostrando {from}–{to} de {list.total}
          </span>
          <span>
            Página {list.page} de {list.pages}
          </span>
          <button
            type="button"
            className="inv-button"
            disabled={list.page <= 1}
            onClick={() => goToPage(list.page - 1)}
          >
            Anterior
          </button>
          <button
            type="button"
            className="inv-button"
            disabled={list.page >= list.pages}
            onClick={() => goToPage(list.page + 1)}
          >
            Siguiente
          </button>
        </nav>
      )}
      {dialogs}
    </div>
  );
}
