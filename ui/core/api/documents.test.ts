import { afterEach, describe, expect, it, vi } from 'vitest';
import { failureOf, fakeHost, fileTestServer, loadAs, servePageFrom } from './test-support';

const server = fileTestServer();

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const loadClient = () => import('./index');
const browserClient = () => {
  servePageFrom(server.origin);
  return loadAs(undefined, loadClient);
};

describe('documents opened for viewing', () => {
  it.each([
    ['openDtePdf', '/api/sales/12/dte/pdf'],
    ['openCreditNotePdf', '/api/sales/12/dte/credit-note.pdf'],
  ] as const)(
    '%s opens the PDF in a new window in a browser and releases it a minute later',
    async (operation, path) => {
      localStorage.setItem('quelmora.token', 'tok-5');
      server.route('GET', path, { headers: { 'content-type': 'application/pdf' }, body: '%PDF-1.7 boleta' });
      const open = vi.spyOn(window, 'open').mockImplementation(() => null);
      const revoke = vi.spyOn(URL, 'revokeObjectURL');
      const client = await browserClient();
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });

      await client[operation](12);

      expect(server.requests[0].headers.authorization).toBe('Bearer tok-5');
      expect(open).toHaveBeenCalledTimes(1);
      const [address, target, features] = open.mock.calls[0];
      expect(String(address)).toMatch(/^blob:/);
      expect([target, features]).toEqual(['_blank', 'noopener,noreferrer']);
      vi.advanceTimersByTime(59_999);
      expect(revoke).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(revoke).toHaveBeenCalledWith(address);
    },
  );

  it.each([
    ['openDtePdf', '/api/sales/12/dte/share-link'],
    ['openCreditNotePdf', '/api/sales/12/dte/credit-note/share-link'],
  ] as const)('%s opens the public page with the system browser in the desktop edition', async (operation, path) => {
    server.route('POST', path, { body: { public_url: 'https://quelmora.cl/boleta/tok12' } });
    const host = fakeHost(server.origin, { open_url: () => null });
    const client = await loadAs(host, loadClient);

    await client[operation](12);

    expect(server.requests.map((r) => [r.method, r.path, r.body.toString()])).toEqual([['POST', path, '{}']]);
    expect(host.calls).toEqual([{ command: 'open_url', args: { url: 'https://quelmora.cl/boleta/tok12' } }]);
  });

  it.each([
    ['a text detail', { detail: 'La boleta aún no fue emitida.' }, 'La boleta aún no fue emitida.'],
    ['no usable detail', { detail: { message: 'x' } }, 'No se pudo descargar el documento (HTTP 404)'],
  ])('fails with %s', async (_name, body, message) => {
    server.route('GET', '/api/sales/12/dte/pdf', { status: 404, body });
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    const { openDtePdf } = await browserClient();

    const error = await failureOf(openDtePdf(12));

    expect([error.status, error.message]).toEqual([404, message]);
    expect(open).not.toHaveBeenCalled();
  });
});

describe('certification files', () => {
  let clicked: string[];

  const recordDownloads = () => {
    clicked = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });
  };

  it.each([
    [{ 'content-disposition': 'attachment; filename="EnvioBOLETA_76123456-7.xml"' }, 'EnvioBOLETA_76123456-7.xml'],
    [{}, 'rcof.xml'],
  ])('are downloaded under the answered name or the artifact name', async (headers, name) => {
    recordDownloads();
    server.route('GET', '/api/dte/certification/boleta/runs/3/artifacts/rcof', {
      headers: { 'content-type': 'application/xml', ...headers },
      body: '<ConsumoFolios/>',
    });
    const { downloadBoletaCertificationArtifact } = await browserClient();

    await downloadBoletaCertificationArtifact(3, 'rcof');

    expect(clicked).toEqual([name]);
  });

  it('fail with the service detail or the status message', async () => {
    recordDownloads();
    server.route('GET', '/api/dte/certification/boleta/runs/3/artifacts/envio-maullin', {
      status: 409,
      body: { detail: 'El set aún no se genera.' },
    });
    server.route('GET', '/api/dte/certification/boleta/runs/3/artifacts/rcof', { status: 500, body: 'boom' });
    const { downloadBoletaCertificationArtifact } = await browserClient();

    const first = await failureOf(downloadBoletaCertificationArtifact(3, 'envio-maullin'));
    const second = await failureOf(downloadBoletaCertificationArtifact(3, 'rcof'));

    expect(first.message).toBe('El set aún no se genera.');
    expect(second.message).toBe('El servidor tuvo un problema (código 500). Intenta de nuevo en un momento.');
    expect(clicked).toEqual([]);
  });
});
