import { useEffect, useState } from 'react';
import { listAllActiveProducts } from './api';
import type { Product } from './types';

/**
 * The whole active catalogue for the stock dialogs, which pick any product: the inventory holds only
 * one page. `given` (tests, or a caller that has it) is used as it is.
 */
export function useActiveCatalogue(given?: Product[] | null): { products: Product[] | null; loadFailed: boolean } {
  const [products, setProducts] = useState<Product[] | null>(given ?? null);
  const [loadFailed, setLoadFailed] = useState(false);

  useEffect(() => {
    if (given) return;
    let current = true;
    listAllActiveProducts().then(
      (found) => current && setProducts(found),
      () => current && setLoadFailed(true),
    );
    return () => {
      current = false;
    };
  }, [given]);

  return { products, loadFailed };
}
