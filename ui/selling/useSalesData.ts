// What the counter shows beside the catalogue: the sellers of the branch, the sales of the day and
// the suggestions for the cart. Their failures are silent: the counter sells without them.
import { useCallback, useEffect, useState } from 'react';
import { getPosSuggestions, getTodaySummary, listSellersForBranch, type Seller, type SuggestionSection } from './api';
import { sortSellers } from './cart/sellers';

export function useSellers(branchId: number | null): Seller[] | null {
  const [sellers, setSellers] = useState<Seller[] | null>(null);
  useEffect(() => {
    setSellers(null);
    if (branchId === null) {
      setSellers([]);
      return;
    }
    let current = true;
    listSellersForBranch(branchId).then(
      (list) => {
        if (current) setSellers(sortSellers(list));
      },
      () => {
        if (current) setSellers([]);
      },
    );
    return () => {
      current = false;
    };
  }, [branchId]);
  return sellers;
}

/** Sales registered today, or null while unknown; `reload` asks again. */
export function useTodayCount(): { count: number | null; reload: () => void } {
  const [count, setCount] = useState<number | null>(null);
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    void attempt;
    let current = true;
    getTodaySummary().then(
      (summary) => {
        const n = Number(summary?.today?.count);
        if (current) setCount(Number.isFinite(n) && n >= 0 ? n : null);
      },
      () => {
        if (current) setCount(null);
      },
    );
    return () => {
      current = false;
    };
  }, [attempt]);
  const reload = useCallback(() => setAttempt((n) => n + 1), []);
  return { count, reload };
}

export const SUGGESTIONS_DELAY_MS = 300;

/** Suggestions for the products in the cart, asked 300 ms after the cart last changed. */
export function useSuggestions(productIds: number[], branchId: number | null, enabled: boolean): SuggestionSection[] {
  const [sections, setSections] = useState<SuggestionSection[]>([]);
  const key = productIds.join(',');
  useEffect(() => {
    if (!enabled || key === '') {
      setSections([]);
      return;
    }
    let current = true;
    const ids = key.split(',').map(Number);
    const timer = setTimeout(() => {
      getPosSuggestions(ids, branchId).then(
        (answer) => {
          if (current) setSections(answer);
        },
        () => undefined,
      );
    }, SUGGESTIONS_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [key, branchId, enabled]);
  return sections;
}

export function dayCounterText(count: number | null): string {
  if (count === null) return '·';
  return count === 0 ? 'Primera del día' : `Venta #${count + 1} del día`;
}
