// The top bar's product search: a quick look-up of the catalogue that leads to the product's
// page in the inventory. It shares the counter's catalogue copy and search rule.
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { resolveImageUrl } from '../core/api';
import { useSession } from '../core/session';
import { priceLabel } from './catalog/labels';
import { entryMatches, prepareQuery, searchIndexFor } from './catalog/search';
import type { PosProduct } from './types';
import { useCatalog } from './useCatalog';
import './ProductQuickSearch.css';

export const QUICK_SEARCH_LIMIT = 7;

/** The first active products that a text finds, in catalogue order. */
export function quickSearchResults(
  products: readonly PosProduct[],
  text: string,
  limit = QUICK_SEARCH_LIMIT,
): PosProduct[] {
  const query = prepareQuery(text);
  if (query.q === '') return [];
  const found: PosProduct[] = [];
  for (const entry of searchIndexFor(products).entries) {
    if (!entry.isActive || !entryMatches(entry, query)) continue;
    found.push(entry.product);
    if (found.length === limit) break;
  }
  return found;
}

export function ProductQuickSearch() {
  const { company } = useSession();
  const companyId = typeof company?.id === 'number' ? company.id : null;
  const navigate = useNavigate();
  const listId = useId();
  const [wanted, setWanted] = useState(false);
  const { catalog, loading } = useCatalog(companyId, wanted);
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);

  const trimmed = text.trim();
  const results = useMemo(() => (catalog ? quickSearchResults(catalog.products, text) : []), [catalog, text]);
  const listShown = open && trimmed !== '';

  useEffect(() => {
    if (!listShown) return;
    const onPress = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [listShown]);

  function openProduct(product: PosProduct) {
    setText('');
    setOpen(false);
    navigate(`/inventario?open=${product.id}`);
  }

  function openAll() {
    setOpen(false);
    navigate(`/inventario?q=${encodeURIComponent(trimmed)}`);
  }

  return (
    <div className="quick-search" ref={box}>
      <input
        ref={field}
        type="search"
        className="quick-search__field"
        placeholder="Buscar producto…"
        aria-label="Buscar producto"
        aria-controls={listShown ? listId : undefined}
        autoComplete="off"
        value={text}
        onFocus={() => {
          setWanted(true);
          setOpen(true);
        }}
        onChange={(event) => {
          setText(event.currentTarget.value);
          setHighlight(0);
          setOpen(true);
        }}
        onKeyDown={(event) => {
          if (event.key === 'ArrowDown' && results.length > 0) {
            event.preventDefault();
            setOpen(true);
            setHighlight((i) => Math.min(i + 1, results.length - 1));
          } else if (event.key === 'ArrowUp' && results.length > 0) {
            event.preventDefault();
            setHighlight((i) => Math.max(i - 1, 0));
          } else if (event.key === 'Enter') {
            event.preventDefault();
            if (listShown && results.length > 0) openProduct(results[Math.min(highlight, results.length - 1)]);
            else if (trimmed !== '') openAll();
          } else if (event.key === 'Escape') {
            setOpen(false);
            field.current?.blur();
          }
        }}
      />
      {listShown && (
        <div className="quick-search__panel">
          <ul id={listId} className="quick-search__list" aria-label="Productos">
            {results.length === 0 && (
              <li className="quick-search__none">{!catalog && loading ? 'Cargando catálogo…' : 'Sin resultados.'}</li>
            )}
            {results.map((product, index) => {
              const src = resolveImageUrl(product.image_url);
              return (
                <li key={product.id}>
                  <button
                    type="button"
                    tabIndex={-1}
                    aria-current={index === highlight ? 'true' : undefined}
                    className={`quick-search__row${index === highlight ? ' quick-search__row--on' : ''}`}
                    onMouseDown={(event) => event.preventDefault()}
                    onClick={() => openProduct(product)}
                  >
                    <span className="quick-search__picture">{src && <img src={src} alt="" />}</span>
                    <span className="quick-search__text">
                      <span className="quick-search__name">{product.name}</span>
                      <span className="quick-search__meta">
                        {[product.sku, product.brand, product.category].filter(Boolean).join(' · ')}
                      </span>
                    </span>
                    <span className="quick-search__price">{priceLabel(product)}</span>
                  </button>
                </li>
              );
            })}
          </ul>
          <button
            type="button"
            className="quick-search__all"
            onMouseDown={(event) => event.preventDefault()}
            onClick={openAll}
          >
            Ver todos en Inventario
          </button>
        </div>
      )}
    </div>
  );
}
