// Printer-ready bytes made by the service, passed to the printer unchanged. The error body is never
// read: the ticket screens only need to know that the bytes did not come.
import { ApiError } from './errors';
import { pathSegment } from './query';
import { authorisedFetch } from './request';

type Id = number | string;

export async function fetchPrinterBytes(path: string, failureText: string): Promise<Uint8Array> {
  const response = await authorisedFetch(path, { method: 'GET' });
  if (!response.ok) throw new ApiError(response.status, `${failureText} (HTTP ${response.status})`);
  return new Uint8Array(await response.arrayBuffer());
}

export function fetchTicketBytes(saleId: Id) {
  return fetchPrinterBytes(`/sales/${pathSegment(saleId)}/ticket.bin`, 'No se pudo obtener el ticket');
}

export function fetchTicketWidthRulerBytes() {
  return fetchPrinterBytes('/companies/ticket-width-ruler.bin', 'No se pudo obtener la regla');
}

export function fetchExchangeTicketBytes(saleId: Id) {
  return fetchPrinterBytes(
    `/sales/${pathSegment(saleId)}/exchange-ticket.bin`,
    'No se pudo obtener el ticket de cambio',
  );
}

export function fetchExchangeInternalVoucherBytes(exchangeId: Id) {
  return fetchPrinterBytes(
    `/sales/exchanges/${pathSegment(exchangeId)}/internal-voucher.bin`,
    'No se pudo obtener el comprobante',
  );
}

export function fetchCashCloseTicketBytes(sessionId: Id) {
  return fetchPrinterBytes(`/cash/sessions/${pathSegment(sessionId)}/close-ticket.bin`, 'No se pudo obtener el cierre');
}

export function fetchCashMovementVoucherBytes(sessionId: Id, movementId: Id) {
  return fetchPrinterBytes(
    `/cash/sessions/${pathSegment(sessionId)}/movements/${pathSegment(movementId)}/voucher.bin`,
    'No se pudo obtener el voucher',
  );
}

export function fetchWorkOrderVoucherBytes(workOrderId: Id, paymentId?: Id | null) {
  const base = `/work-orders/${pathSegment(workOrderId)}`;
  const path =
    paymentId === null || paymentId === undefined
      ? `${base}/voucher.bin`
      : `${base}/payments/${pathSegment(paymentId)}/voucher.bin`;
  return fetchPrinterBytes(path, 'No se pudo obtener el comprobante');
}

export function fetchReservationVoucherBytes(reservationId: Id, paymentId: Id) {
  return fetchPrinterBytes(
    `/reservations/${pathSegment(reservationId)}/payments/${pathSegment(paymentId)}/voucher.bin`,
    'No se pudo obtener el comprobante',
  );
}
