// Printing the service's printer-ready bytes: on the receipt printer with the host, as a download
// of the same bytes without it. These routines answer an outcome and never throw.
import {
  fetchCashMovementVoucherBytes,
  fetchReservationVoucherBytes,
  fetchTicketBytes,
  fetchWorkOrderVoucherBytes,
} from '../core/api/printerPayloads';
import { isDesktopApp } from '../host/bridge';
import { downloadThroughBrowser } from '../host/saveFile';
import { failureText, printRawBytes } from './hostCommands';
import { currentTicketPrinter } from './receiptPrinter';

export type PrintOutcome =
  | { ok: true; method: 'printed' | 'downloaded' }
  | { ok: false; reason: 'no-printer' }
  | { ok: false; reason: 'error'; message: string };

export const NO_PRINTER_MESSAGE = 'Configura tu impresora térmica primero (Configuración → Impresión).';

type Id = number | string;

/** Sends the bytes as many times as asked, each copy only after the one before came through. */
export async function printCopies(printerName: string, bytes: Uint8Array, copies: number): Promise<void> {
  for (let copy = 0; copy < copies; copy += 1) {
    await printRawBytes(printerName, bytes);
  }
}

/** The company's number of sale-ticket copies: one or two, two when it says nothing. */
export function ticketCopies(value: unknown): 1 | 2 {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 2;
  return value <= 1 ? 1 : 2;
}

async function printVoucher(
  fetchBytes: () => Promise<Uint8Array>,
  copies: number,
  downloadName: string,
): Promise<PrintOutcome> {
  let bytes: Uint8Array;
  try {
    bytes = await fetchBytes();
  } catch (error) {
    return { ok: false, reason: 'error', message: failureText(error) };
  }
  if (!isDesktopApp) {
    try {
      downloadThroughBrowser(new Blob([bytes as BlobPart], { type: 'application/octet-stream' }), downloadName);
      return { ok: true, method: 'downloaded' };
    } catch (error) {
      return { ok: false, reason: 'error', message: failureText(error) };
    }
  }
  const printer = currentTicketPrinter();
  if (!printer) return { ok: false, reason: 'no-printer' };
  try {
    await printCopies(printer, bytes, copies);
    return { ok: true, method: 'printed' };
  } catch (error) {
    return { ok: false, reason: 'error', message: failureText(error) };
  }
}

export function reprintSaleTicket(saleId: Id): Promise<PrintOutcome> {
  return printVoucher(() => fetchTicketBytes(saleId), 1, `boleta-venta-${saleId}.bin`);
}

export function printWorkOrderVoucher(workOrderId: Id, paymentId: Id): Promise<PrintOutcome> {
  return printVoucher(
    () => fetchWorkOrderVoucherBytes(workOrderId, paymentId),
    2,
    `voucher-taller-${workOrderId}-${paymentId}.bin`,
  );
}

export function printReservationVoucher(reservationId: Id, paymentId: Id): Promise<PrintOutcome> {
  return printVoucher(
    () => fetchReservationVoucherBytes(reservationId, paymentId),
    2,
    `voucher-reserva-${reservationId}-${paymentId}.bin`,
  );
}

export function printRefundVoucher(cashSessionId: Id, movementId: Id): Promise<PrintOutcome> {
  return printVoucher(
    () => fetchCashMovementVoucherBytes(cashSessionId, movementId),
    2,
    `voucher-devolucion-${movementId}.bin`,
  );
}
