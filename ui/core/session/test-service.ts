// Test support for the session: a small stateful stand-in for the service's sign-in operations,
// served over real HTTP by the client's test server, so the session runs its real requests.
import { expect, vi } from 'vitest';
import type { Branch, Company, SupportSession, User } from '../api/auth';
import type { RecordedRequest, TestServer } from '../api/test-support';

export interface Account {
  user: User;
  company: Company;
  branches: Branch[];
  password: string;
  /** Sign-in waits for the phone. */
  mobileApproval?: boolean;
}

export const OWNER: Account = {
  user: {
    id: 1,
    email: 'duena@tienda.cl',
    full_name: 'Ana María Soto',
    role: 'owner',
    default_branch_id: 10,
    is_platform_admin: false,
  },
  company: { id: 5, name: 'Comercial Soto SpA', display_name: ' Almacén Soto ' },
  branches: [
    { id: 10, name: 'Casa Matriz', sells_at_counter: true, ticket_printer_name: ' POS-80 ' },
    { id: 11, name: 'Bodega', sells_at_counter: false, ticket_printer_name: null },
    { id: 12, name: 'Mall', sells_at_counter: true, ticket_printer_name: '' },
  ],
  password: 'clave-segura',
};

export const STAFF: Account = {
  user: {
    id: 90,
    email: 'soporte@quelmora.cl',
    full_name: 'Equipo Soporte',
    role: 'owner',
    default_branch_id: null,
    is_platform_admin: true,
  },
  company: { id: 1, name: 'Quelmora' },
  branches: [{ id: 1, name: 'Oficina', sells_at_counter: true }],
  password: 'soporte-123',
};

interface Session {
  account: Account;
  impersonation?: SupportSession;
}

export interface FakeAuthService {
  sessions: Map<string, Session>;
  /** Signs an account in directly, as an earlier visit would have, and answers its token. */
  issue(account: Account): string;
  /** Ends a session on the service's side, as an expiry or a sign-out elsewhere would. */
  revoke(token: string): void;
  /** The requests to a path made with this service's tokens (or none), leaving out late ones of earlier tests. */
  calls(path: string): RecordedRequest[];
}

function bearer(request: RecordedRequest): string | undefined {
  const header = request.headers.authorization;
  return typeof header === 'string' && header.startsWith('Bearer ') ? header.slice(7) : undefined;
}

function json(request: RecordedRequest): Record<string, unknown> {
  const text = request.body.toString();
  return text === '' ? {} : (JSON.parse(text) as Record<string, unknown>);
}

const SESSION_ENDED = {
  status: 401,
  body: { detail: { message: 'Tu sesión terminó. Vuelve a entrar.', error_code: 'session_expired' } },
};

// Shared by every instance so that no two tests ever hand out the same token.
let counter = 0;

export function fakeAuthService(server: TestServer, accounts: Account[] = [OWNER, STAFF]): FakeAuthService {
  const sessions = new Map<string, Session>();
  const issued = new Set<string>();
  const issueFor = (session: Session) => {
    counter += 1;
    const token = `tok-${session.account.user.id}-${counter}`;
    sessions.set(token, session);
    issued.add(token);
    return token;
  };
  const current = (request: RecordedRequest) => {
    const token = bearer(request);
    return token === undefined ? undefined : sessions.get(token);
  };

  server.route('GET', '/api/auth/me', (request) => {
    const session = current(request);
    if (!session) return SESSION_ENDED;
    const { account } = session;
    return {
      body: {
        user: account.user,
        company: account.company,
        branches: account.branches,
        impersonation: session.impersonation ?? null,
      },
    };
  });
  server.route('POST', '/api/auth/login', (request) => {
    const { email, password } = json(request);
    const account = accounts.find(
      (a) => a.user.email.toLowerCase() === String(email).toLowerCase() && a.password === password,
    );
    if (!account) return { status: 401, body: { detail: 'Correo o contraseña incorrectos.' } };
    if (account.mobileApproval) {
      return {
        body: {
          requires_mobile_approval: true,
          pending_token: 'pend-1',
          unlock_url: 'http://127.0.0.1/desbloquear/pend-1',
          expires_at: '2026-05-04T18:35:00Z',
        },
      };
    }
    const token = issueFor({ account });
    return { body: { access_token: token, user: account.user, company: account.company } };
  });
  server.route('POST', '/api/auth/renew', (request) => {
    const session = current(request);
    if (!session) return SESSION_ENDED;
    sessions.delete(bearer(request) as string);
    return { body: { access_token: issueFor(session) } };
  });
  server.route('POST', '/api/auth/logout', (request) => {
    sessions.delete(bearer(request) ?? '');
    return { status: 204 };
  });
  server.route('POST', '/api/admin/impersonation/stop', (request) => {
    sessions.delete(bearer(request) ?? '');
    return { status: 204 };
  });
  server.route('POST', `/api/admin/impersonate/${OWNER.company.id}`, (request) => {
    const session = current(request);
    if (!session?.account.user.is_platform_admin) return { status: 403, body: { detail: 'Solo soporte.' } };
    const token = issueFor({
      account: OWNER,
      impersonation: { target_company_name: 'Almacén Soto', actor_name: session.account.user.full_name as string },
    });
    return { body: { access_token: token } };
  });

  return {
    sessions,
    issue: (account) => issueFor({ account }),
    revoke: (token) => sessions.delete(token),
    calls: (path) =>
      server.requests.filter((r) => {
        const token = bearer(r);
        return r.path === `/api${path}` && (token === undefined || issued.has(token));
      }),
  };
}

/**
 * Counts the page's requests still on their way, so a test can let them land before the next one
 * starts: the session-ended signal has one slot, and a late refusal would reach the next test's
 * session.
 */
export function trackRequestsInFlight(): { drain(): Promise<void> } {
  const pageFetch = window.fetch;
  let pending = 0;
  const counted = async (input: RequestInfo | URL, init?: RequestInit) => {
    pending += 1;
    try {
      const response = await pageFetch(input, init);
      // The body is read by the client right after; keep it counted until then.
      const text = await response.text();
      const nullBody = [101, 204, 205, 304].includes(response.status);
      return new Response(nullBody ? null : text, { status: response.status, headers: response.headers });
    } finally {
      pending -= 1;
    }
  };
  vi.stubGlobal('fetch', counted);
  window.fetch = counted;
  return {
    async drain() {
      await vi.waitFor(() => expect(pending).toBe(0));
      await new Promise((resolve) => setTimeout(resolve, 10));
    },
  };
}
