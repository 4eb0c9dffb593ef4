// The close ticket and the movement vouchers go the way the sale ticket goes: the service's bytes to
// this computer's receipt printer, through the chooser when none is set yet; in a browser the same
// bytes are downloaded.
import { type ReactNode, useEffect, useRef, useState } from 'react';
import { fetchCashCloseTicketBytes, fetchCashMovementVoucherBytes } from '../core/api/printerPayloads';
import { errorMessage } from '../core/session';
import { useToast } from '../core/Toast';
import { isDesktopApp } from '../host/bridge';
import { downloadThroughBrowser } from '../host/saveFile';
import { failureText } from '../printing/hostCommands';
import { PrinterChooser } from '../printing/PrinterChooser';
import { currentTicketPrinter, saveTicketPrinter } from '../printing/receiptPrinter';
import { printCopies } from '../printing/vouchers';

interface PrintJob {
  fetchBytes: () => Promise<Uint8Array>;
  downloadName: string;
  printed: string;
  fetchFailed: string;
  downloaded: string;
  downloadFailed: string;
}

function closeTicketJob(sessionId: number): PrintJob {
  return {
    fetchBytes: () => fetchCashCloseTicketBytes(sessionId),
    downloadName: `cierre-caja-${sessionId}.bin`,
    printed: 'Cierre de caja impreso.',
    fetchFailed: 'Error al obtener el cierre.',
    downloaded: 'Cierre descargado.',
    downloadFailed: 'Error al descargar el cierre.',
  };
}

function voucherJob(sessionId: number, movementId: number): PrintJob {
  return {
    fetchBytes: () => fetchCashMovementVoucherBytes(sessionId, movementId),
    downloadName: `voucher-${movementId}.bin`,
    printed: 'Voucher impreso.',
    fetchFailed: 'Error al obtener el voucher.',
    downloaded: 'Voucher descargado.',
    downloadFailed: 'Error al descargar el voucher.',
  };
}

export const PRINT_FAILED = 'Error al imprimir.';

export interface CashPrinting {
  printCloseTicket: (sessionId: number) => Promise<void>;
  printMovementVoucher: (sessionId: number, movementId: number) => Promise<void>;
  printing: boolean;
  /** The printer chooser, while one is open; the screen places it. */
  chooser: ReactNode;
}

export function useCashPrinting(): CashPrinting {
  const toast = useToast();
  const [printing, setPrinting] = useState(false);
  const [pending, setPending] = useState<PrintJob | null>(null);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const say = (message: string, kind: 'ok' | 'err') => {
    if (live.current) toast.show(message, kind);
  };

  const download = async (job: PrintJob) => {
    try {
      const bytes = await job.fetchBytes();
      downloadThroughBrowser(new Blob([bytes as BlobPart], { type: 'application/octet-stream' }), job.downloadName);
      say(job.downloaded, 'ok');
    } catch (error) {
      say(errorMessage(error, job.downloadFailed), 'err');
    }
  };

  const printOn = async (printer: string, job: PrintJob) => {
    let bytes: Uint8Array;
    try {
      bytes = await job.fetchBytes();
    } catch (error) {
      say(errorMessage(error, job.fetchFailed), 'err');
      return;
    }
    try {
      await printCopies(printer, bytes, 1);
      say(job.printed, 'ok');
    } catch (error) {
      // The host's own text says what went wrong with the printer; anything else gets ours.
      say(failureText(error).trim() || PRINT_FAILED, 'err');
    }
  };

  const run = async (job: PrintJob) => {
    if (!isDesktopApp) {
      setPrinting(true);
      await download(job);
      if (live.current) setPrinting(false);
      return;
    }
    const printer = currentTicketPrinter();
    if (!printer) {
      // Kept until the chooser answers; a cancellation drops it.
      setPending(job);
      return;
    }
    setPrinting(true);
    await printOn(printer, job);
    if (live.current) setPrinting(false);
  };

  const chooser = pending ? (
    <PrinterChooser
      onCancel={() => setPending(null)}
      onChoose={(name) => {
        saveTicketPrinter(name);
        const job = pending;
        setPending(null);
        setPrinting(true);
        void printOn(name, job).finally(() => live.current && setPrinting(false));
      }}
    />
  ) : null;

  return {
    printCloseTicket: (sessionId) => run(closeTicketJob(sessionId)),
    printMovementVoucher: (sessionId, movementId) => run(voucherJob(sessionId, movementId)),
    printing,
    chooser,
  };
}
