import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it, vi } from 'vitest';

/** Runs the worker's script against a stand-in for its global scope and collects its listeners. */
function loadWorker() {
  const listeners = new Map<string, (event: unknown) => void>();
  const scope = {
    addEventListener: (type: string, listener: (event: unknown) => void) => listeners.set(type, listener),
    skipWaiting: vi.fn(() => Promise.resolve()),
    clients: { claim: vi.fn(() => Promise.resolve()) },
  };
  const source = readFileSync(resolve(import.meta.dirname, 'public/sw.js'), 'utf8');
  new Function('self', source)(scope);
  return { listeners, scope };
}

function lifecycleEvent() {
  const pending: Promise<unknown>[] = [];
  return { pending, event: { waitUntil: (promise: Promise<unknown>) => pending.push(promise) } };
}

describe('service worker', () => {
  it('activates at once on install, without waiting for older pages', async () => {
    const { listeners, scope } = loadWorker();
    const { pending, event } = lifecycleEvent();

    listeners.get('install')?.(event);

    expect(scope.skipWaiting).toHaveBeenCalledTimes(1);
    expect(pending).toHaveLength(1);
    await Promise.all(pending);
  });

  it('takes control of every open page when it activates', async () => {
    const { listeners, scope } = loadWorker();
    const { pending, event } = lifecycleEvent();

    listeners.get('activate')?.(event);

    expect(scope.clients.claim).toHaveBeenCalledTimes(1);
    expect(pending).toHaveLength(1);
    await Promise.all(pending);
  });

  it('leaves every request to the network', () => {
    const { listeners } = loadWorker();
    expect(listeners.has('fetch')).toBe(false);
  });
});
