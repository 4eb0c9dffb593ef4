import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { servePageFrom, startTestServer, type TestServer } from '../../core/api/test-support';
import { SessionController } from '../../core/session/controller';
import { dropSalesCatalogCache } from '../../core/session/storage';
import { fakeAuthService, OWNER, trackRequestsInFlight } from '../../core/session/test-service';
import { product } from '../test-fixtures';
import type { PosCatalog } from '../types';
import {
  invalidatePosCatalog,
  loadPosCatalog,
  POS_CATALOG_KEY,
  POS_CATALOG_MAX_AGE_MS,
  readPosCatalog,
  subscribePosCatalog,
} from './cache';

const PATH = '/api/products/pos-catalog';
let server: TestServer;
let inFlight: { drain(): Promise<void> };

beforeAll(async () => {
  server = await startTestServer();
});

afterAll(async () => {
  await server.close();
});

beforeEach(() => {
  servePageFrom(server.origin);
  inFlight = trackRequestsInFlight();
  invalidatePosCatalog();
});

afterEach(async () => {
  await inFlight.drain();
  server.reset();
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const catalogOf = (...names: string[]): PosCatalog => ({
  products: names.map((name) => product({ name })),
  archived: [],
  variant_groups: [],
});

function stored(): { company_id: number; saved_at: number; catalog: PosCatalog } | null {
  const text = localStorage.getItem(POS_CATALOG_KEY);
  return text === null ? null : JSON.parse(text);
}

/** A catalogue answer that waits until the test lets it go. */
function gatedCatalog(catalog: PosCatalog): { release(): void } {
  let release = () => {};
  const gate = new Promise<void>((resolve) => {
    release = resolve;
  });
  server.route('GET', PATH, async () => {
    await gate;
    return { body: catalog };
  });
  return { release: () => release() };
}

const catalogRequests = () => server.requests.filter((r) => r.path === PATH).length;

describe('reading the kept copy', () => {
  const now = 1_800_000_000_000;
  const keep = (fields: Record<string, unknown>) =>
    localStorage.setItem(
      POS_CATALOG_KEY,
      JSON.stringify({ company_id: 5, saved_at: now - 1000, catalog: catalogOf('Té'), ...fields }),
    );

  it.each<[string, Record<string, unknown>, boolean]>([
    ['a fresh copy of the company', {}, true],
    ['a copy just under seven days old', { saved_at: now - POS_CATALOG_MAX_AGE_MS + 1 }, true],
    ['a copy seven days old', { saved_at: now - POS_CATALOG_MAX_AGE_MS }, false],
    ['a copy from the future', { saved_at: now + 60_000 }, false],
    ['another company’s copy', { company_id: 6 }, false],
    ['a copy without a product list', { catalog: { products: 'x' } }, false],
  ])('%s: %s', (_, fields, found) => {
    keep(fields);
    expect(readPosCatalog(5, now)?.products[0].name ?? null).toBe(found ? 'Té' : null);
  });

  it('an unreadable copy counts as none', () => {
    localStorage.setItem(POS_CATALOG_KEY, '{not json');
    expect(readPosCatalog(5)).toBeNull();
  });
});

describe('loading', () => {
  it('callers share one request; the answer is kept for the company and heard by its screens only', async () => {
    server.route('GET', PATH, { body: { products: catalogOf('Pan').products } });
    const heard: string[] = [];
    const stopFive = subscribePosCatalog(5, (c) => heard.push(`5:${c.products[0].name}`));
    const stopSix = subscribePosCatalog(6, (c) => heard.push(`6:${c.products[0].name}`));
    const before = Date.now();

    const [first, second] = await Promise.all([loadPosCatalog(5), loadPosCatalog(5)]);

    expect(first).toBe(second);
    expect(catalogRequests()).toBe(1);
    expect(first).toEqual({ products: [expect.objectContaining({ name: 'Pan' })], archived: [], variant_groups: [] });
    expect(heard).toEqual(['5:Pan']);
    expect(stored()).toMatchObject({ company_id: 5, catalog: { products: [{ name: 'Pan' }] } });
    expect(stored()?.saved_at).toBeGreaterThanOrEqual(before);
    expect(readPosCatalog(5)?.products[0].name).toBe('Pan');
    expect(readPosCatalog(6)).toBeNull();
    stopFive();
    stopSix();
  });

  it('a failed load keeps the older copy and tells the caller', async () => {
    server.route('GET', PATH, { body: catalogOf('Viejo') });
    await loadPosCatalog(5);
    server.route('GET', PATH, { status: 503, body: { detail: 'Servicio en mantención' } });
    await expect(loadPosCatalog(5)).rejects.toMatchObject({ status: 503 });
    expect(readPosCatalog(5)?.products[0].name).toBe('Viejo');
    expect(stored()?.catalog.products[0].name).toBe('Viejo');
  });

  it('an answer to a request started before an invalidation goes only to its caller', async () => {
    const gate = gatedCatalog(catalogOf('De antes'));
    const heard: PosCatalog[] = [];
    subscribePosCatalog(5, (c) => heard.push(c));
    const running = loadPosCatalog(5);
    await vi.waitFor(() => expect(catalogRequests()).toBe(1));

    // The session hands over (a sign-out here): the running request is no longer anyone's.
    dropSalesCatalogCache();
    gate.release();

    expect((await running).products[0].name).toBe('De antes');
    expect(heard).toEqual([]);
    expect(stored()).toBeNull();
    expect(readPosCatalog(5)).toBeNull();

    // A new load after the invalidation is a new request, and is kept.
    server.route('GET', PATH, { body: catalogOf('De ahora') });
    await loadPosCatalog(5);
    expect(catalogRequests()).toBe(2);
    expect(heard.map((c) => c.products[0].name)).toEqual(['De ahora']);
    expect(readPosCatalog(5)?.products[0].name).toBe('De ahora');
  });

  it('a catalogue above three million characters is held in memory only, and removes an older copy', async () => {
    server.route('GET', PATH, { body: catalogOf('Chico') });
    await loadPosCatalog(5);
    expect(stored()).not.toBeNull();
    const big = catalogOf(...Array.from({ length: 30_000 }, (_, i) => `Producto de nombre largo número ${i}`));
    expect(JSON.stringify(big).length).toBeGreaterThan(3_000_000);
    server.route('GET', PATH, { body: big });

    await loadPosCatalog(5);

    expect(localStorage.getItem(POS_CATALOG_KEY)).toBeNull();
    expect(readPosCatalog(5)?.products).toHaveLength(30_000);
  });

  it('a device that refuses to store keeps working from memory', async () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    server.route('GET', PATH, { body: catalogOf('Leche') });
    await expect(loadPosCatalog(5)).resolves.toMatchObject({ products: [{ name: 'Leche' }] });
    expect(readPosCatalog(5)?.products[0].name).toBe('Leche');
  });
});

describe('invalidation by the session', () => {
  it('signing in drops the copy in memory and on the device', async () => {
    const service = fakeAuthService(server);
    server.route('GET', PATH, { body: catalogOf('Ajeno') });
    await loadPosCatalog(5);
    expect(readPosCatalog(5)).not.toBeNull();
    const session = new SessionController();

    await session.login(OWNER.user.email, OWNER.password);

    expect(session.getState().status).toBe('authenticated');
    expect(service.sessions.size).toBeGreaterThan(0);
    expect(readPosCatalog(5)).toBeNull();
    expect(stored()).toBeNull();
    session.logout();
  });

  it('signing out drops a load on its way', async () => {
    const service = fakeAuthService(server);
    localStorage.setItem('quelmora.token', service.issue(OWNER));
    const session = new SessionController();
    const gate = gatedCatalog(catalogOf('Antes de salir'));
    const running = loadPosCatalog(5);
    await vi.waitFor(() => expect(catalogRequests()).toBe(1));

    session.logout();
    gate.release();
    await running;

    expect(readPosCatalog(5)).toBeNull();
    expect(stored()).toBeNull();
  });
});
