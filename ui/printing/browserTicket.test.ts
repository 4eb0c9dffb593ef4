import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Company } from '../core/api/auth';
import { printExchangeTicketInBrowser, printSaleTicketInBrowser, type TicketSale } from './browserTicket';

interface FakePopup {
  html: string;
  print: ReturnType<typeof vi.fn>;
  close: ReturnType<typeof vi.fn>;
  page(): Document;
}

/** A print window as the browser gives it: the page written into it loads, then it prints. */
function openFakePopup(): { open: ReturnType<typeof vi.fn>; popup: FakePopup } {
  const listeners: Array<() => void> = [];
  const popup = {
    html: '',
    focus: vi.fn(),
    print: vi.fn(),
    close: vi.fn(),
    addEventListener: (type: string, listener: () => void) => {
      if (type === 'load') listeners.push(listener);
    },
    document: {
      open: () => {
        popup.html = '';
      },
      write: (text: string) => {
        popup.html += text;
      },
      close: () => {
        for (const listener of listeners) listener();
      },
    },
    page: () => new DOMParser().parseFromString(popup.html, 'text/html'),
  };
  const open = vi.fn(() => popup);
  vi.stubGlobal('open', open);
  window.open = open as unknown as typeof window.open;
  return { open, popup };
}

const rowsOf = (page: Document) =>
  Array.from(page.querySelectorAll('.row')).map((row) =>
    Array.from(row.querySelectorAll('span')).map((span) => span.textContent),
  );

const COMPANY: Company = {
  name: 'Comercial Soto SpA',
  display_name: 'Almacén Soto',
  rut: '76.086.428-5',
  email: 'hola@soto.cl',
};

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('the ticket page printed by the browser', () => {
  it('shows what was taken and the exchange credit instead of net and IVA, with TOTAL the rest to pay', async () => {
    const { open, popup } = openFakePopup();
    const sale: TicketSale = {
      sale_number: 1204,
      created_at: '2026-12-15T17:05:00Z',
      total: 25990,
      subtotal_net: 21840,
      tax_amount: 4150,
      payment_method: 'cash',
      seller_name: 'Pedro',
      payments: [
        { method: 'exchange_credit', amount: 10000 },
        { method: 'cash', amount: 15990 },
      ],
      items: [{ quantity: 2, product_name: 'Aros <b>plata</b> & "perla"', product_sku: 'AR-01', line_total: 25990 }],
    };

    await printSaleTicketInBrowser(sale, COMPANY);

    expect(open).toHaveBeenCalledWith(
      '',
      'quelmora-ticket-print',
      'width=420,height=720,menubar=no,toolbar=no,location=no,status=no',
    );
    expect(popup.print).toHaveBeenCalledTimes(1);
    expect(popup.close).toHaveBeenCalledTimes(1);
    const page = popup.page();
    expect(page.title).toBe('Ticket #1204');
    expect(page.documentElement.lang).toBe('es-CL');
    const rows = rowsOf(page);
    expect(rows).toEqual(
      expect.arrayContaining([
        ['2× Aros <b>plata</b> & "perla"', '$25.990'],
        ['Se lleva', '$25.990'],
        ['Credito por cambio', '-$10.000'],
        ['TOTAL', '$15.990'],
        ['Pago', 'Efectivo'],
        ['Atendió', 'Pedro'],
      ]),
    );
    expect(rows.map((row) => row[0])).not.toContain('Neto');
    expect(rows.map((row) => row[0])).not.toContain('IVA (19%)');
    // The product's name is text on the ticket, never markup.
    expect(page.querySelector('b')).toBeNull();
    expect(page.body.textContent).toContain('SKU: AR-01 · $12.995 c/u');
    expect(page.body.textContent).toContain('15-12-2026 14:05');
  });

  it('prints the sale answer’s discount between net and IVA, and nothing for a sale without one', async () => {
    const sale: TicketSale = {
      sale_number: 1300,
      status: 'paid',
      total: 9000,
      subtotal_net: 7563,
      discount_total: 1000,
      tax_amount: 1437,
      payment_method: 'card',
      items: [{ quantity: 1, product_name: 'Polera', line_total: 10000 }],
    };
    const first = openFakePopup();
    await printSaleTicketInBrowser(sale, COMPANY);
    const labels = rowsOf(first.popup.page()).map((row) => row[0]);
    expect(labels.slice(labels.indexOf('Neto'), labels.indexOf('TOTAL') + 1)).toEqual([
      'Neto',
      'Descuento',
      'IVA (19%)',
      'TOTAL',
    ]);
    expect(rowsOf(first.popup.page())).toContainEqual(['Descuento', '-$1.000']);

    const second = openFakePopup();
    await printSaleTicketInBrowser({ ...sale, discount_total: 0 }, COMPANY);
    expect(rowsOf(second.popup.page()).map((row) => row[0])).not.toContain('Descuento');
  });

  it.each([
    { status: 'payment_rejected', mark: 'PAGO RECHAZADO' },
    { status: 'cancelled', mark: 'VENTA ANULADA' },
    { status: 'pending_payment', mark: 'PAGO PENDIENTE' },
    { status: 'paid', mark: null },
    { status: undefined, mark: null },
  ])('a reprinted sale with status $status carries the mark $mark under its number', async ({ status, mark }) => {
    const { popup } = openFakePopup();
    await printSaleTicketInBrowser(
      { sale_number: 77, status, total: 1990, items: [{ quantity: 1, product_name: 'Jabón', line_total: 1990 }] },
      COMPANY,
    );
    const lines = Array.from(popup.page().querySelectorAll('.ticket > div')).map((node) => node.textContent);
    const number = lines.indexOf('Venta #77');
    expect(number).toBeGreaterThan(0);
    if (mark === null) {
      expect(popup.page().querySelector('.mark')).toBeNull();
      expect(popup.page().body.textContent).not.toMatch(/ANULADA|RECHAZADO|PENDIENTE/);
    } else {
      expect(lines[number + 1]).toBe(mark);
    }
  });

  it('gives the exchange ticket the validity of the company when it has no policy text of its own', async () => {
    const { popup } = openFakePopup();

    await printExchangeTicketInBrowser(
      {
        sale_number: 88,
        created_at: '2026-12-15T17:05:00Z',
        total: 9990,
        items: [{ quantity: 1, product_name: 'Polera' }],
      },
      { ...COMPANY, exchange_policy_text: '   ', exchange_validity_days: 30 },
    );

    const page = popup.page();
    expect(page.title).toBe('Ticket de cambio #88');
    expect(page.querySelector('.code')?.textContent).toBe('QLX-88');
    expect(page.querySelector('.policy')?.textContent).toBe('Cambios dentro de 30 días presentando este ticket.');
    expect(page.body.textContent).not.toContain('$9.990');
  });

  it('fails with the pop-up message naming the service host when the browser refuses the window', async () => {
    const open = vi.fn(() => null);
    vi.stubGlobal('open', open);
    window.open = open as unknown as typeof window.open;
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});

    await expect(printSaleTicketInBrowser({ sale_number: 5, total: 1000 }, COMPANY)).rejects.toThrow(
      `El navegador bloqueó la ventana de impresión. Permite las ventanas emergentes para ${window.location.hostname}.`,
    );
    expect(open).toHaveBeenCalledTimes(1);
    expect(print).not.toHaveBeenCalled();
  });
});
