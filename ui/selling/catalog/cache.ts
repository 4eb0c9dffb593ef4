// The POS catalogue kept on this device, so the counter (and the top bar's product search) shows
// products at once and keeps working while the service is slow. One copy, of one company, for at
// most a week; it goes whenever the session changes hands.
import {
  readItem,
  removeItem,
  SALES_CATALOG_CACHE_KEY,
  SALES_CATALOG_DROPPED_EVENT,
  writeItem,
} from '../../core/session/storage';
import { getPosCatalog } from '../api';
import type { PosCatalog } from '../types';

export const POS_CATALOG_KEY = SALES_CATALOG_CACHE_KEY;
/** Seven days. */
export const POS_CATALOG_MAX_AGE_MS = 604_800_000;
/** A larger copy would crowd out everything else the page keeps; it is then held in memory only. */
export const POS_CATALOG_MAX_CHARS = 3_000_000;

interface StoredCatalog {
  company_id: number;
  saved_at: number;
  catalog: PosCatalog;
}

type Listener = (catalog: PosCatalog) => void;

let memory: { companyId: number; catalog: PosCatalog } | null = null;
const running = new Map<number, Promise<PosCatalog>>();
const listeners = new Map<number, Set<Listener>>();
/** Raised by every invalidation: an answer to a request started before it is no longer anyone's. */
let generation = 0;

function readStored(companyId: number, now: number): PosCatalog | null {
  const text = readItem(POS_CATALOG_KEY);
  if (text === null) return null;
  let stored: Partial<StoredCatalog>;
  try {
    stored = JSON.parse(text) as Partial<StoredCatalog>;
  } catch {
    return null;
  }
  if (stored?.company_id !== companyId || typeof stored.saved_at !== 'number') return null;
  const age = now - stored.saved_at;
  if (!(age >= 0 && age < POS_CATALOG_MAX_AGE_MS)) return null;
  if (!Array.isArray(stored.catalog?.products)) return null;
  return stored.catalog;
}

/** The catalogue of a company from memory, else from this device when fresh enough; null otherwise. */
export function readPosCatalog(companyId: number, now: number = Date.now()): PosCatalog | null {
  if (memory?.companyId === companyId) return memory.catalog;
  const stored = readStored(companyId, now);
  if (stored) memory = { companyId, catalog: stored };
  return stored;
}

function store(companyId: number, catalog: PosCatalog, now: number): void {
  let text: string;
  try {
    text = JSON.stringify({ company_id: companyId, saved_at: now, catalog } satisfies StoredCatalog);
  } catch {
    removeItem(POS_CATALOG_KEY);
    return;
  }
  // An older copy must not outlive a newer catalogue that could not be kept.
  if (text.length > POS_CATALOG_MAX_CHARS) removeItem(POS_CATALOG_KEY);
  else writeItem(POS_CATALOG_KEY, text);
}

/**
 * Asks the service for a company's catalogue; while a request for that company runs, every caller
 * shares it. The answer is kept and handed to every subscribed screen, unless the cache was
 * invalidated meanwhile: then only the caller gets it.
 */
export function loadPosCatalog(companyId: number): Promise<PosCatalog> {
  const existing = running.get(companyId);
  if (existing) return existing;
  const startedIn = generation;
  const request = getPosCatalog()
    .then((catalog) => {
      if (startedIn === generation) {
        memory = { companyId, catalog };
        store(companyId, catalog, Date.now());
        for (const listener of [...(listeners.get(companyId) ?? [])]) listener(catalog);
      }
      return catalog;
    })
    .finally(() => {
      if (running.get(companyId) === request) running.delete(companyId);
    });
  running.set(companyId, request);
  return request;
}

/** Hears every catalogue of a company that a load keeps; returns the way to stop hearing. */
export function subscribePosCatalog(companyId: number, listener: Listener): () => void {
  let set = listeners.get(companyId);
  if (!set) {
    set = new Set();
    listeners.set(companyId, set);
  }
  set.add(listener);
  return () => {
    const current = listeners.get(companyId);
    current?.delete(listener);
    if (current?.size === 0) listeners.delete(companyId);
  };
}

/** Forgets every copy and every request on its way: at sign-in, sign-out, session end and company switch. */
export function invalidatePosCatalog(): void {
  generation += 1;
  memory = null;
  running.clear();
  removeItem(POS_CATALOG_KEY);
}

// The session layer announces each change of hands; it knows nothing of this module.
if (typeof window !== 'undefined') window.addEventListener(SALES_CATALOG_DROPPED_EVENT, invalidatePosCatalog);
