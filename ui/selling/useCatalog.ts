// The POS catalogue of the signed-in company for a screen: the kept copy at once, and a fresh one
// from the service in the background.
import { useCallback, useEffect, useState } from 'react';
import { ApiError } from '../core/api';
import { loadPosCatalog, readPosCatalog, subscribePosCatalog } from './catalog/cache';
import type { PosCatalog } from './types';

export const CATALOG_LOAD_FAILED = 'No se pudo cargar el catálogo.';

export interface CatalogState {
  catalog: PosCatalog | null;
  loading: boolean;
  /** The last load's failure, ready to show; null when it worked or is running. */
  error: string | null;
  /** Starts a load now (after a sale, or "Reintentar"). */
  reload: () => void;
}

function failureText(error: unknown): string {
  return error instanceof ApiError && error.message ? error.message : CATALOG_LOAD_FAILED;
}

/** `enabled` false waits (the top bar loads only once its field is used). */
export function useCatalog(companyId: number | null, enabled = true): CatalogState {
  // Nothing is read before the screen wants it: the kept copy can be megabytes of text to parse.
  const [catalog, setCatalog] = useState<PosCatalog | null>(() =>
    companyId === null || !enabled ? null : readPosCatalog(companyId),
  );
  const [shownFor, setShownFor] = useState(companyId);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);

  if (shownFor !== companyId) {
    // Another company: never show the previous one's products, not even for one frame.
    setShownFor(companyId);
    setCatalog(companyId === null || !enabled ? null : readPosCatalog(companyId));
    setError(null);
  }

  useEffect(() => {
    if (companyId === null) return;
    return subscribePosCatalog(companyId, setCatalog);
  }, [companyId]);

  useEffect(() => {
    void attempt;
    if (companyId === null || !enabled) return;
    let current = true;
    setLoading(true);
    setError(null);
    const cached = readPosCatalog(companyId);
    if (cached) setCatalog(cached);
    loadPosCatalog(companyId).then(
      (fresh) => {
        if (!current) return;
        setCatalog(fresh);
        setLoading(false);
      },
      (failure: unknown) => {
        if (!current) return;
        setError(failureText(failure));
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [companyId, enabled, attempt]);

  const reload = useCallback(() => setAttempt((n) => n + 1), []);
  return { catalog, loading, error, reload };
}
