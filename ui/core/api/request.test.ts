import { afterEach, describe, expect, it, vi } from 'vitest';
import { failureOf, fakeHost, fileTestServer, loadAs, servePageFrom } from './test-support';

const server = fileTestServer();

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const loadClient = () => import('./index');
const desktopClient = () => loadAs(fakeHost(server.origin), loadClient);
const browserClient = () => {
  servePageFrom(server.origin);
  return loadAs(undefined, loadClient);
};

describe('api requests', () => {
  it.each([
    ['the desktop edition, on the service origin', desktopClient],
    ['a browser, on the page origin', browserClient],
  ])('reach "/api" in %s', async (_name, load) => {
    server.route('GET', '/api/me', { body: { id: 7 } });
    const { api } = await load();

    await expect(api.get('/me')).resolves.toEqual({ id: 7 });
    expect(server.requests.map((r) => r.url)).toEqual(['/api/me']);
  });

  it('sends the stored token and the JSON content type with every verb', async () => {
    localStorage.setItem('quelmora.token', 'tok-123');
    for (const method of ['GET', 'POST', 'PUT', 'PATCH', 'DELETE']) {
      server.route(method, '/api/things/1', { body: { method } });
    }
    const { api } = await desktopClient();

    await api.get('/things/1');
    await api.post('/things/1', { name: 'Café' });
    await api.put('/things/1', { name: 'Té' });
    await api.patch('/things/1', { price: 990 });
    await api.delete('/things/1');

    expect(
      server.requests.map((r) => [r.method, r.headers.authorization, r.headers['content-type'], r.body.toString()]),
    ).toEqual([
      ['GET', 'Bearer tok-123', 'application/json', ''],
      ['POST', 'Bearer tok-123', 'application/json', '{"name":"Café"}'],
      ['PUT', 'Bearer tok-123', 'application/json', '{"name":"Té"}'],
      ['PATCH', 'Bearer tok-123', 'application/json', '{"price":990}'],
      ['DELETE', 'Bearer tok-123', 'application/json', ''],
    ]);
  });

  it('reads the token afresh for each request and sends none when signed out', async () => {
    server.route('GET', '/api/me', { body: {} });
    const { api } = await desktopClient();

    await api.get('/me');
    localStorage.setItem('quelmora.token', 'nuevo');
    await api.get('/me');

    expect(server.requests.map((r) => r.headers.authorization)).toEqual([undefined, 'Bearer nuevo']);
  });

  it('sends {} for a POST without data and answers nothing after 204', async () => {
    server.route('POST', '/api/auth/logout', { status: 204 });
    const { api } = await desktopClient();

    await expect(api.post('/auth/logout')).resolves.toBeUndefined();
    expect(server.requests[0].body.toString()).toBe('{}');
  });

  it('raises the rejected-data message with the decoded body for a 422 field list', async () => {
    const body = { detail: [{ loc: ['body', 'rut'], msg: 'RUT inválido' }, { loc: ['body', 'name'] }] };
    server.route('POST', '/api/customers', { status: 422, body });
    const { api } = await desktopClient();

    const error = await failureOf(api.post('/customers', { rut: '1-1' }));

    expect(error.status).toBe(422);
    expect(error.message).toBe('El servidor rechazó estos datos: rut (RUT inválido), name.');
    expect(error.body).toEqual(body);
    expect(error.code).toBeUndefined();
  });

  it('keeps the status message for a 503 with an HTML body', async () => {
    server.route('GET', '/api/today/summary', {
      status: 503,
      headers: { 'content-type': 'text/html' },
      body: '<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>',
    });
    const { api } = await desktopClient();

    const error = await failureOf(api.get('/today/summary'));

    expect(error.status).toBe(503);
    expect(error.message).toBe('El servidor tuvo un problema (código 503). Intenta de nuevo en un momento.');
    expect(error.body).toBeUndefined();
  });

  it('carries the error code of an object detail', async () => {
    server.route('POST', '/api/sales', {
      status: 409,
      body: { detail: { message: 'La caja está cerrada.', error_code: 'cash_session_closed' } },
    });
    const { api } = await desktopClient();

    const error = await failureOf(api.post('/sales', {}));

    expect([error.status, error.message, error.code]).toEqual([409, 'La caja está cerrada.', 'cash_session_closed']);
  });

  it('lets a transport failure pass unchanged', async () => {
    const { api } = await loadAs(fakeHost('http://127.0.0.1:9'), loadClient);
    const error = await api.get('/me').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(TypeError);
  });
});

describe('time-outs', () => {
  it('raise status 0 with the slow-operation text when the answer does not come in time', async () => {
    server.route('GET', '/api/pos/tuu/status', { hang: true });
    const { api } = await desktopClient();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });

    let settled = false;
    const outcome = api
      .get('/pos/tuu/status', { timeoutMs: 10_000 })
      .catch((e: unknown) => e)
      .finally(() => {
        settled = true;
      });
    while (server.requests.length === 0) await new Promise((resolve) => setImmediate(resolve));
    await vi.advanceTimersByTimeAsync(9_999);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);

    const error = await failureOf(outcome.then((e) => Promise.reject(e)));
    expect(error.status).toBe(0);
    expect(error.message).toBe('La operación está tardando más de lo normal. Revisa tu conexión e intenta de nuevo.');
  });

  it('do not touch an answer that arrives in time', async () => {
    server.route('GET', '/api/pos/tuu/status', { body: { connected: true } });
    const { api } = await desktopClient();
    await expect(api.get('/pos/tuu/status', { timeoutMs: 10_000 })).resolves.toEqual({ connected: true });
  });
});

describe('the session-ended notice', () => {
  it('fires once for two simultaneous 401s with a "session_" code', async () => {
    server.route('GET', '/api/me', {
      status: 401,
      body: { detail: { message: 'Tu sesión fue cerrada.', error_code: 'session_revoked' } },
    });
    const { api, setSessionEndedHandler } = await desktopClient();
    const handler = vi.fn();
    setSessionEndedHandler(handler);

    const errors = await Promise.all([failureOf(api.get('/me')), failureOf(api.get('/me'))]);

    expect(errors.map((e) => [e.status, e.code])).toEqual([
      [401, 'session_revoked'],
      [401, 'session_revoked'],
    ]);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledWith('session_revoked', 'Tu sesión fue cerrada.');
  });

  it('never fires for a 401 without a "session_" code', async () => {
    server.route('POST', '/api/auth/login', {
      status: 401,
      body: { detail: { message: 'Correo o contraseña incorrectos.', error_code: 'invalid_credentials' } },
    });
    server.route('GET', '/api/me', { status: 401, body: { detail: 'Not authenticated' } });
    const { api, setSessionEndedHandler } = await desktopClient();
    const handler = vi.fn();
    setSessionEndedHandler(handler);

    await failureOf(api.post('/auth/login', { email: 'a@b.cl', password: 'x' }));
    await failureOf(api.get('/me'));

    expect(handler).not.toHaveBeenCalled();
  });

  it('fires again after the notice is reset or a handler is registered anew', async () => {
    server.route('GET', '/api/me', { status: 401, body: { detail: { error_code: 'session_expired' } } });
    const { api, setSessionEndedHandler, resetSessionEndedNotice } = await desktopClient();
    const first = vi.fn();
    const second = vi.fn();
    setSessionEndedHandler(first);

    await failureOf(api.get('/me'));
    await failureOf(api.get('/me'));
    resetSessionEndedNotice();
    await failureOf(api.get('/me'));
    setSessionEndedHandler(second);
    await failureOf(api.get('/me'));

    expect(first).toHaveBeenCalledTimes(2);
    expect(first).toHaveBeenCalledWith('session_expired', 'No se pudo completar la operación (código 401).');
    expect(second).toHaveBeenCalledTimes(1);
  });
});

describe('publicApi', () => {
  it('sends no token and never announces the end of a session', async () => {
    localStorage.setItem('quelmora.token', 'tok-123');
    server.route('POST', '/api/auth/recovery/request', {
      status: 401,
      body: { detail: { message: 'Enlace vencido.', error_code: 'session_expired' } },
    });
    const { publicApi, setSessionEndedHandler } = await desktopClient();
    const handler = vi.fn();
    setSessionEndedHandler(handler);

    const error = await failureOf(publicApi.post('/auth/recovery/request', { email: 'a@b.cl' }));

    expect([error.status, error.message, error.code]).toEqual([401, 'Enlace vencido.', 'session_expired']);
    expect(server.requests[0].headers.authorization).toBeUndefined();
    expect(server.requests[0].headers['content-type']).toBe('application/json');
    expect(handler).not.toHaveBeenCalled();
  });

  it('answers the decoded JSON', async () => {
    server.route('GET', '/api/public/dte/abc', { body: { folio: 12 } });
    const { publicApi } = await browserClient();
    await expect(publicApi.get('/public/dte/abc')).resolves.toEqual({ folio: 12 });
  });
});
