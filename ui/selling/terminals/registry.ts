// The one active card-terminal provider of this device. Screens read it at the moment they charge;
// the settings page and the start-up selection change it.
import { createProvider } from './providerFactory';
import { type CardTerminalProvider, isProviderId, type ProviderId } from './types';

export const PROVIDER_STORAGE_KEY = 'quelmora.pos.providerId';

let active: CardTerminalProvider | null = null;
let activeId: ProviderId | null = null;
const listeners = new Set<() => void>();

function changed(): void {
  for (const listener of listeners) listener();
}

export function subscribeToProvider(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function readStoredProviderId(): ProviderId | null {
  try {
    const stored = localStorage.getItem(PROVIDER_STORAGE_KEY);
    return isProviderId(stored) ? stored : null;
  } catch {
    return null;
  }
}

/** `null` forgets the choice (no provider on this device). */
export function storeProviderId(id: ProviderId | null): void {
  try {
    if (id === null) localStorage.removeItem(PROVIDER_STORAGE_KEY);
    else localStorage.setItem(PROVIDER_STORAGE_KEY, id);
  } catch {
    // Storage refused (private mode, quota): the choice lasts until the page closes.
  }
}

export function currentProvider(): CardTerminalProvider | null {
  return active;
}

export function currentProviderId(): ProviderId | 'none' {
  return activeId ?? 'none';
}

async function shutDownQuietly(provider: CardTerminalProvider): Promise<void> {
  try {
    await provider.shutdown();
  } catch {
    // The old provider is being dropped either way.
  }
}

/** Shuts the active provider down and forgets it. */
export async function clearActiveProvider(): Promise<void> {
  const old = active;
  active = null;
  activeId = null;
  changed();
  if (old) await shutDownQuietly(old);
}

/**
 * Brings the stored provider up: none drops the active one, the one already running stays, any
 * other replaces it. A provider that fails to start leaves the device without one, so charging
 * screens fall back to the manual confirmation.
 */
export async function activateStoredProvider(
  onInitializeFailure?: (error: unknown) => void,
): Promise<CardTerminalProvider | null> {
  const id = readStoredProviderId();
  if (id === null) {
    await clearActiveProvider();
    return null;
  }
  if (active && activeId === id) return active;
  if (active) await clearActiveProvider();
  const created = createProvider(id);
  if (!created) return null;
  try {
    await created.initialize();
  } catch (error) {
    console.error('[POS] initialize fallo:', error);
    onInitializeFailure?.(error);
    return null;
  }
  active = created;
  activeId = id;
  changed();
  return created;
}

/**
 * Stores the choice on this device and brings it up (or clears it for none). The settings page
 * passes `onInitializeFailure` to tell the owner why the provider did not start.
 */
export async function chooseProviderOnThisDevice(
  id: ProviderId | null,
  onInitializeFailure?: (error: unknown) => void,
): Promise<CardTerminalProvider | null> {
  storeProviderId(id);
  return activateStoredProvider(onInitializeFailure);
}
