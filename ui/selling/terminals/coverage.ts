// Whether the active provider can charge at a branch: cloud terminals are assigned per branch, and
// a branch without one is charged by hand.
import { currentProvider, currentProviderId } from './registry';
import type { CardTerminalProvider } from './types';

export type Coverage =
  { mode: 'provider'; provider: CardTerminalProvider } | { mode: 'manual' } | { mode: 'unavailable' };

export const COVERAGE_FRESH_MS = 60_000;
export const COVERAGE_FALLBACK_MS = 12 * 60 * 60 * 1000;
export const COVERAGE_PROBE_TIMEOUT_MS = 8_000;

interface CachedList {
  providerId: string;
  branchIds: number[];
  at: number;
}

let cached: CachedList | null = null;
let inFlight: { providerId: string; promise: Promise<number[]> } | null = null;

/** A terminal assignment changed: the next question asks the service again. */
export function dropCoverageCache(): void {
  cached = null;
}

function withTimeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('coverage probe timeout')), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

async function probeTwice(provider: CardTerminalProvider): Promise<number[]> {
  const list = provider.assignedBranchIds?.bind(provider);
  if (!list) return [];
  try {
    return await withTimeout(list(), COVERAGE_PROBE_TIMEOUT_MS);
  } catch {
    return withTimeout(list(), COVERAGE_PROBE_TIMEOUT_MS);
  }
}

/** One fetch serves every caller that asks while it runs. */
function fetchAssigned(providerId: string, provider: CardTerminalProvider): Promise<number[]> {
  if (inFlight && inFlight.providerId === providerId) return inFlight.promise;
  const promise = probeTwice(provider).then((branchIds) => {
    cached = { providerId, branchIds, at: Date.now() };
    return branchIds;
  });
  const entry = { providerId, promise };
  inFlight = entry;
  const clear = () => {
    if (inFlight === entry) inFlight = null;
  };
  promise.then(clear, clear);
  return promise;
}

export async function coverageForBranch(branchId: number | null): Promise<Coverage> {
  const provider = currentProvider();
  if (!provider) return { mode: 'manual' };
  if (!provider.assignedBranchIds) return { mode: 'provider', provider };
  const providerId = currentProviderId();
  const covers = (branchIds: number[]): Coverage =>
    branchId !== null && branchIds.includes(branchId) ? { mode: 'provider', provider } : { mode: 'manual' };
  const mine = cached && cached.providerId === providerId ? cached : null;
  if (mine && Date.now() - mine.at < COVERAGE_FRESH_MS) return covers(mine.branchIds);
  try {
    return covers(await fetchAssigned(providerId, provider));
  } catch {
    if (mine && Date.now() - mine.at < COVERAGE_FALLBACK_MS) return covers(mine.branchIds);
    return { mode: 'unavailable' };
  }
}
