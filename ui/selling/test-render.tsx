// Test support for the sales screens: the page under a live session against a real HTTP
// stand-in of the service, with the catalogue, sellers, day summary and suggestions it asks for.
import { render, screen } from '@testing-library/react';
import { type ReactNode, StrictMode } from 'react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterAll, afterEach, beforeAll, beforeEach, expect, vi } from 'vitest';
import type { Company } from '../core/api';
import { servePageFrom, startTestServer, type TestServer } from '../core/api/test-support';
import { SessionController } from '../core/session/controller';
import { SessionProvider } from '../core/session/SessionProvider';
import { clearHeldToken } from '../core/session/supportHolder';
import { type Account, fakeAuthService, OWNER, trackRequestsInFlight } from '../core/session/test-service';
import { ToastProvider } from '../core/Toast';

export type { Account };

import { invalidatePosCatalog } from './catalog/cache';
import type { PosCatalog } from './types';

export const COUNTER_BRANCH = 10;

export function cashierAccount(company: Partial<Company> = {}): Account {
  return {
    user: {
      id: 7,
      email: 'caja@tienda.cl',
      full_name: 'Pedro Caja',
      role: 'cashier',
      default_branch_id: COUNTER_BRANCH,
    },
    company: { ...OWNER.company, ...company },
    branches: OWNER.branches,
    password: 'caja-123',
  };
}

export function ownerAccount(company: Partial<Company> = {}): Account {
  return { ...OWNER, company: { ...OWNER.company, ...company } };
}

export interface SalesTestContext {
  server: TestServer;
  /** JSON bodies sent to a path. */
  bodies(path: string): unknown[];
}

/** A live service stand-in for every test of the file; nothing stays behind between tests. */
export function withSalesService(): SalesTestContext {
  const context = {} as SalesTestContext;
  let inFlight: { drain(): Promise<void> };
  beforeAll(async () => {
    context.server = await startTestServer();
  });
  afterAll(async () => {
    await context.server.close();
  });
  beforeEach(() => {
    servePageFrom(context.server.origin);
    inFlight = trackRequestsInFlight();
    invalidatePosCatalog();
  });
  afterEach(async () => {
    vi.useRealTimers();
    await inFlight.drain();
    clearHeldToken();
    context.server.reset();
    invalidatePosCatalog();
    localStorage.clear();
    sessionStorage.clear();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });
  context.bodies = (path) =>
    context.server.requests.filter((r) => r.path === path).map((r) => JSON.parse(r.body.toString() || 'null'));
  return context;
}

export interface ServiceData {
  catalog?: PosCatalog;
  sellers?: Array<{ id: number; full_name: string; role: string }>;
  todayCount?: number;
  suggestions?: unknown[];
}

/** Routes the counter's own operations; the sign-in operations come with `renderSignedIn`. */
export function serveCounter(server: TestServer, data: ServiceData): void {
  server.route('GET', '/api/products/pos-catalog', { body: data.catalog ?? { products: [] } });
  server.route('GET', '/api/users/sellers', { body: data.sellers ?? [] });
  server.route('GET', '/api/today/summary', { body: { today: { count: data.todayCount ?? 0 } } });
  server.route('POST', '/api/products/pos-suggestions', { body: { sections: data.suggestions ?? [] } });
}

function LocationProbe() {
  const location = useLocation();
  return <output data-testid="location">{`${location.pathname}${location.search}`}</output>;
}

/** Renders a screen for a signed-in account, as the application would, under strict mode. */
export async function renderSignedIn(server: TestServer, account: Account, screenNode: ReactNode, path = '/vender') {
  const service = fakeAuthService(server, [account]);
  localStorage.setItem('quelmora.token', service.issue(account));
  const session = new SessionController();
  const view = render(
    <StrictMode>
      <ToastProvider>
        <SessionProvider controller={session}>
          <MemoryRouter initialEntries={[path]}>
            {screenNode}
            <LocationProbe />
          </MemoryRouter>
        </SessionProvider>
      </ToastProvider>
    </StrictMode>,
  );
  await vi.waitFor(() => expect(session.getState().status).toBe('authenticated'));
  return { ...view, session, location: () => screen.getByTestId('location').textContent };
}
