// Test support for the catalogue screens: the page under a live session against a real HTTP
// stand-in of the service that answers the catalogue's operations from a small stored list.
import { render, screen } from '@testing-library/react';
import { type ReactNode, StrictMode } from 'react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, expect, vi } from 'vitest';
import type { Company } from '../core/api/auth';
import { loadAs, type RecordedRequest, servePageFrom, type TestServer } from '../core/api/test-support';
import { type Account, fakeAuthService, OWNER } from '../core/session/test-service';
import { BRANCHES } from './test-fixtures';
import type { Product } from './types';

vi.setConfig({ testTimeout: 20_000 });

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

export function owner(company: Partial<Company> = {}): Account {
  return { ...OWNER, company: { ...OWNER.company, ...company } };
}

export function cashier(company: Partial<Company> = {}): Account {
  return {
    user: { id: 7, email: 'caja@tienda.cl', full_name: 'Pedro Caja', role: 'cashier', default_branch_id: 10 },
    company: { ...OWNER.company, ...company },
    branches: OWNER.branches,
    password: 'caja-123',
  };
}

async function loadModules() {
  return {
    session: await import('../core/session/controller'),
    provider: await import('../core/session/SessionProvider'),
    toast: await import('../core/Toast'),
    catalogue: await import('./screens'),
    form: await import('./ProductFormDialog'),
  };
}

export type CatalogueModules = Awaited<ReturnType<typeof loadModules>>;

export async function loadCatalogue(server: TestServer): Promise<CatalogueModules> {
  servePageFrom(server.origin);
  return loadAs(undefined, loadModules);
}

function LocationProbe() {
  const location = useLocation();
  return <output data-testid="location">{`${location.pathname}${location.search}`}</output>;
}

export async function renderCatalogue(
  server: TestServer,
  account: Account,
  modules: CatalogueModules,
  node: (m: CatalogueModules) => ReactNode,
  entry = '/inventario',
) {
  const service = fakeAuthService(server, [account]);
  localStorage.setItem('quelmora.token', service.issue(account));
  const session = new modules.session.SessionController();
  const { SessionProvider } = modules.provider;
  const { ToastProvider } = modules.toast;
  const view = render(
    <StrictMode>
      <SessionProvider controller={session}>
        <ToastProvider>
          <MemoryRouter initialEntries={[entry]}>
            {node(modules)}
            <LocationProbe />
          </MemoryRouter>
        </ToastProvider>
      </SessionProvider>
    </StrictMode>,
  );
  await vi.waitFor(() => expect(session.getState().status).toBe('authenticated'));
  return { ...view, session, location: () => screen.getByTestId('location').textContent };
}

export function bodiesOf(server: TestServer, method: string, path: string): Array<Record<string, unknown>> {
  return server.requests
    .filter((request) => request.method === method && request.path === path)
    .map((request) => JSON.parse(request.body.toString() || 'null'));
}

/** The list requests the page made, as their query parameters. */
export function listQueries(server: TestServer): Array<Record<string, string>> {
  return server.requests
    .filter((request) => request.method === 'GET' && request.path === '/api/products')
    .map((request) => Object.fromEntries(request.query));
}

/**
 * Serves the inventory's loading calls: the list answers `products` a page at a time (the
 * filtering is the service's, not under test here), with the other answers given.
 */
export function serveCatalogue(
  server: TestServer,
  products: Product[],
  options: { total?: number; pages?: number; hiddenHere?: number; counts?: { active: number; archived: number } } = {},
) {
  server.route('GET', '/api/products', (request: RecordedRequest) => ({
    body: {
      items: products,
      total: options.total ?? products.length,
      page: Number(request.query.get('page') ?? 1),
      page_size: 100,
      pages: options.pages ?? 1,
      hidden_here: options.hiddenHere ?? 0,
      categories: ['Anillos', 'Cadenas'],
    },
  }));
  server.route('GET', '/api/products/counts', {
    body: options.counts ?? { active: products.length, archived: 0 },
  });
  server.route('GET', '/api/branches', { body: BRANCHES });
  server.route('GET', '/api/connectors', { body: [] });
  server.route('GET', '/api/companies/me/category-margins', { body: { margins: { Anillos: 10, _default: 30 } } });
  server.route('GET', '/api/products/categories', { body: ['Anillos', 'Cadenas'] });
  server.route('GET', '/api/suppliers', { body: [{ id: 3, name: 'Platería Sur' }] });
}
