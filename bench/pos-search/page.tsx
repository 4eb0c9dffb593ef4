// Runs inside Chromium: the real search, grouping, scan and cart modules of the sales screen over a
// generated catalogue, timed per keystroke, beside a plain name filter measured in the same run.
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { CartLines } from '../../ui/selling/CartPanel';
import { addProduct, confirmOverSell } from '../../ui/selling/cart/lines';
import { buildCatalogIndexes } from '../../ui/selling/catalog/codeIndex';
import { resolveScan } from '../../ui/selling/catalog/scan';
import { listedProducts, listProducts, prepareSearch, walkListing } from '../../ui/selling/catalog/search';
import { buildVariantIndex, gridFor } from '../../ui/selling/catalog/variants';
import type { CartLine, PosProduct } from '../../ui/selling/types';
import { generateCatalog } from './catalog';

// What sellers type: names without accents, codes, padded codes, several words, and misses.
const QUERIES = [
  'cafe de grano',
  'polera azul',
  'zapatilla algodon',
  'lampara',
  'audifonos inalambricos',
  'sku-4711',
  '7800000123',
  '00001234',
  'colun leche',
  'queso extra grande',
  'xyzzy',
  'te verde',
];
const SHOWN = 120;
const BRANCH = 1;

function stats(samples: number[]): { median: number; p95: number; max: number; n: number } {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return { median: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1], n: sorted.length };
}

function keystrokes(): string[] {
  return QUERIES.flatMap((query) => Array.from({ length: query.length }, (_, i) => query.slice(0, i + 1)));
}

function searchRun(size: number) {
  const catalog = generateCatalog(size);
  const t0 = performance.now();
  const searchIndex = prepareSearch(catalog.products);
  const indexes = buildCatalogIndexes(catalog.products, catalog.archived ?? []);
  const variants = buildVariantIndex(catalog.products, catalog.variant_groups ?? []);
  const prepareMs = performance.now() - t0;
  const texts = keystrokes();
  let sink = 0;
  const ours = () =>
    texts.map((text) => {
      const start = performance.now();
      const grid = gridFor(walkListing(searchIndex, text, 'Todo'), searchIndex, variants, true, SHOWN);
      sink += grid.items.length + grid.total;
      return performance.now() - start;
    });
  const names = catalog.products.map((product) => product.name);
  const plain = () =>
    texts.map((text) => {
      const start = performance.now();
      sink += names.filter((name) => name.includes(text)).slice(0, SHOWN).length;
      return performance.now() - start;
    });
  // A first pass lets the engine compile both before anything is measured.
  ours();
  plain();
  const oursSamples = [...ours(), ...ours(), ...ours()];
  const plainSamples = [...plain(), ...plain(), ...plain()];
  return {
    size,
    prepareMs,
    ours: stats(oursSamples),
    plain: stats(plainSamples),
    sink,
    indexes,
    searchIndex,
    products: catalog.products,
  };
}

function scanRun(
  products: PosProduct[],
  indexes: ReturnType<typeof buildCatalogIndexes>,
  searchIndex: ReturnType<typeof prepareSearch>,
) {
  const codes = products
    .filter((p) => p.barcode && p.is_active && p.sale_mode === 'unit')
    .map((p) => p.barcode as string);
  const host = document.createElement('div');
  document.body.append(host);
  const root = createRoot(host);
  const namer = (id: number) => `Sucursal ${id}`;
  const noop = () => undefined;
  let lines: CartLine[] = [];
  const render = () =>
    flushSync(() =>
      root.render(
        createElement(CartLines, {
          lines,
          branchNameOf: namer,
          onQuantity: noop,
          onEditBulk: noop,
          onRemove: noop,
          onLinePatch: noop,
          onEditOpenLine: noop,
        }),
      ),
    );
  const logic: number[] = [];
  const total: number[] = [];
  for (let i = 0; i < 300; i++) {
    // A cart of up to eight lines, as at a busy counter.
    if (i % 8 === 0) {
      lines = [];
      render();
    }
    const code = codes[(i * 7919) % codes.length];
    const start = performance.now();
    const result = resolveScan(code, 'enter', {
      indexes,
      listed: () => listedProducts(listProducts(searchIndex, code)),
    });
    if (result.kind !== 'add') throw new Error(`scan of ${code} gave ${result.kind}`);
    const change = addProduct(lines, result.product, BRANCH);
    // A product the count says is gone is sold once the seller confirms it; here it always is.
    if (change.kind === 'cart') lines = change.lines;
    else if (change.kind === 'oversell') lines = confirmOverSell(lines, change.request);
    const resolved = performance.now();
    render();
    if (!host.querySelector(`[data-product-id="${result.product.id}"]`)) throw new Error('the line is not on the page');
    const shown = performance.now();
    if (i >= 20) {
      logic.push(resolved - start);
      total.push(shown - start);
    }
  }
  root.unmount();
  host.remove();
  return { logic: stats(logic), total: stats(total) };
}

declare global {
  interface Window {
    runBench: (size: number) => unknown;
  }
}

window.runBench = (size: number) => {
  const run = searchRun(size);
  const scan = scanRun(run.products, run.indexes, run.searchIndex);
  return { size, prepareMs: run.prepareMs, ours: run.ours, plain: run.plain, scan, keystrokes: keystrokes().length };
};
