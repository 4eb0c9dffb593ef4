// "/ventas": the sales of a period, found by number, folio, customer or seller, and the detail of
// one of them. The service answers the period; the search runs over what it answered.
import { useCallback, useEffect, useId, useMemo, useRef, useState } from 'react';
import { useSearchParams } from 'react-router';
import { formatDateTime, todayInSantiago } from '../../core/dates';
import { LoadingPanel } from '../../core/LoadingPanel';
import { formatMoney } from '../../core/money';
import { errorMessage, useSession } from '../../core/session';
import { listSales, type SaleSummary } from './api';
import {
  countLabel,
  filterSales,
  type HistoryFilters,
  monthRange,
  moveRange,
  PERIOD_LABELS,
  type Period,
  paidFigures,
  recentMonths,
  salesQuery,
  wholeMonthOf,
} from './filters';
import { ManualCreditNotes } from './ManualCreditNotes';
import { SaleDetailPanel } from './SaleDetailPanel';
import { documentCell, paymentLabel, statusLabel } from './saleTexts';
import './history.css';

export const LIST_FAILED = 'No se pudieron cargar las ventas.';

const QUICK_PERIODS: Array<Exclude<Period, 'custom'>> = ['today', '7d', 'month', 'all'];

function saleIdFromQuery(value: string | null): number | null {
  if (!value || !/^\d+$/.test(value)) return null;
  const id = Number(value);
  return id > 0 ? id : null;
}

export function HistoryPage() {
  const { user, company, branches } = useSession();
  const isOwner = user?.role === 'owner';
  const today = todayInSantiago();
  const ids = useId();
  const [filters, setFilters] = useState<HistoryFilters>({ period: 'today', from: today, to: today, branchId: null });
  const [rangeOpen, setRangeOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [onlyOpen, setOnlyOpen] = useState(false);
  const [sales, setSales] = useState<SaleSummary[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [openSaleId, setOpenSaleId] = useState<number | null>(null);
  const [params, setParams] = useSearchParams();
  const request = useRef(0);

  const query = useMemo(() => salesQuery(filters, today, isOwner), [filters, today, isOwner]);

  const load = useCallback(
    async (quiet = false) => {
      const mine = ++request.current;
      if (!quiet) setSales(null);
      setError(null);
      try {
        const answer = await listSales(query);
        if (mine === request.current) setSales(answer);
      } catch (e) {
        if (mine === request.current) setError(errorMessage(e, LIST_FAILED));
      }
    },
    [query],
  );

  useEffect(() => {
    void load();
  }, [load]);

  // An address naming a sale opens it once, then leaves the address clean.
  const linked = saleIdFromQuery(params.get('sale_id'));
  useEffect(() => {
    if (params.get('sale_id') === null) return;
    if (linked !== null) setOpenSaleId(linked);
    const next = new URLSearchParams(params);
    next.delete('sale_id');
    setParams(next, { replace: true });
  }, [linked, params, setParams]);

  const shown = sales ? filterSales(sales, search, onlyOpen) : [];
  const figures = paidFigures(shown);
  const searching = search.trim() !== '';
  const manualCreditNotes = company?.can_emit_nc === false;
  const counterBranches = branches;

  const choosePeriod = (period: Period) => {
    setRangeOpen(period === 'custom');
    setFilters((current) => ({ ...current, period }));
  };

  const month = wholeMonthOf(filters.from, filters.to);
  const closeDetail = useCallback(() => setOpenSaleId(null), []);
  const reloadQuietly = useCallback(() => void load(true), [load]);

  return (
    <div className="history-page">
      <header className="history-header">
        <h1>Ventas</h1>
        <p className="history-muted">Histórico de ventas cobradas y canceladas.</p>
      </header>

      {isOwner && manualCreditNotes && <ManualCreditNotes />}

      <div className="history-filters">
        <fieldset className="history-periods">
          <legend className="history-visually-hidden">Período</legend>
          {QUICK_PERIODS.map((period) => (
            <button
              key={period}
              type="button"
              aria-pressed={filters.period === period}
              onClick={() => choosePeriod(period)}
            >
              {PERIOD_LABELS[period]}
            </button>
          ))}
          <button
            type="button"
            aria-pressed={filters.period === 'custom'}
            aria-expanded={rangeOpen}
            onClick={() => choosePeriod('custom')}
          >
            Otro período
          </button>
        </fieldset>
        {isOwner && counterBranches.length > 1 && (
          <label className="history-field">
            <span>Filtrar por local</span>
            <select
              value={filters.branchId ?? ''}
              onChange={(event) =>
                setFilters((current) => ({
                  ...current,
                  branchId: event.target.value === '' ? null : Number(event.target.value),
                }))
              }
            >
              <option value="">Todos los locales</option>
              {counterBranches.map((branch) => (
                <option key={branch.id} value={branch.id}>
                  {branch.name}
                </option>
              ))}
            </select>
          </label>
        )}
        <div className="history-search">
          <input
            type="search"
            aria-label="Buscar por N° venta, folio, cliente o vendedor…"
            placeholder="Buscar por N° venta, folio, cliente o vendedor…"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
          {search !== '' && (
            <button type="button" onClick={() => setSearch('')}>
              Limpiar búsqueda
            </button>
          )}
        </div>
        {company?.open_sale_policy !== 'disabled' && (
          <label className="history-toggle">
            <input type="checkbox" checked={onlyOpen} onChange={(event) => setOnlyOpen(event.target.checked)} /> Venta
            libre
          </label>
        )}
      </div>

      {rangeOpen && filters.period === 'custom' && (
        <div className="history-range">
          <label className="history-field" htmlFor={`${ids}-month`}>
            <span>Mes</span>
            <select
              id={`${ids}-month`}
              value={month ?? ''}
              onChange={(event) => {
                if (event.target.value === '') return;
                const range = monthRange(event.target.value);
                setFilters((current) => ({ ...current, ...range }));
              }}
            >
              {month === null && <option value="">Rango a medida</option>}
              {recentMonths(today).map((m) => (
                <option key={m.value} value={m.value}>
                  {m.label}
                </option>
              ))}
            </select>
          </label>
          <label className="history-field">
            <span>Desde</span>
            <input
              type="date"
              value={filters.from}
              onChange={(event) =>
                event.target.value &&
                setFilters((current) => ({ ...current, ...moveRange(current, 'from', event.target.value) }))
              }
            />
          </label>
          <label className="history-field">
            <span>Hasta</span>
            <input
              type="date"
              value={filters.to}
              onChange={(event) =>
                event.target.value &&
                setFilters((current) => ({ ...current, ...moveRange(current, 'to', event.target.value) }))
              }
            />
          </label>
        </div>
      )}

      <div className="history-figures">
        <p>
          <span className="history-muted">{countLabel(filters, searching)}</span>{' '}
          <strong data-testid="paid-count">{figures.count}</strong>
        </p>
        <p>
          <span className="history-muted">Ventas (IVA incluido)</span>{' '}
          <strong data-testid="paid-total">{formatMoney(figures.total)}</strong>
        </p>
      </div>

      <div className="history-body">
        <LoadingPanel loading={sales === null && error === null} error={error} onRetry={() => void load()} rows={5}>
          {sales && shown.length === 0 ? (
            <EmptyList period={filters.period} search={search} onlyOpen={onlyOpen} />
          ) : (
            <table className="history-table">
              <thead>
                <tr>
                  <th scope="col">#</th>
                  <th scope="col">Fecha</th>
                  <th scope="col">Sucursal</th>
                  <th scope="col">Vendedor</th>
                  <th scope="col">Items</th>
                  <th scope="col">Pago</th>
                  <th scope="col">Total</th>
                  <th scope="col">Boleta</th>
                  <th scope="col">Estado</th>
                </tr>
              </thead>
              <tbody>
                {shown.map((sale) => (
                  <SaleRow key={sale.id} sale={sale} onOpen={() => setOpenSaleId(sale.id)} />
                ))}
              </tbody>
            </table>
          )}
        </LoadingPanel>
        {openSaleId !== null && (
          <SaleDetailPanel
            key={openSaleId}
            saleId={openSaleId}
            manualCreditNotes={manualCreditNotes}
            onChanged={reloadQuietly}
            onClose={closeDetail}
            onOpenSale={setOpenSaleId}
          />
        )}
      </div>
    </div>
  );
}

function EmptyList({ period, search, onlyOpen }: { period: Period; search: string; onlyOpen: boolean }) {
  if (search.trim() !== '') {
    return (
      <p className="history-empty">
        Ninguna venta coincide con "{search.trim()}". Prueba con el N° de la boleta o el RUT del cliente.
      </p>
    );
  }
  if (onlyOpen) return <p className="history-empty">Ninguna venta libre en este período.</p>;
  if (period === 'all') {
    return (
      <div className="history-empty">
        <p>Aún no hay ventas</p>
        <p className="history-muted">Cuando hagas una venta desde Vender aparecerá acá.</p>
      </div>
    );
  }
  return <p className="history-empty">Sin ventas en este período. Prueba con otras fechas o con "Todo".</p>;
}

function totalCell(sale: SaleSummary) {
  const ex = sale.exchange;
  if (!ex) return formatMoney(sale.total);
  const documentAmount = sale.dte_total ?? Math.max(0, ex.difference);
  let label = 'Cambio';
  if (ex.dte_scheme === 'difference') {
    if (ex.difference > 0) label = 'Cambio · pagó la diferencia';
    else if (ex.difference < 0) label = 'Cambio · se devolvió la diferencia';
    else label = 'Cambio sin diferencia';
  }
  return (
    <>
      {formatMoney(documentAmount)}
      <br />
      <span className="history-muted">{label}</span>
      <br />
      <span className="history-muted">Se llevó {formatMoney(sale.total)}</span>
    </>
  );
}

function SaleRow({ sale, onOpen }: { sale: SaleSummary; onOpen: () => void }) {
  const dimmed = sale.status === 'cancelled' || sale.status === 'payment_rejected';
  return (
    <tr className={dimmed ? 'history-row history-row--dimmed' : 'history-row'} onClick={onOpen}>
      <td>
        <button
          type="button"
          className="history-link"
          onClick={(event) => {
            event.stopPropagation();
            onOpen();
          }}
        >
          #{sale.sale_number}
        </button>
      </td>
      <td>{formatDateTime(sale.created_at)}</td>
      <td>{sale.branch_name ?? '—'}</td>
      <td>{sale.seller_name ?? '—'}</td>
      <td>{sale.items_count ?? '—'}</td>
      <td>{paymentLabel(sale)}</td>
      <td>{totalCell(sale)}</td>
      <td>{documentCell(sale)}</td>
      <td>
        <Badges sale={sale} />
      </td>
    </tr>
  );
}

function Badges({ sale }: { sale: SaleSummary }) {
  const badges: Array<{ text: string; title?: string; kind: string }> = [];
  if (sale.status === 'paid') badges.push({ text: 'Pagada', kind: 'ok' });
  else if (sale.status === 'cancelled') badges.push({ text: statusLabel('cancelled'), kind: 'off' });
  else if (sale.status === 'pending_payment') {
    badges.push({ text: 'Esperando pago', title: 'Esperando confirmación del pago externo', kind: 'wait' });
  } else if (sale.status === 'payment_rejected') {
    badges.push({
      text: 'Pago rechazado',
      title: 'El pago externo (tarjeta, transferencia) fue rechazado. Nunca se emitió boleta.',
      kind: 'off',
    });
  }
  if (sale.channel === 'online') {
    badges.push({ text: 'Online', title: 'Venta originada en canal online (web / RRSS / WhatsApp)', kind: 'info' });
  }
  if (sale.has_open_items) {
    badges.push({ text: 'Venta libre', title: 'Incluye una línea sin producto inventariado', kind: 'info' });
  }
  if (sale.status === 'paid' && (sale.pending_items_count ?? 0) > 0) {
    badges.push({ text: `${sale.pending_items_count} por entregar`, kind: 'wait' });
  }
  return (
    <span className="history-badges">
      {badges.map((badge) => (
        <span key={badge.text} className={`history-badge history-badge--${badge.kind}`} title={badge.title}>
          {badge.text}
        </span>
      ))}
      {sale.status === 'cancelled' && sale.credit_note_folio !== null && sale.credit_note_folio !== undefined && (
        <span className="history-muted"> NC #{sale.credit_note_folio}</span>
      )}
    </span>
  );
}
