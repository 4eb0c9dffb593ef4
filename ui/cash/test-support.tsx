// Test support for the cash screens: the page under a live session against a real HTTP stand-in of
// the service, loaded as the browser edition or as the desktop edition with a host whose printer
// commands answer from a table.
import { render, screen } from '@testing-library/react';
import { type ReactNode, StrictMode } from 'react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, expect, vi } from 'vitest';
import type { Company, User } from '../core/api/auth';
import { fakeHost, loadAs, servePageFrom, type TestServer } from '../core/api/test-support';
import { type Account, fakeAuthService, OWNER } from '../core/session/test-service';

vi.setConfig({ testTimeout: 20_000 });

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

export const BRANCH = 10;
/** A counter branch without a receipt printer of its own. */
export const BRANCH_WITHOUT_PRINTER = 12;

export function cashier(user: Partial<User> = {}, company: Partial<Company> = {}): Account {
  return {
    user: {
      id: 7,
      email: 'caja@tienda.cl',
      full_name: 'Pedro Caja',
      role: 'cashier',
      default_branch_id: BRANCH,
      ...user,
    },
    company: { ...OWNER.company, ...company },
    branches: OWNER.branches,
    password: 'caja-123',
  };
}

export function owner(company: Partial<Company> = {}): Account {
  return { ...OWNER, company: { ...OWNER.company, ...company } };
}

export type HostCommands = Record<string, (args: Record<string, unknown>) => unknown>;

async function loadModules() {
  return {
    session: await import('../core/session/controller'),
    provider: await import('../core/session/SessionProvider'),
    toast: await import('../core/Toast'),
    cash: await import('./screens'),
  };
}

export type CashModules = Awaited<ReturnType<typeof loadModules>>;

/** Fresh copies of the modules, as the desktop edition (when commands are given) or as a browser. */
export async function loadCash(server: TestServer, commands?: HostCommands) {
  const host = commands ? fakeHost(server.origin, commands) : undefined;
  // A browser reaches the service at "/api" on the page's own origin.
  if (!host) servePageFrom(server.origin);
  const modules = await loadAs(host, loadModules);
  return { modules, host };
}

function LocationProbe() {
  const location = useLocation();
  return <output data-testid="location">{`${location.pathname}${location.search}`}</output>;
}

/** Renders a screen of the loaded modules for a signed-in account, as the application would. */
export async function renderCash(
  server: TestServer,
  account: Account,
  modules: CashModules,
  node: (m: CashModules) => ReactNode,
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
          <MemoryRouter initialEntries={['/caja']}>
            {node(modules)}
            <LocationProbe />
          </MemoryRouter>
        </ToastProvider>
      </SessionProvider>
    </StrictMode>,
  );
  await vi.waitFor(() => expect(session.getState().status).toBe('authenticated'));
  return { ...view, session, service, location: () => screen.getByTestId('location').textContent };
}

/** The JSON bodies the page sent with a method to a path. */
export function sentBodies(server: TestServer, method: string, path: string): Array<Record<string, unknown>> {
  return server.requests
    .filter((request) => request.method === method && request.path === path)
    .map((request) => JSON.parse(request.body.toString() || 'null'));
}

/** An open session as the service answers its detail. */
export function openSession(patch: Record<string, unknown> = {}, stats: Record<string, number> = {}) {
  return {
    id: 55,
    branch_id: BRANCH,
    status: 'open',
    opened_at: '2026-12-15T12:00:00Z',
    opened_by_name: 'Pedro Caja',
    closed_at: null,
    closed_by_name: null,
    opening_amount: 20_000,
    opening_expected: 20_000,
    opening_variance: 0,
    opening_confirmed: true,
    closing_expected: null,
    closing_declared: null,
    closing_difference: null,
    closing_notes: null,
    tolerance_amount: 1000,
    blind_close: false,
    stats: {
      expected_amount: 43_550,
      cash_sales_total: 48_550,
      cash_sales_count: 3,
      card_sales_total: 0,
      card_sales_count: 0,
      transfer_sales_total: 0,
      transfer_sales_count: 0,
      deposits_total: 0,
      withdrawals_total: 25_000,
      pos_charged_total: 0,
      pos_unmatched_total: 0,
      ...stats,
    },
    movements: [],
    ...patch,
  };
}

/** Routes a branch whose drawer holds `session` (or none), with the calls the page makes on loading. */
export function serveDrawer(server: TestServer, session: ReturnType<typeof openSession> | null) {
  server.route('GET', '/api/cash/current', { body: session ? { id: session.id } : null });
  if (session) server.route('GET', `/api/cash/sessions/${session.id}`, { body: session });
  server.route('GET', '/api/cash/sessions', { body: [] });
  server.route('GET', '/api/cash/reviews', { body: [] });
  server.route('GET', '/api/users/sellers', { body: [] });
  if (session) {
    server.route('GET', `/api/cash/sessions/${session.id}/pending-sales`, { body: [] });
    server.route('GET', `/api/cash/sessions/${session.id}/terminal-report`, {
      body: { available: false, reason_code: 'no_integration' },
    });
  }
}
