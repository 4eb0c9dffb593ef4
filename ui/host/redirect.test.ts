import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, loadAs, startTestServer } from '../core/api/test-support';

const ORIGIN = 'https://servicio.quelmora.test';
const loadRedirect = () => import('./redirect');

const nativeFetch = window.fetch;

afterEach(() => {
  window.fetch = nativeFetch;
  delete window.__QUELMORA__;
});

/** Installs the redirect over a request function that records where each request went. */
async function installOverRecorder() {
  const recorder = vi.fn(async (..._args: unknown[]) => new Response('{}'));
  window.fetch = recorder as unknown as typeof fetch;
  const { installApiRedirect } = await loadAs(fakeHost(ORIGIN), loadRedirect);
  expect(installApiRedirect()).toBe(true);
  return recorder;
}

describe('installApiRedirect in the desktop edition', () => {
  it('sends a text address beginning "/api/" to the service origin, options untouched', async () => {
    const recorder = await installOverRecorder();
    const init = { method: 'POST', body: '{}', headers: { 'Content-Type': 'application/json' } };

    await window.fetch('/api/sales?status=paid', init);

    expect(recorder).toHaveBeenCalledTimes(1);
    expect(recorder.mock.calls[0][0]).toBe(`${ORIGIN}/api/sales?status=paid`);
    expect(recorder.mock.calls[0][1]).toBe(init);
  });

  it.each([
    ['an absolute address whose path begins "/api/"', 'https://otro.example/api/sales'],
    ['a relative address outside "/api/"', '/assets/index-abc.js'],
    ['"/api" without its slash', '/api'],
  ])('leaves %s unchanged', async (_name, address) => {
    const recorder = await installOverRecorder();

    await window.fetch(address);

    expect(recorder.mock.calls[0]).toEqual([address]);
  });

  it('sends an address object whose path begins "/api/" to the service origin, whatever its host, without its fragment', async () => {
    const recorder = await installOverRecorder();

    await window.fetch(new URL('http://localhost:5173/api/products?q=caf%C3%A9&page=2#arriba'));

    expect(recorder.mock.calls[0][0]).toBe(`${ORIGIN}/api/products?q=caf%C3%A9&page=2`);
  });

  it('leaves address objects outside "/api/" and request objects unchanged', async () => {
    const recorder = await installOverRecorder();
    const other = new URL('https://quelmora.cl/descargar');
    const request = new Request('https://quelmora.cl/api/health');

    await window.fetch(other);
    await window.fetch(request);

    expect(recorder.mock.calls[0][0]).toBe(other);
    expect(recorder.mock.calls[1][0]).toBe(request);
  });

  it('wraps the request function only once', async () => {
    const recorder = vi.fn(async () => new Response('{}'));
    window.fetch = recorder as unknown as typeof fetch;
    const { installApiRedirect } = await loadAs(fakeHost(ORIGIN), loadRedirect);

    expect(installApiRedirect()).toBe(true);
    const wrapped = window.fetch;
    expect(installApiRedirect()).toBe(false);
    expect(window.fetch).toBe(wrapped);
  });

  it('reaches a real service on the origin the host names', async () => {
    const server = await startTestServer();
    try {
      server.route('GET', '/api/health', { body: { ok: true } });
      const { installApiRedirect } = await loadAs(fakeHost(server.origin), loadRedirect);
      installApiRedirect();

      const response = await window.fetch('/api/health');

      expect(await response.json()).toEqual({ ok: true });
      expect(server.requests.map((r) => r.url)).toEqual(['/api/health']);
    } finally {
      await server.close();
    }
  });
});

describe('installApiRedirect in a browser', () => {
  it('is not installed, so "/api/" requests stay on the page\'s own origin', async () => {
    const recorder = vi.fn(async () => new Response('{}'));
    window.fetch = recorder as unknown as typeof fetch;
    const { installApiRedirect } = await loadAs(undefined, loadRedirect);

    expect(installApiRedirect()).toBe(false);
    expect(window.fetch).toBe(recorder);
  });
});
