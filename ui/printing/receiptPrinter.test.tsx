import { act, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { fileTestServer, servePageFrom } from '../core/api/test-support';
import { accountWith, loadPrinting, renderWithSession } from './test-support';

const server = fileTestServer();

const TICKET = new Uint8Array([0x1b, 0x40, 0x41, 0x0a]);

describe('the receipt printer of this computer', () => {
  it("uses the selected branch's printer over the one chosen in the chooser, and the choice once the branch has none", async () => {
    servePageFrom(server.origin);
    server.route('GET', '/api/sales/77/ticket.bin', { body: TICKET });
    const printedOn: string[] = [];
    const { printing, ...modules } = await loadPrinting(server, {
      list_printers: () => ['POS-80', 'Oficina HP'],
      print_raw_bytes: (args) => {
        printedOn.push(String(args.printerName));
        expect(args.bytes).toEqual(Array.from(TICKET));
        return `Impreso en ${args.printerName}`;
      },
    });
    const user = userEvent.setup();
    // Branch 10, the owner's own, names " POS-80 " as its receipt printer.
    const { session } = await renderWithSession(
      server,
      accountWith({}, { 10: ' POS-80 ', 12: '' }),
      { printing, ...modules },
      (m) => <m.printing.PrinterChooser onCancel={() => {}} onChoose={(name) => m.printing.saveTicketPrinter(name)} />,
    );

    await user.selectOptions(await screen.findByLabelText('Impresora (2 encontradas)'), 'Oficina HP');
    await user.click(screen.getByRole('button', { name: 'Usar y guardar' }));

    expect(localStorage.getItem('quelmora.thermal.printer')).toBe('Oficina HP');
    expect(printing.currentTicketPrinter()).toBe('POS-80');
    await expect(printing.reprintSaleTicket(77)).resolves.toEqual({ ok: true, method: 'printed' });
    expect(printedOn).toEqual(['POS-80']);

    // A branch without a printer of its own falls back to this computer's choice.
    act(() => {
      session.selectBranch(12);
    });
    expect(printing.currentTicketPrinter()).toBe('Oficina HP');
    await printing.reprintSaleTicket(77);
    expect(printedOn).toEqual(['POS-80', 'Oficina HP']);

    // With neither, there is nothing to print on.
    localStorage.removeItem('quelmora.thermal.printer');
    expect(printing.currentTicketPrinter()).toBeNull();
    await expect(printing.reprintSaleTicket(77)).resolves.toEqual({ ok: false, reason: 'no-printer' });
    expect(printedOn).toHaveLength(2);
  });
});
