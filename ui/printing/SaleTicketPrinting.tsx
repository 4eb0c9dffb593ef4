// The sale ticket in the post-sale panel: printed once on its own when the company wants it and a
// printer is set, on demand with "Ticket de venta", through the chooser when this computer has no
// printer yet, and as a browser page without the host.
import { useEffect, useRef, useState } from 'react';
import type { Company } from '../core/api/auth';
import { fetchTicketBytes } from '../core/api/printerPayloads';
import { useSession } from '../core/session';
import { isDesktopApp } from '../host/bridge';
import { printSaleTicketInBrowser, type TicketSale } from './browserTicket';
import { checkPrinterAfterPrint } from './healthSignals';
import { failureText } from './hostCommands';
import { PrinterChooser } from './PrinterChooser';
import { currentTicketPrinter, saveTicketPrinter } from './receiptPrinter';
import { printCopies, ticketCopies } from './vouchers';

export const SALE_TICKET_PRINTED = 'Ticket de venta impreso.';
export const BROWSER_DIALOG_OPENED = 'Diálogo de impresión abierto. Selecciona tu impresora térmica.';
export const NO_COMPANY_FOR_TICKET = 'No se cargaron los datos de la empresa para armar el ticket.';

export function stuckTicketMessage(problem: string): string {
  return `El ticket quedó en la cola de Windows sin salir. ${problem} Cuando la impresora vuelva va a imprimir solo, o reimprime desde Ventas. Usa el botón de la impresora en el POS para diagnosticar.`;
}

export interface SaleTicketPrintingProps {
  sale: TicketSale & { id: number | string };
  showMessage: (message: string | null) => void;
}

export function SaleTicketPrinting({ sale, showMessage }: SaleTicketPrintingProps) {
  const { company } = useSession();
  const [printing, setPrinting] = useState(false);
  const [choosing, setChoosing] = useState(false);
  const live = useRef(true);
  const autoPrinted = useRef(false);
  const companyRef = useRef<Company | null>(company);
  companyRef.current = company;
  const say = useRef(showMessage);
  say.current = showMessage;

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const printOnHost = async (printer: string) => {
    setPrinting(true);
    try {
      const bytes = await fetchTicketBytes(sale.id);
      await printCopies(printer, bytes, ticketCopies(companyRef.current?.ticket_copies));
      if (!live.current) return;
      say.current(SALE_TICKET_PRINTED);
    } catch (error) {
      if (live.current) say.current(failureText(error));
      return;
    } finally {
      if (live.current) setPrinting(false);
    }
    const problem = await checkPrinterAfterPrint(printer);
    if (problem && live.current) say.current(stuckTicketMessage(problem));
  };

  // The automatic print runs once for the panel, whatever re-renders or remounts follow.
  // biome-ignore lint/correctness/useExhaustiveDependencies: once per panel, with what it had at opening
  useEffect(() => {
    if (autoPrinted.current || !isDesktopApp) return;
    autoPrinted.current = true;
    const printer = currentTicketPrinter();
    if (companyRef.current?.auto_print_ticket === false || !printer) return;
    void printOnHost(printer);
  }, []);

  const onDemand = () => {
    if (!isDesktopApp) {
      const shop = companyRef.current;
      if (!shop) {
        say.current(NO_COMPANY_FOR_TICKET);
        return;
      }
      setPrinting(true);
      // Opened straight from the click, so the browser does not take it for an unwanted pop-up.
      printSaleTicketInBrowser(sale, shop)
        .then(
          () => live.current && say.current(BROWSER_DIALOG_OPENED),
          (error: unknown) => live.current && say.current(failureText(error)),
        )
        .finally(() => live.current && setPrinting(false));
      return;
    }
    const printer = currentTicketPrinter();
    if (printer) void printOnHost(printer);
    else setChoosing(true);
  };

  return (
    <>
      <button type="button" disabled={printing} onClick={onDemand}>
        Ticket de venta
      </button>
      {choosing && (
        <PrinterChooser
          onCancel={() => setChoosing(false)}
          onChoose={(name) => {
            saveTicketPrinter(name);
            setChoosing(false);
            void printOnHost(name);
          }}
        />
      )}
    </>
  );
}
