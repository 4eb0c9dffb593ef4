// The owner's summary of the filtered catalogue over the visible branches: pieces, weights and
// value at cost, computed by the service.
import { useEffect, useState } from 'react';
import { formatMoney } from '../core/money';
import { errorMessage } from '../core/session';
import { getProductSummary, type ProductFilters } from './api';
import type { CatalogueSummary, StockBranch } from './types';

type Tab = 'products' | 'weight' | 'value';

const products = (n: number) => (n === 1 ? '1 producto' : `${n} productos`);

export function compositionLine(composition: CatalogueSummary['composition']): string {
  const parts: string[] = [];
  if (composition.weighted > 0) parts.push(`${composition.weighted} con peso`);
  if (composition.bulk > 0) parts.push(`${composition.bulk} a granel`);
  if (composition.undefined > 0) parts.push(`${composition.undefined} sin peso definido`);
  return parts.join(' · ');
}

/** Per category, "1,5 kg · 300 g", units by name. */
export function weightLines(weights: CatalogueSummary['weights']): Array<[string, string]> {
  const byCategory = new Map<string, Array<{ unit: string; amount: number }>>();
  for (const entry of weights) {
    const list = byCategory.get(entry.category) ?? [];
    list.push({ unit: entry.unit, amount: entry.amount });
    byCategory.set(entry.category, list);
  }
  return [...byCategory.entries()].map(([category, list]) => [
    category,
    list
      .sort((a, b) => a.unit.localeCompare(b.unit))
      .map((entry) => `${entry.amount.toLocaleString('es-CL', { maximumFractionDigits: 2 })} ${entry.unit}`)
      .join(' · '),
  ]);
}

export function CatalogueSummaryPanel({
  filters,
  scopeLabel,
  branches,
  total,
}: {
  filters: ProductFilters;
  scopeLabel: string;
  branches: StockBranch[];
  total: number;
}) {
  const [open, setOpen] = useState(false);
  const [tab, setTab] = useState<Tab>('products');
  const [summary, setSummary] = useState<CatalogueSummary | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    let current = true;
    setSummary(null);
    setFailure(null);
    getProductSummary(filters).then(
      (found) => current && setSummary(found),
      (error: unknown) => current && setFailure(errorMessage(error, 'No se pudo calcular el resumen.')),
    );
    return () => {
      current = false;
    };
  }, [open, filters]);

  const several = branches.length >= 2;
  return (
    <section className="inv-summary" aria-label="Resumen del inventario">
      <button type="button" className="inv-summary__head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span>Resumen — {scopeLabel}</span>
        <span>{products(summary?.product_count ?? total)}</span>
      </button>
      {open && (
        <div className="inv-summary__body">
          <fieldset className="inv-tabs">
            <legend className="inv-sr-only">Vista del resumen</legend>
            {(
              [
                ['products', 'Productos'],
                ['weight', 'Peso'],
                ['value', 'Valor'],
              ] as const
            ).map(([key, label]) => (
              <button
                key={key}
                type="button"
                className="inv-tab"
                aria-pressed={tab === key}
                onClick={() => setTab(key)}
              >
                {label}
              </button>
            ))}
          </fieldset>
          {failure && <p role="alert">{failure}</p>}
          {!summary && !failure && <p role="status">Cargando…</p>}
          {summary && tab === 'products' && (
            <div>
              <p className="inv-summary__figure">{summary.pieces_total > 0 ? summary.pieces_total : '—'}</p>
              <p className="inv-muted">productos físicos en stock</p>
              <p>{compositionLine(summary.composition)}</p>
              {several && (
                <>
                  <h3 className="inv-summary__sub">Por sucursal</h3>
                  <ul className="inv-summary__branches">
                    {summary.branches.map((branch) => (
                      <li key={branch.branch_id}>
                        <span>{branch.branch_name}</span>
                        <span>{branch.pieces > 0 ? products(branch.pieces) : 'Sin stock'}</span>
                      </li>
                    ))}
                  </ul>
                </>
              )}
            </div>
          )}
          {summary &&
            tab === 'weight' &&
            (summary.weights.length === 0 ? (
              <p>Ningún producto con stock tiene peso definido en este filtro.</p>
            ) : (
              <ul className="inv-summary__branches">
                {weightLines(summary.weights).map(([category, line]) => (
                  <li key={category}>
                    <span>{category}</span>
                    <span>{line}</span>
                  </li>
                ))}
              </ul>
            ))}
          {summary && tab === 'value' && (
            <div>
              <p className="inv-summary__figure">{formatMoney(summary.value_total)}</p>
              <p className="inv-muted">valor en stock (al costo)</p>
              {several && (
                <ul className="inv-summary__branches">
                  {summary.branches.map((branch) => (
                    <li key={branch.branch_id}>
                      <span>{branch.branch_name}</span>
                      <span>{branch.value > 0 ? formatMoney(branch.value) : '—'}</span>
                    </li>
                  ))}
                </ul>
              )}
            </div>
          )}
        </div>
      )}
    </section>
  );
}
