// Test support for printing: the screens under a live session, loaded as the desktop edition (with a
// host whose printer commands answer from a table) or as the browser edition, against a real HTTP
// stand-in of the service.
import { render } from '@testing-library/react';
import { type ReactNode, StrictMode } from 'react';
import { expect, vi } from 'vitest';
import type { Company } from '../core/api/auth';
import { fakeHost, loadAs, type TestServer } from '../core/api/test-support';
import { type Account, fakeAuthService, OWNER } from '../core/session/test-service';

export type HostCommands = Record<string, (args: Record<string, unknown>) => unknown>;

/** The owner's account with company fields and branch printers of the test's own. */
export function accountWith(company: Partial<Company> = {}, printers: Record<number, string | null> = {}): Account {
  return {
    ...OWNER,
    company: { ...OWNER.company, ...company },
    branches: OWNER.branches.map((branch) =>
      branch.id in printers ? { ...branch, ticket_printer_name: printers[branch.id] } : branch,
    ),
  };
}

/** Screens that print open on a loaded session, as they do in the application. */
function SignedIn({ useSession, children }: { useSession: () => { status: string }; children: ReactNode }) {
  return useSession().status === 'authenticated' ? children : null;
}

async function loadModules() {
  return {
    session: await import('../core/session/controller'),
    provider: await import('../core/session/SessionProvider'),
    printing: await import('./index'),
  };
}

export type PrintingModules = Awaited<ReturnType<typeof loadModules>>;

/**
 * Loads fresh copies of the session and printing modules, as the desktop edition (when commands are
 * given) or as a browser (when they are not).
 */
export async function loadPrinting(server: TestServer, commands?: HostCommands) {
  const host = commands ? fakeHost(server.origin, commands) : undefined;
  const modules = await loadAs(host, loadModules);
  return { ...modules, host };
}

/** Renders a node for a signed-in account with the given modules' own session. */
export async function renderWithSession(
  server: TestServer,
  account: Account,
  modules: PrintingModules,
  node: (m: PrintingModules) => ReactNode,
) {
  const service = fakeAuthService(server, [account]);
  localStorage.setItem('quelmora.token', service.issue(account));
  const session = new modules.session.SessionController();
  const { SessionProvider } = modules.provider;
  const view = render(
    <StrictMode>
      <SessionProvider controller={session}>
        <SignedIn useSession={modules.provider.useSession}>{node(modules)}</SignedIn>
      </SessionProvider>
    </StrictMode>,
  );
  await vi.waitFor(() => expect(session.getState().status).toBe('authenticated'));
  return { ...view, session, service };
}

/** The JSON bodies the page sent with a method to a path. */
export function sentBodies(server: TestServer, method: string, path: string): Array<Record<string, unknown>> {
  return server.requests
    .filter((request) => request.method === method && request.path === path)
    .map((request) => JSON.parse(request.body.toString() || 'null'));
}
