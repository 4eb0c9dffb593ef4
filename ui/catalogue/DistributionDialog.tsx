// "Repartir mercadería": what arrived at one branch handed out to the others in one pass, one
// transfer per destination, all or nothing. The key stays while the same distribution is retried.
import { useId, useMemo, useState } from 'react';
import { resolveImageUrl } from '../core/api';
import { IdempotencyKeeper } from '../core/idempotency';
import { formatMoney } from '../core/money';
import { errorMessage } from '../core/session';
import { Dialog } from '../selling/Dialog';
import { distributeStock } from './api';
import {
  activeBranches,
  amountInput,
  amountProblem,
  blockingReason,
  DISTRIBUTION_SORTS,
  type DistributionRow,
  type DistributionSort,
  distributionBody,
  distributionTotal,
  initialDistributionSource,
  overflowRows,
  PAGE,
  productCount,
  rowRemainder,
  sourceLabel,
  sourceProducts,
  totalText,
  withoutStockNotice,
} from './distribution';
import { ScanSearchField } from './ScanSearchField';
import { storedText } from './stockQuantity';
import { freeStock, productByCode } from './transferForm';
import type { Product, StockBranch } from './types';
import { useActiveCatalogue } from './useActiveCatalogue';

export function DistributionDialog({
  branches,
  products: given,
  source: givenSource,
  onClose,
  onDone,
}: {
  branches: StockBranch[];
  products?: Product[] | null;
  source?: number | null;
  onClose: () => void;
  onDone: (message: string) => void;
}) {
  const active = activeBranches(branches);
  const [source, setSource] = useState<number | null>(() => initialDistributionSource(branches, givenSource));
  const { products, loadFailed } = useActiveCatalogue(given);
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<DistributionSort>('name');
  const [shown, setShown] = useState(PAGE);
  const [rows, setRows] = useState<DistributionRow[]>([]);
  const [notice, setNotice] = useState<string | null>(null);
  const [note, setNote] = useState('');
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const keeper = useMemo(() => new IdempotencyKeeper(), []);
  const listId = useId();
  const reasonId = useId();

  const sourceBranch = active.find((branch) => branch.id === source);
  const sourceName = sourceBranch ? sourceLabel(sourceBranch) : '';
  const destinations = active.filter((branch) => branch.id !== source);
  const destIds = destinations.map((branch) => branch.id);
  const chosen = new Set(rows.map((row) => row.product.id));
  const searching = search.trim().length >= 2;
  const { list, withoutStock } = sourceProducts(products ?? [], source, chosen, search, sort);
  const reason = blockingReason(rows, source, destIds);
  const over = overflowRows(rows, source, destIds);

  const changeSource = (id: number | null) => {
    setSource(id);
    setShown(PAGE);
    setRows([]);
  };
  const changeSearch = (text: string) => {
    setSearch(text);
    setShown(PAGE);
  };
  const choose = (product: Product) => {
    setRows((now) => [...now, { product, amounts: {} }]);
    setNotice(null);
    setSearch('');
  };
  const scanned = (product: Product) => {
    if (chosen.has(product.id)) setNotice(`"${product.name}" ya está en la lista de abajo.`);
    else if (freeStock(product, source) <= 0) setNotice(`"${product.name}" no tiene stock en ${sourceName}.`);
    else {
      choose(product);
      return;
    }
    setSearch('');
  };

  const submit = async () => {
    if (reason !== null || source === null || saving) return;
    setSaving(true);
    setFailure(null);
    try {
      const answer = await distributeStock(keeper.withKey(distributionBody(rows, source, destIds, note)));
      keeper.settle();
      onDone(answer.message);
    } catch (error) {
      setFailure(errorMessage(error, 'No se pudo repartir.'));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog title="Repartir mercadería" onClose={onClose} className="inv-dialog--wide inv-distribution">
      <p className="inv-muted">
        Manda lo que llegó a varios locales de una vez. Se registra un traspaso por local, y si algo no alcanza no se
        reparte nada.
      </p>
      <div className="inv-transfer__branches">
        <label className="inv-field">
          <span>Desde</span>
          <select
            value={source ?? ''}
            onChange={(event) => changeSource(event.target.value === '' ? null : Number(event.target.value))}
          >
            {active.map((branch) => (
              <option key={branch.id} value={branch.id}>
                {sourceLabel(branch)}
              </option>
            ))}
          </select>
        </label>
        <label className="inv-field">
          <span>Ordenar</span>
          <select value={sort} onChange={(event) => setSort(event.target.value as DistributionSort)}>
            {DISTRIBUTION_SORTS.map(([key, label]) => (
              <option key={key} value={key}>
                {label}
              </option>
            ))}
          </select>
        </label>
      </div>

      <section className="inv-distribution__pick" aria-labelledby={`${listId}-head`}>
        {products === null ? (
          <p className="inv-muted" role="status">
            {loadFailed ? 'No se pudo cargar el catálogo.' : 'Cargando catálogo…'}
          </p>
        ) : (
          <>
            <ScanSearchField
              label="Pistolear o filtrar por SKU, nombre, código…"
              placeholder="Pistolear o filtrar por SKU, nombre, código…"
              value={search}
              onChange={changeSearch}
              controls={list.length > 0 ? listId : undefined}
              lookup={(code) => productByCode(products, code)}
              single={searching && list.length === 1 ? list[0] : null}
              onPick={choose}
              onScan={scanned}
              onMiss={(code) => {
                setNotice(`No se encontró producto con código "${code}".`);
                setSearch('');
              }}
            />
            <p role="status" className="inv-transfer__notice">
              {notice}
            </p>
            <h3 id={`${listId}-head`} className="inv-distribution__head">
              {searching ? 'Resultados' : `Hay en ${sourceName}`}{' '}
              <span className="inv-muted">{productCount(list.length)}</span>
            </h3>
            {list.length === 0 ? (
              <p className="inv-muted">
                {searching
                  ? `Nada con ese nombre o código tiene stock en ${sourceName}.`
                  : `${sourceName} no tiene stock para repartir.`}
              </p>
            ) : (
              <ul id={listId} className="inv-distribution__list">
                {list.slice(0, shown).map((product) => (
                  <li key={product.id}>
                    <button type="button" className="inv-suggestion" onClick={() => choose(product)}>
                      {product.image_url ? (
                        <img className="inv-thumb" src={resolveImageUrl(product.image_url)} alt="" />
                      ) : (
                        <span className="inv-thumb inv-thumb--empty" aria-hidden="true" />
                      )}
                      <span className="inv-suggestion__name">{product.name}</span>
                      <span className="inv-muted">
                        {product.sku}
                        {product.price > 0 ? ` · ${formatMoney(product.price)}` : ''}
                        {product.category ? ` · ${product.category}` : ''}
                      </span>
                      <span>{storedText(freeStock(product, source), product.sale_mode)} acá</span>
                    </button>
                  </li>
                ))}
              </ul>
            )}
            {list.length > shown && (
              <button type="button" className="inv-button inv-button--link" onClick={() => setShown(shown + PAGE)}>
                Ver más ({list.length - shown} restantes)
              </button>
            )}
            {searching && withoutStockNotice(withoutStock, sourceName) && (
              <p className="inv-muted">{withoutStockNotice(withoutStock, sourceName)}</p>
            )}
          </>
        )}
      </section>

      {rows.length === 0 ? (
        <p className="inv-muted">Busca arriba los productos que llegaron y agrégalos para repartirlos.</p>
      ) : (
        <div className="inv-distribution__table">
          <table className="inv-table">
            <thead>
              <tr>
                <th scope="col">Producto</th>
                <th scope="col">Hay</th>
                {destinations.map((branch) => (
                  <th key={branch.id} scope="col">
                    {branch.name}
                  </th>
                ))}
                <th scope="col">Queda</th>
                <th scope="col">
                  <span className="inv-sr-only">Quitar</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row, index) => {
                const remainder = rowRemainder(row, source, destIds);
                return (
                  <tr key={row.product.id}>
                    <th scope="row" className="inv-distribution__name">
                      {row.product.name}
                    </th>
                    <td>{storedText(freeStock(row.product, source), row.product.sale_mode)}</td>
                    {destinations.map((branch) => {
                      const problem = amountProblem(row, branch.id);
                      return (
                        <td key={branch.id}>
                          <input
                            className={problem ? 'inv-qty inv-qty--over' : 'inv-qty'}
                            inputMode="decimal"
                            placeholder="0"
                            aria-label={`${row.product.name} a ${branch.name}`}
                            aria-invalid={problem !== null}
                            title={problem ?? undefined}
                            value={row.amounts[branch.id] ?? ''}
                            onChange={(event) => {
                              const text = amountInput(event.target.value);
                              setRows((now) =>
                                now.map((item, i) =>
                                  i === index ? { ...item, amounts: { ...item.amounts, [branch.id]: text } } : item,
                                ),
                              );
                            }}
                          />
                        </td>
                      );
                    })}
                    <td className={remainder < 0 ? 'inv-danger' : undefined}>
                      {storedText(remainder, row.product.sale_mode)}
                    </td>
                    <td>
                      <button
                        type="button"
                        className="inv-button inv-button--small"
                        aria-label={`Quitar ${row.product.name}`}
                        onClick={() => setRows((now) => now.filter((_, i) => i !== index))}
                      >
                        ×
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
      {over.length > 0 && (
        <p className="inv-error">
          Estás repartiendo más de lo que hay en {sourceName}: {over.map((row) => row.product.name).join(', ')}.
        </p>
      )}
      <input
        className="inv-notes"
        aria-label="Nota opcional"
        placeholder="Nota opcional (ej: pedido del proveedor de julio)"
        value={note}
        maxLength={500}
        onChange={(event) => setNote(event.target.value)}
      />
      {failure && (
        <p className="inv-error" role="alert">
          {failure}
        </p>
      )}
      <div className="inv-transfer__foot">
        <span>{totalText(distributionTotal(rows, destIds))}</span>
        {reason && (
          <span id={reasonId} className="inv-muted">
            {reason}
          </span>
        )}
        <div className="inv-row-buttons">
          <button type="button" className="inv-button" onClick={onClose}>
            Cancelar
          </button>
          <button
            type="button"
            className="inv-button inv-button--primary"
            disabled={reason !== null || saving}
            aria-describedby={reason ? reasonId : undefined}
            onClick={() => void submit()}
          >
            {saving ? 'Repartiendo…' : 'Repartir'}
          </button>
        </div>
      </div>
    </Dialog>
  );
}
