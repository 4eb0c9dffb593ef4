import { describe, expect, it, vi } from 'vitest';
import { failureOf, fakeHost, fileTestServer, loadAs } from './test-support';

const server = fileTestServer();

const loadClient = () => loadAs(fakeHost(server.origin), () => import('./index'));

type Client = Awaited<ReturnType<typeof loadClient>>;

describe('printer payloads', () => {
  it('answer the bytes exactly as the service sent them, with the token', async () => {
    const escpos = new Uint8Array([0x1b, 0x40, 0x48, 0x6f, 0x6c, 0x61, 0x0a, 0x00, 0xff, 0x1d, 0x56, 0x00]);
    localStorage.setItem('quelmora.token', 'tok-1');
    server.route('GET', '/api/sales/91/ticket.bin', {
      headers: { 'content-type': 'application/octet-stream' },
      body: escpos,
    });
    const { fetchTicketBytes } = await loadClient();

    const bytes = await fetchTicketBytes(91);

    expect(Array.from(bytes)).toEqual(Array.from(escpos));
    expect(server.requests[0].headers.authorization).toBe('Bearer tok-1');
  });

  it.each([
    [
      'fetchTicketBytes',
      (c: Client) => c.fetchTicketBytes(5),
      '/api/sales/5/ticket.bin',
      'No se pudo obtener el ticket',
    ],
    [
      'fetchTicketWidthRulerBytes',
      (c: Client) => c.fetchTicketWidthRulerBytes(),
      '/api/companies/ticket-width-ruler.bin',
      'No se pudo obtener la regla',
    ],
    [
      'fetchExchangeTicketBytes',
      (c: Client) => c.fetchExchangeTicketBytes(5),
      '/api/sales/5/exchange-ticket.bin',
      'No se pudo obtener el ticket de cambio',
    ],
    [
      'fetchExchangeInternalVoucherBytes',
      (c: Client) => c.fetchExchangeInternalVoucherBytes(6),
      '/api/sales/exchanges/6/internal-voucher.bin',
      'No se pudo obtener el comprobante',
    ],
    [
      'fetchCashCloseTicketBytes',
      (c: Client) => c.fetchCashCloseTicketBytes(7),
      '/api/cash/sessions/7/close-ticket.bin',
      'No se pudo obtener el cierre',
    ],
    [
      'fetchCashMovementVoucherBytes',
      (c: Client) => c.fetchCashMovementVoucherBytes(7, 3),
      '/api/cash/sessions/7/movements/3/voucher.bin',
      'No se pudo obtener el voucher',
    ],
    [
      'fetchWorkOrderVoucherBytes with a payment',
      (c: Client) => c.fetchWorkOrderVoucherBytes(8, 2),
      '/api/work-orders/8/payments/2/voucher.bin',
      'No se pudo obtener el comprobante',
    ],
    [
      'fetchWorkOrderVoucherBytes without a payment',
      (c: Client) => c.fetchWorkOrderVoucherBytes(8),
      '/api/work-orders/8/voucher.bin',
      'No se pudo obtener el comprobante',
    ],
    [
      'fetchReservationVoucherBytes',
      (c: Client) => c.fetchReservationVoucherBytes(9, 1),
      '/api/reservations/9/payments/1/voucher.bin',
      'No se pudo obtener el comprobante',
    ],
  ])('%s fails with its own text and the status, never reading the body', async (_name, call, path, text) => {
    server.route('GET', path, { status: 404, body: { detail: 'Venta no encontrada' } });
    const client = await loadClient();

    const error = await failureOf(call(client));

    expect(server.requests.map((r) => r.path)).toEqual([path]);
    expect([error.status, error.message, error.body]).toEqual([404, `${text} (HTTP 404)`, undefined]);
  });

  it('report a 401 by its status without announcing the end of the session', async () => {
    server.route('GET', '/api/sales/5/ticket.bin', {
      status: 401,
      body: { detail: { error_code: 'session_expired' } },
    });
    const { fetchTicketBytes, setSessionEndedHandler } = await loadClient();
    const handler = vi.fn();
    setSessionEndedHandler(handler);

    const error = await failureOf(fetchTicketBytes(5));

    expect(error.message).toBe('No se pudo obtener el ticket (HTTP 401)');
    expect(handler).not.toHaveBeenCalled();
  });
});
