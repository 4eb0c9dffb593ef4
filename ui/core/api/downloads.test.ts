import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { filenameFromContentDisposition } from './contentDisposition';
import { failureOf, fakeHost, fileTestServer, loadAs, servePageFrom } from './test-support';

const server = fileTestServer();
let clicked: Array<{ download: string; href: string }>;

beforeEach(() => {
  clicked = [];
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    clicked.push({ download: this.download, href: this.href });
  });
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const XLSX = new Uint8Array([0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x06, 0x00, 0xe9, 0x01]);
const xlsxReply = (headers: Record<string, string> = {}) => ({
  headers: { 'content-type': 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', ...headers },
  body: XLSX,
});

/** The desktop edition whose save dialog saves wherever the user is offered. */
function savingHost(extra: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  return fakeHost(server.origin, {
    save_file_with_dialog: (args) => `C:\\Users\\caja\\Descargas\\${args.suggestedName}`,
    ...extra,
  });
}

const loadClient = () => import('./index');

describe('spreadsheet downloads', () => {
  it('save under the name the answer gives, not the name of the table', async () => {
    server.route(
      'GET',
      '/api/sales/export.xlsx',
      xlsxReply({ 'content-disposition': 'attachment; filename="ventas_marzo_casa_matriz.xlsx"' }),
    );
    const host = savingHost();
    const { downloadSalesXlsxRange } = await loadAs(host, loadClient);

    const outcome = await downloadSalesXlsxRange('2026-03-01', '2026-03-31', 2);

    expect(server.requests[0].url).toBe('/api/sales/export.xlsx?from=2026-03-01&to=2026-03-31&branch_id=2');
    expect(host.calls).toEqual([
      {
        command: 'save_file_with_dialog',
        args: {
          suggestedName: 'ventas_marzo_casa_matriz.xlsx',
          contentsBase64: Buffer.from(XLSX).toString('base64'),
        },
      },
    ]);
    expect(outcome).toEqual({
      status: 'saved',
      via: 'native',
      path: 'C:\\Users\\caja\\Descargas\\ventas_marzo_casa_matriz.xlsx',
    });
  });

  it('fall back to the name of the table, through a browser download in a browser', async () => {
    server.route('GET', '/api/reports/export.xlsx', xlsxReply());
    servePageFrom(server.origin);
    const { downloadReportXlsx } = await loadAs(undefined, loadClient);

    const outcome = await downloadReportXlsx({
      tab: 'productos',
      from: '2026-03-01',
      to: '2026-03-07',
      sortBy: 'units',
    });

    expect(server.requests[0].url).toBe(
      '/api/reports/export.xlsx?tab=productos&from=2026-03-01&to=2026-03-07&sort_by=units',
    );
    expect(outcome).toEqual({ status: 'saved', via: 'browser' });
    expect(clicked.map((c) => c.download)).toEqual(['quelmora_productos_2026-03-01_a_2026-03-07.xlsx']);
  });

  it('name the inventory by the current UTC day and ask for the active scope by default', async () => {
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-03-05T02:30:00Z') });
    try {
      server.route('GET', '/api/products/export.xlsx', xlsxReply());
      const host = savingHost();
      const { downloadInventoryXlsx } = await loadAs(host, loadClient);

      await downloadInventoryXlsx();

      expect(server.requests[0].url).toBe('/api/products/export.xlsx?scope=active');
      expect(host.calls[0].args.suggestedName).toBe('quelmora_inventario_2026-03-05.xlsx');
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    [
      'the message inside a JSON detail',
      { 'content-type': 'application/json' },
      JSON.stringify({ detail: { message: 'El rango máximo es de 366 días.' } }),
      'El rango máximo es de 366 días.',
    ],
    [
      'a JSON text detail',
      { 'content-type': 'application/json; charset=utf-8' },
      JSON.stringify({ detail: 'Sin ventas en el rango.' }),
      'Sin ventas en el rango.',
    ],
    [
      'the status when the JSON detail is empty',
      { 'content-type': 'application/json' },
      JSON.stringify({ detail: '' }),
      'No se pudo descargar el reporte (HTTP 422)',
    ],
    [
      'the status when the body is not JSON',
      { 'content-type': 'text/html' },
      '<html>error</html>',
      'No se pudo descargar el reporte (HTTP 422)',
    ],
    [
      'the status when JSON arrives under another type',
      { 'content-type': 'text/plain' },
      JSON.stringify({ detail: 'oculto' }),
      'No se pudo descargar el reporte (HTTP 422)',
    ],
  ])('fail with %s and no body', async (_name, headers, body, message) => {
    server.route('GET', '/api/reorder/export.xlsx', { status: 422, headers, body });
    const host = savingHost();
    const { downloadReorderXlsx } = await loadAs(host, loadClient);

    const error = await failureOf(downloadReorderXlsx({ branchId: 1, category: ' Bebidas ' }));

    expect(server.requests[0].url).toBe('/api/reorder/export.xlsx?branch_id=1&category=Bebidas');
    expect([error.status, error.message, error.body]).toEqual([422, message, undefined]);
    expect(host.calls).toEqual([]);
  });
});

describe('ticket and receipt downloads', () => {
  it('keep their own names whatever the answer proposes', async () => {
    server.route('GET', '/api/sales/33/ticket.bin', {
      headers: { 'content-disposition': 'attachment; filename="otro.bin"' },
      body: new Uint8Array([27, 64]),
    });
    const host = savingHost();
    const { downloadTicket } = await loadAs(host, loadClient);

    await downloadTicket(33);

    expect(host.calls[0].args.suggestedName).toBe('ticket-33.bin');
  });

  it.each([
    ['downloadTicket', '/api/sales/4/ticket.bin', 'No se pudo descargar el ticket (HTTP 500)'],
    [
      'downloadExchangeTicket',
      '/api/sales/4/exchange-ticket.bin',
      'No se pudo descargar el ticket de cambio (HTTP 500)',
    ],
    ['downloadDtePdf', '/api/sales/4/dte/pdf', 'No se pudo descargar la boleta (HTTP 500)'],
  ] as const)('%s fails with its own text', async (operation, path, message) => {
    server.route('GET', path, { status: 500, body: { detail: 'x' } });
    const client = await loadAs(savingHost(), loadClient);

    const error = await failureOf(client[operation](4));

    expect([error.status, error.message]).toEqual([500, message]);
  });

  it('name the receipt by its folio, else by the sale', async () => {
    server.route('GET', '/api/sales/4/dte/pdf', { headers: { 'content-type': 'application/pdf' }, body: '%PDF-1.7' });
    const host = savingHost();
    const { downloadDtePdf } = await loadAs(host, loadClient);

    await downloadDtePdf(4, 1203);
    await downloadDtePdf(4);

    expect(host.calls.map((c) => c.args.suggestedName)).toEqual(['boleta-1203.pdf', 'boleta-4.pdf']);
  });

  it('also open the public page when the desktop edition had to download through the browser', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    server.route('GET', '/api/sales/4/dte/pdf', { headers: { 'content-type': 'application/pdf' }, body: '%PDF-1.7' });
    server.route('POST', '/api/sales/4/dte/share-link', { body: { public_url: 'https://quelmora.cl/boleta/tok4' } });
    // An older host: no save command, but it can open links.
    const host = fakeHost(server.origin, { open_url: () => null });
    const { downloadDtePdf } = await loadAs(host, loadClient);

    const outcome = await downloadDtePdf(4, 1203);

    expect(outcome).toEqual({ status: 'saved', via: 'browser' });
    expect(clicked.map((c) => c.download)).toEqual(['boleta-1203.pdf']);
    expect(host.calls.map((c) => c.command)).toEqual(['save_file_with_dialog', 'open_url']);
    expect(host.calls[1].args).toEqual({ url: 'https://quelmora.cl/boleta/tok4' });
  });
});

describe('filenameFromContentDisposition', () => {
  it.each([
    ['attachment; filename="reporte.xlsx"', 'reporte.xlsx'],
    ['attachment; filename=reporte.xlsx', 'reporte.xlsx'],
    ['attachment; filename=reporte.xlsx; size=10', 'reporte.xlsx'],
    ['attachment; filename="a \\"b\\".xlsx"', 'a "b".xlsx'],
    ['attachment; filename="fallback.xlsx"; filename*=UTF-8\'\'ventas_ma%C3%B1ana.xlsx', 'ventas_mañana.xlsx'],
    ['attachment; filename*=UTF-8\'\'%E0%A4%A; filename="plain.xlsx"', 'plain.xlsx'],
    ['attachment', undefined],
    ['', undefined],
    [null, undefined],
  ])('%s → %s', (header, name) => {
    expect(filenameFromContentDisposition(header)).toBe(name);
  });
});
