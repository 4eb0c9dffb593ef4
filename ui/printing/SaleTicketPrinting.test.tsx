import { screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { fileTestServer } from '../core/api/test-support';
import type { SaleTicketPrintingProps } from './SaleTicketPrinting';
import { accountWith, loadPrinting, renderWithSession } from './test-support';

const server = fileTestServer();

const SALE = { id: 4410, sale_number: 318, total: 12990, status: 'paid' };
const TICKET = new Uint8Array([0x1b, 0x40, 0x54, 0x31, 0x0a, 0x1d, 0x56, 0x00]);

/** The post-sale panel's message line, as the panel shows it. */
function Panel({ Printing }: { Printing: (props: SaleTicketPrintingProps) => React.ReactNode }) {
  const [message, setMessage] = useState<string | null>(null);
  return (
    <>
      <Printing sale={SALE} showMessage={setMessage} />
      <output>{message}</output>
    </>
  );
}

describe('the sale ticket after a sale, with the host', () => {
  it.each([
    ['0 prints one copy', 0, 1],
    ['5 prints two copies', 5, 2],
    ['absent prints two copies', undefined, 2],
  ])('ticket_copies %s', async (_name, copies, expected) => {
    server.route('GET', `/api/sales/${SALE.id}/ticket.bin`, { body: TICKET });
    const jobs: Array<Record<string, unknown>> = [];
    const modules = await loadPrinting(server, {
      print_raw_bytes: (args) => {
        jobs.push(args);
        return 'Impreso en POS-80';
      },
    });
    const company = copies === undefined ? {} : { ticket_copies: copies };
    await renderWithSession(server, accountWith(company, { 10: 'POS-80' }), modules, (m) => (
      <Panel Printing={m.printing.SaleTicketPrinting} />
    ));

    // Printed on its own when the panel opens: the company did not turn the automatic print off.
    expect(await screen.findByText('Ticket de venta impreso.')).toBeInTheDocument();
    expect(jobs).toHaveLength(expected);
    for (const job of jobs) expect(job).toEqual({ printerName: 'POS-80', bytes: Array.from(TICKET) });
    expect(server.requests.filter((r) => r.path.endsWith('/ticket.bin'))).toHaveLength(1);
  });
});
