// The state the terminals keep on this device: attempt keys, the journal of charges not yet
// registered, the branch coverage cache and the provider chosen at start.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AttemptKeys } from './attemptKeys';
import { coverageForBranch, dropCoverageCache } from './coverage';
import { type ChargeDraft, listUnregisteredCharges, removeUnregisteredCharge, saveUnregisteredCharge } from './journal';
import * as factory from './providerFactory';
import { clearActiveProvider, currentProviderId, PROVIDER_STORAGE_KEY, readStoredProviderId } from './registry';
import { applyCompanyChoice } from './startupSelection';
import type { CardTerminalProvider } from './types';

describe('attempt keys', () => {
  it('keeps the key for the same scope and amount; a declared ending or a drop starts anew', () => {
    let n = 0;
    const keys = new AttemptKeys(() => `k${++n}`);
    expect(keys.keyFor('pos:10', 5000)).toBe('k1');
    keys.ended('unknown');
    expect(keys.keyFor('pos:10', 5000)).toBe('k1');
    expect(keys.keyFor('pos:10', 5001)).toBe('k2');
    expect(keys.keyFor('pos:11', 5001)).toBe('k3');
    keys.ended('declared');
    expect(keys.keyFor('pos:11', 5001)).toBe('k4');
    keys.drop();
    expect(keys.keyFor('pos:11', 5001)).toBe('k5');
  });
});

describe('the journal of unregistered charges', () => {
  beforeEach(() => localStorage.clear());

  const draft = (over: Partial<ChargeDraft> = {}): ChargeDraft => ({
    kind: 'sale_confirm',
    idempotencyKey: 'key/1',
    companyId: 3,
    refId: 41,
    payload: { pos_voucher: { amount: 5000 } },
    amount: 5000,
    label: 'Venta #41',
    ...over,
  });

  it('saves under its own key, keeps the id when saved again, and removes it', () => {
    const id = saveUnregisteredCharge(draft(), new Date('2026-12-15T10:00:00Z'));
    expect(id).not.toBeNull();
    expect(localStorage.getItem('quelmora.pending_charges.v2.sale_confirm.key%2F1')).toContain('"Venta #41"');
    expect(saveUnregisteredCharge(draft({ amount: 6000 }))).toBe(id);
    expect(listUnregisteredCharges(['sale_confirm'], 3)).toMatchObject([{ id, amount: 6000 }]);
    removeUnregisteredCharge('sale_confirm', 'key/1');
    expect(listUnregisteredCharges(['sale_confirm'], 3)).toEqual([]);
  });

  it('a save that does not read back is not a save', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => undefined);
    try {
      expect(saveUnregisteredCharge(draft())).toBeNull();
    } finally {
      setItem.mockRestore();
    }
  });

  it('reads the older list too, drops malformed records, prefers the newer form and filters by company and kind', () => {
    localStorage.setItem(
      'quelmora.pending_charges.v1',
      JSON.stringify([
        {
          id: 'old-a',
          kind: 'exchange_create',
          idempotencyKey: 'a',
          savedAt: '2026-12-15T09:00:00Z',
          amount: 100,
          companyId: 3,
        },
        {
          id: 'old-b',
          kind: 'exchange_create',
          idempotencyKey: 'b',
          savedAt: '2026-12-15T08:00:00Z',
          amount: 200,
          companyId: null,
        },
        {
          id: 'other',
          kind: 'exchange_create',
          idempotencyKey: 'c',
          savedAt: '2026-12-15T07:00:00Z',
          amount: 300,
          companyId: 99,
        },
        { kind: 'exchange_create', idempotencyKey: 'broken' },
      ]),
    );
    saveUnregisteredCharge(
      draft({ kind: 'exchange_create', idempotencyKey: 'a', amount: 150 }),
      new Date('2026-12-15T11:00:00Z'),
    );
    saveUnregisteredCharge(draft({ kind: 'work_order_payment', idempotencyKey: 'w' }));

    const listed = listUnregisteredCharges(['exchange_create'], 3);
    expect(listed.map((r) => [r.idempotencyKey, r.amount])).toEqual([
      ['b', 200],
      ['a', 150],
    ]);
  });

  it('removal cleans the older list as well, and never writes it', () => {
    localStorage.setItem(
      'quelmora.pending_charges.v1',
      JSON.stringify([{ id: 'x', kind: 'exchange_create', idempotencyKey: 'a', savedAt: '2026-12-15T09:00:00Z' }]),
    );
    saveUnregisteredCharge(draft({ kind: 'exchange_create', idempotencyKey: 'z' }));
    expect(JSON.parse(localStorage.getItem('quelmora.pending_charges.v1') ?? '[]')).toHaveLength(1);
    removeUnregisteredCharge('exchange_create', 'a');
    expect(localStorage.getItem('quelmora.pending_charges.v1')).toBeNull();
    expect(listUnregisteredCharges(['exchange_create'], 3).map((r) => r.idempotencyKey)).toEqual(['z']);
  });
});

function cloudLike(assigned: () => Promise<number[]>): CardTerminalProvider {
  return {
    id: 'tuu',
    getInfo: async () => ({ id: 'tuu', displayName: 'TUU', version: 'v', ready: true }),
    initialize: async () => undefined,
    startSale: async () => {
      throw new Error('no');
    },
    cancelSale: async () => undefined,
    shutdown: async () => undefined,
    assignedBranchIds: assigned,
  };
}

describe('branch coverage and the provider chosen at start', () => {
  let assigned: ReturnType<typeof vi.fn<() => Promise<number[]>>>;

  beforeEach(async () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2026-12-15T12:00:00Z'));
    localStorage.clear();
    dropCoverageCache();
    await clearActiveProvider();
    assigned = vi.fn<() => Promise<number[]>>();
    const real = factory.createProvider;
    vi.spyOn(factory, 'createProvider').mockImplementation((id) => (id === 'tuu' ? cloudLike(assigned) : real(id)));
  });

  afterEach(async () => {
    vi.restoreAllMocks();
    vi.useRealTimers();
    await clearActiveProvider();
  });

  it('without a provider every branch is charged by hand', async () => {
    expect(await coverageForBranch(10)).toEqual({ mode: 'manual' });
  });

  it('asks once a minute, shares one fetch, falls back to a list under 12 hours old, then gives up', async () => {
    await applyCompanyChoice('tuu');
    assigned.mockResolvedValue([10]);
    const [a, b] = await Promise.all([coverageForBranch(10), coverageForBranch(11)]);
    expect(a.mode).toBe('provider');
    expect(b.mode).toBe('manual');
    expect(assigned).toHaveBeenCalledTimes(1);

    vi.advanceTimersByTime(61_000);
    assigned.mockRejectedValue(new Error('sin red'));
    // Two failed attempts: the minute-old list still answers.
    expect((await coverageForBranch(10)).mode).toBe('provider');
    expect(assigned).toHaveBeenCalledTimes(3);

    vi.advanceTimersByTime(13 * 60 * 60 * 1000);
    expect(await coverageForBranch(10)).toEqual({ mode: 'unavailable' });
  });

  it('the company naming a provider stores and starts it; naming none clears it but keeps the simulator', async () => {
    await applyCompanyChoice('tuu');
    expect(readStoredProviderId()).toBe('tuu');
    expect(currentProviderId()).toBe('tuu');

    await applyCompanyChoice(null);
    expect(localStorage.getItem(PROVIDER_STORAGE_KEY)).toBeNull();
    expect(currentProviderId()).toBe('none');

    vi.restoreAllMocks();
    localStorage.setItem(PROVIDER_STORAGE_KEY, 'mock');
    await applyCompanyChoice(null);
    expect(readStoredProviderId()).toBe('mock');
    expect(currentProviderId()).toBe('mock');
  });
});
