import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getBranchTicketPrinter } from '../../printing/receiptPrinter';
import { api } from '../api/request';
import { servePageFrom, startTestServer, type TestServer } from '../api/test-support';
import { RENEWAL_INTERVAL_MS, SessionController, type SessionState } from './controller';
import { readRememberedAccounts } from './rememberedAccounts';
import { clearHeldToken, heldOwnToken } from './supportHolder';
import {
  type Account,
  type FakeAuthService,
  fakeAuthService,
  OWNER,
  STAFF,
  trackRequestsInFlight,
} from './test-service';

let server: TestServer;
let service: FakeAuthService;
let session: SessionController;

beforeAll(async () => {
  server = await startTestServer();
});

afterAll(async () => {
  await server.close();
});

let inFlight: { drain(): Promise<void> };

beforeEach(() => {
  servePageFrom(server.origin);
  inFlight = trackRequestsInFlight();
  service = fakeAuthService(server);
  session = new SessionController();
});

afterEach(async () => {
  vi.useRealTimers();
  await inFlight.drain();
  session.stop();
  clearHeldToken();
  server.reset();
  localStorage.clear();
  sessionStorage.clear();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const token = () => localStorage.getItem('quelmora.token');

async function settle(expected: SessionState['status']): Promise<SessionState> {
  await vi.waitFor(() => expect(session.getState().status).toBe(expected));
  return session.getState();
}

/** Signed in with a stored token, once the renewal at sign-in has landed. */
async function signedIn(account: Account): Promise<string> {
  const issued = service.issue(account);
  localStorage.setItem('quelmora.token', issued);
  session.start();
  await settle('authenticated');
  await vi.waitFor(() => expect(token()).not.toBe(issued));
  return token() as string;
}

/** Every status the session passes through, in order. */
function recordStatuses(): SessionState['status'][] {
  const seen: SessionState['status'][] = [];
  session.subscribe(() => {
    const status = session.getState().status;
    if (seen[seen.length - 1] !== status) seen.push(status);
  });
  return seen;
}

describe('start-up', () => {
  it('without a stored token is signed out without asking the service', async () => {
    session.start();
    const state = await settle('unauthenticated');
    expect(state.user).toBeNull();
    expect(server.requests).toEqual([]);
  });

  it('with a stored token loads the context, renews the token at once and hands over the branch printer', async () => {
    const stored = service.issue(OWNER);
    localStorage.setItem('quelmora.token', stored);
    session.start();

    const state = await settle('authenticated');
    expect(state.user?.email).toBe(OWNER.user.email);
    expect(state.company?.name).toBe('Comercial Soto SpA');
    expect(state.branches).toHaveLength(3);
    expect(state.selectedBranchId).toBe(10);
    expect(state.isPlatformAdmin).toBe(false);
    expect(state.impersonation).toBeNull();
    expect(getBranchTicketPrinter()).toBe('POS-80');

    await vi.waitFor(() => expect(token()).not.toBe(stored));
    expect(service.calls('/auth/renew').map((r) => r.headers.authorization)).toEqual([`Bearer ${stored}`]);
  });

  it('a 401 on the first check clears the stored token', async () => {
    localStorage.setItem('quelmora.token', 'caducado');
    localStorage.setItem('quelmora.realToken', 'viejo');
    session.start();
    await settle('unauthenticated');
    expect(token()).toBeNull();
    expect(localStorage.getItem('quelmora.realToken')).toBeNull();
  });

  it('a service that cannot answer keeps the token and shows the sign-in page', async () => {
    localStorage.setItem('quelmora.token', 'guardado');
    server.route('GET', '/api/auth/me', { status: 503, body: '<html>caído</html>' });
    session.start();
    await settle('unauthenticated');
    expect(token()).toBe('guardado');
  });

  it('a failed refresh while signed in keeps the user signed in with the same context', async () => {
    localStorage.setItem('quelmora.token', service.issue(OWNER));
    session.start();
    const before = await settle('authenticated');
    server.route('GET', '/api/auth/me', { status: 500, body: { detail: 'falla' } });

    await session.refresh();

    expect(session.getState()).toEqual(before);
  });
});

describe('renewal', () => {
  it('renews every six hours while signed in and stops after signing out', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    localStorage.setItem('quelmora.token', service.issue(OWNER));
    session.start();
    await settle('authenticated');
    await vi.waitFor(() => expect(service.calls('/auth/renew')).toHaveLength(1));
    const renewed = token();
    await vi.waitFor(() => expect(service.sessions.has(renewed as string)).toBe(true));

    vi.advanceTimersByTime(RENEWAL_INTERVAL_MS - 1);
    expect(service.calls('/auth/renew')).toHaveLength(1);
    vi.advanceTimersByTime(1);
    await vi.waitFor(() => expect(token()).not.toBe(renewed));
    expect(service.calls('/auth/renew')).toHaveLength(2);

    session.logout();
    vi.advanceTimersByTime(RENEWAL_INTERVAL_MS * 2);
    expect(service.calls('/auth/renew')).toHaveLength(2);
  });

  it('drops a renewed token that arrives after signing out', async () => {
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    server.route('POST', '/api/auth/renew', async () => {
      await held;
      return { body: { access_token: 'tarde' } };
    });
    localStorage.setItem('quelmora.token', service.issue(OWNER));
    session.start();
    await settle('authenticated');
    await vi.waitFor(() => expect(service.calls('/auth/renew')).toHaveLength(1));

    session.logout();
    release();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(token()).toBeNull();
  });
});

describe('sign-in', () => {
  it('stores the token, remembers the account, marks the activity and loads the context', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_777_000_000_000);
    session.start();
    await settle('unauthenticated');

    const answer = await session.login(OWNER.user.email, OWNER.password);

    expect(answer).toMatchObject({ user: { id: 1 } });
    expect(session.getState().status).toBe('authenticated');
    expect(token()).not.toBeNull();
    expect(localStorage.getItem('quelmora.lastActivityAt')).toBe('1777000000000');
    expect(readRememberedAccounts()).toEqual([
      {
        email: 'duena@tienda.cl',
        full_name: 'Ana María Soto',
        company_name: 'Almacén Soto',
        last_login_at: 1_777_000_000_000,
      },
    ]);
  });

  it('answers a sign-in that waits for the phone unchanged and signs nobody in', async () => {
    const phoneUser = { ...OWNER, user: { ...OWNER.user, email: 'celu@tienda.cl' }, mobileApproval: true };
    service = fakeAuthService(server, [phoneUser]);
    session.start();
    await settle('unauthenticated');

    const answer = await session.login('celu@tienda.cl', OWNER.password);

    expect(answer).toEqual({
      requires_mobile_approval: true,
      pending_token: 'pend-1',
      unlock_url: 'http://127.0.0.1/desbloquear/pend-1',
      expires_at: '2026-05-04T18:35:00Z',
    });
    expect(session.getState().status).toBe('unauthenticated');
    expect(token()).toBeNull();
    expect(readRememberedAccounts()).toEqual([]);
  });

  it('a wrong password fails with the service message and leaves no trace', async () => {
    session.start();
    await settle('unauthenticated');
    await expect(session.login(OWNER.user.email, 'otra')).rejects.toMatchObject({
      name: 'ApiError',
      status: 401,
      message: 'Correo o contraseña incorrectos.',
    });
    expect(token()).toBeNull();
    expect(sessionStorage.getItem('quelmora.sessionEndedNotice')).toBeNull();
  });

  it.each([
    ['not approved', { status: 'pending' }],
    ['approved without a token', { status: 'approved', user: OWNER.user, company: OWNER.company }],
  ])('refuses to complete a phone sign-in %s', async (_name, status) => {
    session.start();
    await settle('unauthenticated');
    await expect(session.completeApprovedLogin(status)).rejects.toThrow();
    expect(token()).toBeNull();
  });

  it('completes an approved phone sign-in', async () => {
    session.start();
    await settle('unauthenticated');
    const issued = service.issue(OWNER);
    await session.completeApprovedLogin({
      status: 'approved',
      access_token: issued,
      user: OWNER.user,
      company: OWNER.company,
    });
    expect(session.getState().status).toBe('authenticated');
  });
});

describe('sign-out', () => {
  it('tells the service, clears the token, the activity and the cached catalogue', async () => {
    localStorage.setItem('quelmora.posCatalog.v2', '{"company_id":5}');
    const current = await signedIn(OWNER);

    session.logout();

    expect(session.getState()).toMatchObject({ status: 'unauthenticated', user: null, branches: [] });
    expect(token()).toBeNull();
    expect(localStorage.getItem('quelmora.lastActivityAt')).toBeNull();
    expect(localStorage.getItem('quelmora.posCatalog.v2')).toBeNull();
    await vi.waitFor(() =>
      expect(service.calls('/auth/logout').map((r) => r.headers.authorization)).toEqual([`Bearer ${current}`]),
    );
  });

  it('a context answer arriving after the sign-out does not sign the user back in', async () => {
    const issued = service.issue(OWNER);
    localStorage.setItem('quelmora.token', issued);
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    server.route('GET', '/api/auth/me', async () => {
      await held;
      return { body: { user: OWNER.user, company: OWNER.company, branches: [], impersonation: null } };
    });
    session.start();
    await vi.waitFor(() => expect(service.calls('/auth/me')).toHaveLength(1));

    session.logout();
    release();
    await new Promise((resolve) => setTimeout(resolve, 50));

    expect(session.getState().status).toBe('unauthenticated');
  });
});

describe('session ended by the service', () => {
  it('two requests refused at the same time store one notice and sign out once', async () => {
    localStorage.setItem('quelmora.token', service.issue(OWNER));
    session.start();
    await settle('authenticated');
    const statuses = recordStatuses();
    const noticeWrites = vi.spyOn(Storage.prototype, 'setItem');
    server.route('GET', '/api/ventas', {
      status: 401,
      body: { detail: { message: 'Tu sesión expiró. Entra de nuevo.', error_code: 'session_expired' } },
    });

    const results = await Promise.allSettled([api.get('/ventas'), api.get('/ventas')]);

    expect(results.map((r) => r.status)).toEqual(['rejected', 'rejected']);
    expect(statuses).toEqual(['unauthenticated']);
    expect(noticeWrites.mock.calls.filter(([key]) => key === 'quelmora.sessionEndedNotice')).toEqual([
      ['quelmora.sessionEndedNotice', 'Tu sesión expiró. Entra de nuevo.'],
    ]);
    expect(sessionStorage.getItem('quelmora.sessionEndedNotice')).toBe('Tu sesión expiró. Entra de nuevo.');
    expect(token()).toBeNull();
  });

  it('is noticed again after signing in again', async () => {
    localStorage.setItem('quelmora.token', service.issue(OWNER));
    session.start();
    await settle('authenticated');
    server.route('GET', '/api/ventas', {
      status: 401,
      body: { detail: { message: 'Sesión cerrada.', error_code: 'session_revoked' } },
    });
    await api.get('/ventas').catch(() => undefined);
    await settle('unauthenticated');

    await session.login(OWNER.user.email, OWNER.password);
    sessionStorage.clear();
    await api.get('/ventas').catch(() => undefined);

    expect(session.getState().status).toBe('unauthenticated');
    expect(sessionStorage.getItem('quelmora.sessionEndedNotice')).toBe('Sesión cerrada.');
  });
});

describe('support sessions', () => {
  async function enterSupport() {
    const own = await signedIn(STAFF);
    await session.impersonate(OWNER.company.id as number, 'Revisar boletas');
    return own;
  }

  it('keeps the staff token in memory only and works on the client company', async () => {
    localStorage.setItem('quelmora.realToken', 'antiguo');
    const own = await enterSupport();

    const state = session.getState();
    expect(state.company?.name).toBe('Comercial Soto SpA');
    expect(state.impersonation).toEqual({ target_company_name: 'Almacén Soto', actor_name: 'Equipo Soporte' });
    expect(heldOwnToken()).toBe(own);
    expect(token()).not.toBe(own);
    expect(Object.values(localStorage)).not.toContain(own);
    expect(localStorage.getItem('quelmora.realToken')).toBeNull();
    expect(JSON.parse(service.calls(`/admin/impersonate/${OWNER.company.id}`)[0].body.toString())).toEqual({
      reason: 'Revisar boletas',
    });
  });

  it('stopping it brings the staff member back to their own account', async () => {
    const own = await enterSupport();
    await session.stopImpersonating();

    expect(token()).toBe(own);
    expect(heldOwnToken()).toBeNull();
    expect(session.getState()).toMatchObject({ status: 'authenticated', impersonation: null, isPlatformAdmin: true });
    expect(session.getState().company?.name).toBe('Quelmora');
    expect(service.calls('/admin/impersonation/stop')).toHaveLength(1);
  });

  it('signing out during it ends it on the service and leaves the device signed out', async () => {
    await enterSupport();
    const supportToken = token();

    session.logout();

    expect(session.getState().status).toBe('unauthenticated');
    expect(token()).toBeNull();
    expect(heldOwnToken()).toBeNull();
    await vi.waitFor(() =>
      expect(service.calls('/admin/impersonation/stop').map((r) => r.headers.authorization)).toEqual([
        `Bearer ${supportToken}`,
      ]),
    );
    expect(service.calls('/auth/logout')).toEqual([]);
  });

  it('ended by the service, it returns to the staff account without a notice', async () => {
    const own = await enterSupport();
    service.revoke(token() as string);

    await session.refresh();

    await vi.waitFor(() => expect(session.getState().isPlatformAdmin).toBe(true));
    expect(token()).toBe(own);
    expect(session.getState()).toMatchObject({ status: 'authenticated', impersonation: null });
    expect(sessionStorage.getItem('quelmora.sessionEndedNotice')).toBeNull();
  });

  it('after a reload the staff token is gone, so stopping signs out', async () => {
    await enterSupport();
    const reloaded = new SessionController();
    session.stop();
    // A reload starts with an empty holder.
    clearHeldToken();
    session = reloaded;
    session.start();
    await settle('authenticated');
    expect(session.getState().impersonation).not.toBeNull();

    await session.stopImpersonating();

    expect(session.getState().status).toBe('unauthenticated');
    expect(token()).toBeNull();
  });
});

describe('branch selection', () => {
  it('accepts only a branch of the company and keeps it for the next visit', async () => {
    localStorage.setItem('quelmora.token', service.issue(OWNER));
    session.start();
    await settle('authenticated');

    expect(session.selectBranch(99)).toBe(false);
    expect(session.getState().selectedBranchId).toBe(10);
    expect(session.selectBranch(12)).toBe(true);
    expect(session.getState().selectedBranchId).toBe(12);
    expect(localStorage.getItem('quelmora.selectedBranchId')).toBe('12');
    expect(getBranchTicketPrinter()).toBeNull();

    await session.refresh();
    expect(session.getState().selectedBranchId).toBe(12);
  });

  it('is refused while nobody is signed in', async () => {
    session.start();
    await settle('unauthenticated');
    expect(session.selectBranch(10)).toBe(false);
    expect(localStorage.getItem('quelmora.selectedBranchId')).toBeNull();
  });
});
