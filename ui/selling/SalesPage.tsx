// The counter: find products by typing or scanning, build the cart, see the totals and charge.
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { LoadingPanel } from '../core/LoadingPanel';
import { formatMoney } from '../core/money';
import { errorMessage, useSession } from '../core/session';
import { PrinterStatus } from '../printing/PrinterStatus';
import { confirmSalePayment, createSale, rejectSalePayment } from './api';
import { BulkQuantityDialog } from './BulkQuantityDialog';
import { CartLines, PointsOffer, SellerSelect, TotalsBlock } from './CartPanel';
import { branchName, activeBranchId as chooseActiveBranch } from './cart/activeBranch';
import { confirmBulkQuantity } from './cart/bulk';
import type { CheckoutHandoff } from './cart/handoff';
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
import { defaultSeller, sellerSelectionMode } from './cart/sellers';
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
import { AutomaticPaymentPanel } from './checkout/AutomaticPaymentPanel';
import { ChargeDialog } from './checkout/ChargeDialog';
import { CustomerPanel } from './checkout/CustomerPanel';
import { applyPriceChanges, priceChangeMessage, readCartConflict, stockQuestions } from './checkout/cartConflicts';
import { chargeDecision, isRegisterClosedError, registerBlocksCharge } from './checkout/chargeChecks';
import { DeliveryPanel } from './checkout/DeliveryPanel';
import { OpenRegisterDialog } from './checkout/OpenRegisterDialog';
import { PaymentWaitingPanel, type WaitingAction } from './checkout/PaymentWaitingPanel';
import { PostSalePanel } from './checkout/PostSalePanel';
import { PostSalePrinting } from './checkout/postSalePrinting';
import { ReceiptChoice, receiptChoiceShown } from './checkout/ReceiptChoice';
import { hasPendingDelivery, SaleKeyKeeper } from './checkout/saleBody';
import {
  type Customer,
  DEFAULT_SHIPPING_COST,
  type DeliveryData,
  type DocumentData,
  EMPTY_DOCUMENT,
  ISSUE_RECEIPT,
  type PaymentLine,
  type ReceiptChoice as ReceiptChoiceData,
  type Sale,
} from './checkout/types';
import { useCashRegister } from './checkout/useCashRegister';
import {
  attemptScope,
  CHECKING_TERMINAL,
  CONFIRM_FAILED,
  leftPendingMessage,
  paymentMode,
  REJECT_FAILED,
  saleCharge,
} from './checkout/waiting';
import { Dialog } from './Dialog';
import { DiscountEditor } from './DiscountEditor';
import { OpenLineDialog } from './OpenLineDialog';
import { OverSellDialog } from './OverSellDialog';
import { CategoryChips, GRID_STEP, ProductGrid } from './ProductGrid';
import { SuggestionsPanel } from './SuggestionsPanel';
import { AttemptKeys } from './terminals/attemptKeys';
import { removeUnregisteredCharge, saveUnregisteredCharge, type UnregisteredCharge } from './terminals/journal';
import { PendingChargesBanner } from './terminals/PendingChargesBanner';
import type { CardTerminalProvider, ChargeEnding, TerminalVoucher } from './terminals/types';
import type { CartLine, CatalogLine, Discount, OpenLine, PosProduct, VariantGroup } from './types';
import { useCatalog } from './useCatalog';
import { dayCounterText, useSellers, useSuggestions, useTodayCount } from './useSalesData';
import { VariantPicker } from './VariantPicker';
import './SalesPage.css';

const PENDING_CHARGE_KINDS = ['sale_confirm'] as const;

/** A sale whose card was approved but whose confirmation never reached the service. */
function registerPendingCharge(record: UnregisteredCharge): Promise<unknown> {
  const payload = record.payload as { pos_voucher?: TerminalVoucher | null } | null;
  if (record.refId === null) return Promise.reject(new Error('El cobro no dice a qué venta pertenece.'));
  return confirmSalePayment(record.refId, payload?.pos_voucher ?? null);
}

export const SEARCH_PLACEHOLDER = 'Pistolear o buscar por SKU, nombre, código…';
export const CATALOG_STALE_BANNER = 'No se pudo actualizar el catálogo. Estás viendo la última copia de este equipo.';
export const CREATE_SALE_FAILED = 'Error al iniciar la venta.';
export const REGISTER_CLOSED_TITLE = 'Abre la caja de esta sucursal para poder cobrar.';
export const STOCK_CHANGED_FALLBACK =
  'Mientras cobrabas se acabó el stock registrado de algunos productos. Confirma si los tienes o cambia las cantidades.';
export const REGISTER_CLOSED_ON_CONFIRM =
  'La caja de esta sucursal está cerrada. Ábrela y vuelve a confirmar el pago; la venta sigue esperando.';

export function exchangeUnavailableMessage(saleNumber: number): string {
  return `Leíste el ticket de cambio de la venta #${saleNumber}, pero los cambios todavía no están disponibles en esta versión de Quelmora.`;
}

const NO_DISCOUNT: Discount = { value: 0, type: 'amount' };

export function keptScansText(texts: readonly string[]): string {
  return texts.length === 1
    ? `Cargando el catálogo: ${texts[0]} se agrega apenas esté listo.`
    : `Cargando el catálogo: los ${texts.length} códigos leídos se agregan apenas esté listo.`;
}

export interface SalesPageProps {
  /** Opens the exchange of a sale from the code of its exchange ticket. */
  onExchange?: (saleNumber: number) => void;
}

/** What a resolved scan left behind: nothing more, a dialog to answer first, or a text to search. */
type ScanOutcome = 'done' | 'dialog' | 'search';

interface KeptScan {
  text: string;
  mode: ScanMode;
}

interface Waiting {
  sale: Sale;
  running: WaitingAction;
  error: string | null;
  /** Who takes the money: being found out, the seller by hand, or the driven terminal. */
  mode: 'checking' | 'manual' | 'automatic';
  provider?: CardTerminalProvider;
  attemptKey?: string;
  /** The terminal's approval (or the seller's declared one, null) once known. */
  approvedVoucher?: TerminalVoucher | null;
  /** The seller closed the terminal panel of a charge that did not go through. */
  terminalClosed?: boolean;
}

function shippingCostOf(company: Record<string, unknown> | null): number {
  const cost = Number(company?.default_shipping_cost);
  return Number.isSafeInteger(cost) && cost >= 0 ? cost : DEFAULT_SHIPPING_COST;
}

function positive(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export function SalesPage({ onExchange }: SalesPageProps) {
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
  // Stock that ran out while a sale was being charged: the questions still to ask after the one
  // shown, and what the error line says once every one is answered yes.
  const [stockCheck, setStockCheck] = useState<{ rest: OverSellRequest[]; after: string | null } | null>(null);
  const [picker, setPicker] = useState<{ group: VariantGroup; members: PosProduct[] } | null>(null);
  const [openLineEditor, setOpenLineEditor] = useState<{ line: OpenLine | null } | null>(null);
  const searchField = useRef<HTMLInputElement>(null);
  const refocus = () => searchField.current?.focus();

  // Checkout ------------------------------------------------------------------------------------
  const newDelivery = useCallback(
    (): DeliveryData => ({ method: 'pickup', pickupBranchId: null, address: '', cost: shippingCostOf(company) }),
    [company],
  );
  const [customer, setCustomer] = useState<Customer | null>(null);
  const [documentData, setDocumentData] = useState<DocumentData>(EMPTY_DOCUMENT);
  const [delivery, setDelivery] = useState<DeliveryData>(newDelivery);
  const [receipt, setReceipt] = useState<ReceiptChoiceData>(ISSUE_RECEIPT);
  const [registerDialog, setRegisterDialog] = useState(false);
  const [chargeOpen, setChargeOpen] = useState(false);
  const [chargeError, setChargeError] = useState<string | null>(null);
  // A new one whenever the total changed under an open charge dialog, so its payments start again.
  const [chargeRound, setChargeRound] = useState(0);
  const [submitting, setSubmitting] = useState(false);
  const [waiting, setWaiting] = useState<Waiting | null>(null);
  const [postSale, setPostSale] = useState<Sale | null>(null);
  // A new one after each sale, so the customer panel starts afresh.
  const [checkoutRound, setCheckoutRound] = useState(0);
  const saleKeys = useRef(new SaleKeyKeeper());
  // Lives as long as the screen, so a retry after an unclear outcome reuses the charge's key.
  const attemptKeys = useRef(new AttemptKeys());
  const [journalVersion, setJournalVersion] = useState(0);
  const cash = useCashRegister(branchId);
  const patchDocument = useCallback((patch: Partial<DocumentData>) => setDocumentData((d) => ({ ...d, ...patch })), []);
  const patchDelivery = useCallback((patch: Partial<DeliveryData>) => setDelivery((d) => ({ ...d, ...patch })), []);

  // The cart as of the last change, for changes that follow each other faster than a render
  // (a scanner reading two labels in a row).
  const linesRef = useRef(lines);

  // A scan read before the catalogue is there (a seller who scans as soon as the screen opens) is
  // kept, in order, and resolved when it arrives; so is one read while an earlier kept scan waits
  // on a dialog, so the order holds.
  const keptScansRef = useRef<KeptScan[]>([]);
  const [keptScans, setKeptScans] = useState<KeptScan[]>([]);
  const keepScans = useCallback((next: KeptScan[]) => {
    keptScansRef.current = next;
    setKeptScans(next);
  }, []);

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
    setCustomer(null);
    setDocumentData(EMPTY_DOCUMENT);
    setDelivery(newDelivery());
    setReceipt(ISSUE_RECEIPT);
    setChargeOpen(false);
    setRegisterDialog(false);
    setOverSell(null);
    setStockCheck(null);
    keptScansRef.current = [];
    setKeptScans([]);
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
  const reloadToday = today.reload;

  // Totals ---------------------------------------------------------------------------------------
  const reward: PointsReward | null = useMemo(() => {
    const threshold = positive(company?.points_reward_threshold);
    const rewardValue = positive(company?.points_reward_value);
    if (company?.points_enabled !== true || threshold === 0 || rewardValue === 0 || !customer) return null;
    return { threshold, rewardValue, balance: positive(customer.points_balance) };
  }, [company, customer]);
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

  /** Adds a product; answers whether a dialog (bulk quantity, over-sell) now waits for the seller. */
  const add = useCallback(
    (product: PosProduct): boolean => {
      setError(null);
      setNotice(null);
      // The field stays ready for the next scan; a dialog that opens takes the focus after this.
      searchField.current?.focus();
      const change = addProduct(linesRef.current, product, branchId);
      apply(change);
      return change.kind !== 'cart';
    },
    [apply, branchId],
  );

  const addSuggested = useCallback(
    (product: PosProduct) => add(products.find((candidate) => candidate.id === product.id) ?? product),
    [add, products],
  );

  // Scanning -----------------------------------------------------------------------------------
  const resolveRef = useRef<(text: string, mode: ScanMode) => ScanOutcome>(() => 'done');
  resolveRef.current = (text: string, scanMode: ScanMode): ScanOutcome => {
    const listed = () => listedProducts(listProducts(searchIndex, text, category));
    const result = resolveScan(text, scanMode, { indexes, listed });
    switch (result.kind) {
      case 'exchange':
        setSearch('');
        if (onExchange) onExchange(result.saleNumber);
        else setError(exchangeUnavailableMessage(result.saleNumber));
        return 'done';
      case 'add': {
        const dialog = add(result.product);
        setSearch('');
        setShown(GRID_STEP);
        if (result.notice) setNotice(result.notice);
        return dialog ? 'dialog' : 'done';
      }
      case 'archived':
        setNotice(null);
        setError(archivedMessage(result.product));
        setSearch('');
        setShown(GRID_STEP);
        return 'done';
      case 'ambiguous':
        setNotice(result.notice);
        setSearch(result.field);
        setShown(GRID_STEP);
        return 'done';
      case 'not-found':
        setError(notFoundMessage(result.text));
        return 'done';
      default:
        return 'search';
    }
  };

  const catalogReady = catalog !== null;
  const catalogReadyRef = useRef(catalogReady);
  catalogReadyRef.current = catalogReady;
  const searchRef = useRef(search);
  searchRef.current = search;

  const scanInput = useMemo(
    () =>
      createScanInput((text, scanMode) => {
        if (!catalogReadyRef.current || keptScansRef.current.length > 0) {
          keepScans([...keptScansRef.current, { text, mode: scanMode }]);
          // The field is free for the next label; the text comes back if it turns out to be a search.
          setSearch('');
          setShown(GRID_STEP);
          return;
        }
        resolveRef.current(text, scanMode);
      }),
    [keepScans],
  );

  const dialogWaiting = bulk !== null || overSell !== null;
  useEffect(() => {
    if (!catalogReady || dialogWaiting || keptScansRef.current.length === 0) return;
    const queue = [...keptScansRef.current];
    let searchText: string | null = null;
    while (queue.length > 0) {
      const scan = queue.shift() as KeptScan;
      const outcome = resolveRef.current(scan.text, scan.mode);
      if (outcome === 'search') searchText = scan.text;
      else searchText = null;
      if (outcome === 'dialog') break;
    }
    keepScans(queue);
    if (searchText !== null && searchRef.current === '') setSearch(searchText);
  }, [catalogReady, dialogWaiting, keepScans]);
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
    setReceipt(ISSUE_RECEIPT);
  }

  const registerBlocks = registerBlocksCharge(cash.state, company?.require_open_cash_session);
  const registerShown = registerDialog && branchId !== null;

  function charge() {
    if (submitting) return;
    const decision = chargeDecision({
      lines,
      registerBlocks,
      sellerMode: mode,
      sellersCount: sellers === null ? null : sellers.length,
      sellerId,
      delivery,
    });
    if (decision.kind === 'nothing') return;
    setError(null);
    if (decision.kind === 'open-register') {
      setRegisterDialog(true);
    } else if (decision.kind === 'error') {
      setError(decision.message);
      if (decision.flagSeller) setSellerFlagged(true);
    } else {
      setChargeError(null);
      setChargeOpen(true);
    }
  }

  async function createTheSale(payments: PaymentLine[]) {
    const handoff: CheckoutHandoff = {
      lines,
      globalDiscount,
      pointsToRedeem: totals.pointsToRedeem,
      total: totals.total,
      sellerId,
      branchId,
    };
    const body = saleKeys.current.bodyFor({
      handoff,
      payments,
      document: documentData,
      invoicesEnabled: company?.dte_enabled === true && company?.factura_enabled === true,
      customerId: customer?.id ?? null,
      delivery,
      receipt,
    });
    setSubmitting(true);
    setChargeError(null);
    try {
      const sale = await createSale(body);
      saleKeys.current.settle();
      setChargeOpen(false);
      setWaiting({ sale, running: null, error: null, mode: 'checking' });
      void choosePaymentMode(sale);
    } catch (failure) {
      // The key stays: a time-out or a lost connection may hide a sale that was made, and sending
      // the same cart again must find it rather than make a second one.
      const conflict = readCartConflict(failure);
      if (isRegisterClosedError(failure)) {
        setChargeOpen(false);
        setError(null);
        setRegisterDialog(true);
        cash.refresh();
      } else if (conflict?.kind === 'prices') {
        // The service's prices go into the cart (a changed body, so a new key); the catalogue is
        // read again for what is added next. The total changed, so the payments are typed again.
        const { lines: repriced, repriced: changed } = applyPriceChanges(linesRef.current, conflict.changes);
        setLines(repriced);
        reload();
        setChargeRound((n) => n + 1);
        setChargeError(priceChangeMessage(changed) ?? errorMessage(failure, CREATE_SALE_FAILED));
      } else if (conflict?.kind === 'stock') {
        const { questions, bulkMessages } = stockQuestions(linesRef.current, conflict.shortfalls);
        setChargeOpen(false);
        reload();
        setError([errorMessage(failure, STOCK_CHANGED_FALLBACK), ...bulkMessages].join(' '));
        setOverSell(questions[0] ?? null);
        setStockCheck(
          questions.length > 0 ? { rest: questions.slice(1), after: bulkMessages.join(' ') || null } : null,
        );
      } else {
        setChargeError(errorMessage(failure, CREATE_SALE_FAILED));
      }
    } finally {
      setSubmitting(false);
    }
  }

  /** After a confirmed sale the counter starts the next one from scratch. */
  function resetAfterSale() {
    setLines([]);
    setGlobalDiscount(NO_DISCOUNT);
    setGlobalOpen(false);
    setRewardApplied(false);
    setReceipt(ISSUE_RECEIPT);
    setDocumentData(EMPTY_DOCUMENT);
    setCustomer(null);
    setDelivery(newDelivery());
    setError(null);
    if (mode === 'required' && !(sellers !== null && sellers.length === 1)) setSellerId(null);
    setCheckoutRound((n) => n + 1);
    reloadToday();
    reload();
  }

  async function choosePaymentMode(sale: Sale) {
    const decision = await paymentMode(sale);
    setWaiting((current) => {
      if (!current || current.sale.id !== sale.id || current.mode !== 'checking') return current;
      if (decision.mode === 'manual') return { ...current, mode: 'manual' };
      const attemptKey = attemptKeys.current.keyFor(attemptScope(sale), saleCharge(sale).amountToCharge);
      return { ...current, mode: 'automatic', provider: decision.provider, attemptKey };
    });
  }

  /** The approval is kept in the journal before anything else can happen to the panel. */
  function journalApproval(sale: Sale, key: string, voucher: TerminalVoucher) {
    saveUnregisteredCharge({
      kind: 'sale_confirm',
      idempotencyKey: key,
      companyId,
      refId: sale.id,
      payload: { pos_voucher: voucher },
      amount: voucher.amount,
      label: `Venta #${sale.sale_number}`,
    });
    setJournalVersion((n) => n + 1);
  }

  async function confirmPayment(voucher?: TerminalVoucher | null) {
    if (!waiting || waiting.running) return;
    const current = waiting;
    const { sale } = current;
    const approvedVoucher = voucher !== undefined ? voucher : current.approvedVoucher;
    setWaiting({ ...current, running: 'confirm', error: null, approvedVoucher });
    try {
      const paid = await confirmSalePayment(sale.id, approvedVoucher ?? null);
      if (current.attemptKey) {
        removeUnregisteredCharge('sale_confirm', current.attemptKey);
        setJournalVersion((n) => n + 1);
      }
      attemptKeys.current.drop();
      setWaiting(null);
      setPostSale(paid);
      resetAfterSale();
    } catch (failure) {
      if (isRegisterClosedError(failure)) {
        // The sale waits, untouched, while the register is opened; then it is confirmed again.
        setWaiting({
          ...current,
          running: null,
          approvedVoucher,
          error: errorMessage(failure, REGISTER_CLOSED_ON_CONFIRM),
        });
        setRegisterDialog(true);
        cash.refresh();
        return;
      }
      setWaiting({ ...current, running: null, approvedVoucher, error: errorMessage(failure, CONFIRM_FAILED) });
    }
  }

  async function rejectPayment(closedTerminal = false) {
    if (!waiting || waiting.running) return;
    const current = closedTerminal ? { ...waiting, terminalClosed: true } : waiting;
    setWaiting({ ...current, running: 'reject', error: null });
    try {
      await rejectSalePayment(current.sale.id);
      // The cart stays as it was, so the seller can charge again with another method.
      setWaiting(null);
    } catch (failure) {
      setWaiting({ ...current, running: null, error: errorMessage(failure, REJECT_FAILED) });
    }
  }

  /** The seller closed a terminal charge that did not go through: the sale is rejected. */
  function terminalFailed(how: ChargeEnding) {
    attemptKeys.current.ended(how);
    void rejectPayment(true);
  }

  /** Nobody knows how the charge ended: the sale waits in the history and the counter goes on. */
  function leavePending() {
    if (!waiting) return;
    const { sale } = waiting;
    // Another sale of the same amount is another charge, never this one's.
    attemptKeys.current.drop();
    setWaiting(null);
    setLines([]);
    setCustomer(null);
    setRewardApplied(false);
    setDocumentData((current) => ({ ...current, rut: '' }));
    setError(leftPendingMessage(sale));
    refocus();
  }

  function linkCustomer(next: Customer) {
    setCustomer(next);
    setDocumentData((current) => ({
      ...current,
      rut: next.rut ?? '',
      name: next.full_name ?? '',
      giro: next.giro ?? '',
      address: next.address ?? '',
      comuna: next.comuna ?? '',
    }));
  }

  function unlinkCustomer() {
    setCustomer(null);
    setRewardApplied(false);
  }

  const showOpenSale = canUseOpenSale(user, company);
  const shipping = delivery.method === 'shipping' && hasPendingDelivery(lines);
  const showSellers = mode !== 'silent' && sellers !== null && sellers.length > 0;
  const isOwner = user?.role === 'owner';

  return (
    <div className="sales-page">
      <section className="sales-catalog">
        <PendingChargesBanner
          kinds={PENDING_CHARGE_KINDS}
          companyId={companyId}
          register={registerPendingCharge}
          onRegistered={() => {
            reloadToday();
            reload();
          }}
          version={journalVersion}
        />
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
        {keptScans.length > 0 && (
          <p className="sales-banner" role="status">
            {keptScansText(keptScans.map((scan) => scan.text))}
          </p>
        )}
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
          <strong>Venta nueva</strong> <PrinterStatus />{' '}
          <span className="sales-cart__counter">{dayCounterText(today.count)}</span>
          {registerBlocks && (
            <span className="checkout-register-flag" title={REGISTER_CLOSED_TITLE}>
              Caja cerrada
            </span>
          )}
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
          deliveryPanel={
            <DeliveryPanel delivery={delivery} branches={branches} activeBranchId={branchId} onChange={patchDelivery} />
          }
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
        <CustomerPanel
          key={checkoutRound}
          company={company}
          sellerId={sellerId}
          customer={customer}
          document={documentData}
          onDocument={patchDocument}
          onLink={linkCustomer}
          onUnlink={unlinkCustomer}
        />
        {lines.length > 0 && receiptChoiceShown(user?.role, company) && (
          <ReceiptChoice choice={receipt} onChange={setReceipt} />
        )}
        <TotalsBlock totals={totals} globalDiscount={globalDiscount} />
        {shipping && (
          <p className="sales-shipping">
            <strong>+ Envío aprox {formatMoney(delivery.cost)}</strong>{' '}
            <span>(por pagar al cliente al entregar — no incluido en este cobro)</span>
          </p>
        )}
        <button type="button" className="sales-charge" disabled={lines.length === 0 || submitting} onClick={charge}>
          {submitting ? 'Procesando…' : `Cobrar ${formatMoney(totals.total)}`}
        </button>
        {registerBlocks && <p className="sales-charge__note">Abre la caja para cobrar.</p>}
        <SuggestionsPanel sections={suggestions} onAdd={addSuggested} />
      </aside>

      {registerShown && (
        <OpenRegisterDialog
          branchId={branchId}
          branchName={activeBranch?.name ?? null}
          onClose={() => {
            setRegisterDialog(false);
            refocus();
          }}
          onOpened={() => {
            setRegisterDialog(false);
            setWaiting((current) => current && { ...current, error: null });
            cash.refresh();
          }}
        />
      )}
      {chargeOpen && (
        <ChargeDialog
          key={chargeRound}
          total={totals.total}
          submitting={submitting}
          error={chargeError}
          onConfirm={(payments) => void createTheSale(payments)}
          onClose={() => setChargeOpen(false)}
        />
      )}
      {waiting && !registerShown && waiting.mode === 'checking' && (
        <Dialog title="Esperando confirmación del pago" onClose={() => undefined} className="checkout-waiting">
          <p className="checkout-hint" role="status">
            {CHECKING_TERMINAL}
          </p>
        </Dialog>
      )}
      {waiting && !registerShown && waiting.mode === 'manual' && (
        <PaymentWaitingPanel
          sale={waiting.sale}
          running={waiting.running}
          error={waiting.error}
          onConfirm={() => void confirmPayment()}
          onReject={() => void rejectPayment()}
        />
      )}
      {waiting?.mode === 'automatic' && waiting.provider && waiting.attemptKey && !registerShown && (
        <AutomaticPaymentPanel
          sale={waiting.sale}
          provider={waiting.provider}
          attemptKey={waiting.attemptKey}
          running={waiting.running}
          error={waiting.error}
          approvedVoucher={waiting.approvedVoucher}
          terminalClosed={waiting.terminalClosed === true}
          onApprovalKnown={(voucher) => journalApproval(waiting.sale, waiting.attemptKey ?? '', voucher)}
          onApproved={(voucher) => void confirmPayment(voucher)}
          onFailed={terminalFailed}
          onLeavePending={leavePending}
          onRetryConfirm={() => void confirmPayment()}
          onRetryReject={() => void rejectPayment(true)}
        />
      )}
      {postSale && (
        <PostSalePanel
          sale={postSale}
          printing={PostSalePrinting}
          onClose={() => {
            setPostSale(null);
            refocus();
          }}
        />
      )}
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
            // Declining leaves the cart as it is; nothing more is asked.
            setOverSell(null);
            setStockCheck(null);
            refocus();
          }}
          onConfirm={() => {
            setLines(confirmOverSell(linesRef.current, overSell));
            if (stockCheck) {
              const [next, ...rest] = stockCheck.rest;
              setOverSell(next ?? null);
              setStockCheck(next ? { ...stockCheck, rest } : null);
              if (!next) setError(stockCheck.after);
            } else {
              setOverSell(null);
            }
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
