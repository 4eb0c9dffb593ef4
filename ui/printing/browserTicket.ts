// Without the host the client lays the ticket out itself, as a page sent to the browser's print
// dialog. Every text that comes from a record is escaped before it is put into the page.
import type { Company } from '../core/api/auth';
import { resolveImageUrl } from '../core/api/links';
import { BUSINESS_TIME_ZONE } from '../core/dates';
import { formatMoney } from '../core/money';
import { isDesktopApp, serviceOrigin } from '../host/bridge';

export type TicketKind = 'sale' | 'exchange';

export interface TicketSaleItem {
  quantity?: number | string | null;
  product_name?: string | null;
  product_sku?: string | null;
  sku?: string | null;
  line_total?: number | null;
  [field: string]: unknown;
}

export interface TicketSale {
  sale_number?: number | string | null;
  status?: string | null;
  created_at?: string | null;
  customer_name?: string | null;
  customer_rut?: string | null;
  seller_name?: string | null;
  branch_name?: string | null;
  payment_method?: string | null;
  payments?: Array<{ method?: string | null; amount?: number | null }> | null;
  items?: TicketSaleItem[] | null;
  subtotal_net?: number | null;
  discount_total?: number | null;
  tax_amount?: number | null;
  total?: number | null;
  [field: string]: unknown;
}

export const POPUP_WINDOW_FEATURES = 'width=420,height=720,menubar=no,toolbar=no,location=no,status=no';
const LOAD_WAIT_MS = 1500;
const CLOSE_AFTER_PRINT_MS = 500;
const DEFAULT_EXCHANGE_DAYS = 15;

// A reprinted ticket of a sale that was not paid says so under its number, as the printer's does.
const STATUS_MARKS: Record<string, string> = {
  cancelled: 'VENTA ANULADA',
  payment_rejected: 'PAGO RECHAZADO',
  pending_payment: 'PAGO PENDIENTE',
};

const PAYMENT_LABELS: Record<string, string> = {
  cash: 'Efectivo',
  card: 'Tarjeta',
  transfer: 'Transferencia',
  exchange_credit: 'Credito por cambio',
};

/** Turns a value into text that the page shows as it is: no markup, no attribute breaking out. */
export function escapeHtml(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : value === null || value === undefined ? '' : String(value);
}

function amount(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

function quantityText(value: unknown): string {
  const n = Number(value);
  if (!Number.isFinite(n)) return text(value);
  return String(n).replace('.', ',');
}

const ticketDateFormat = new Intl.DateTimeFormat('es-CL', {
  timeZone: BUSINESS_TIME_ZONE,
  day: '2-digit',
  month: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
});

function ticketDate(value: unknown): string {
  if (typeof value !== 'string' || value === '') return '';
  const instant = new Date(value);
  if (Number.isNaN(instant.getTime())) return '';
  return ticketDateFormat.format(instant).replace(',', '');
}

function exchangeCredit(sale: TicketSale): number {
  return (sale.payments ?? [])
    .filter((payment) => payment?.method === 'exchange_credit')
    .reduce((sum, payment) => sum + amount(payment.amount), 0);
}

const row = (label: string, value: string, className = 'row') =>
  `<div class="${className}"><span>${escapeHtml(label)}</span><span>${escapeHtml(value)}</span></div>`;

const line = (value: string, className = 'line') => `<div class="${className}">${escapeHtml(value)}</div>`;

function headerHtml(sale: TicketSale, company: Company): string {
  const parts: string[] = [];
  const logo = resolveImageUrl(text(company.email_brand_logo_url) || undefined);
  if (logo) parts.push(`<img class="logo" src="${escapeHtml(logo)}" alt="">`);
  const shopName = text(company.display_name) || text(company.name) || 'Tienda';
  parts.push(line(shopName.toUpperCase(), 'shop'));
  parts.push(line(`RUT ${text(company.rut) || '—'}`));
  if (text(company.giro)) parts.push(line(text(company.giro)));
  const place = [text(company.address), text(company.comuna)].filter((part) => part !== '').join(', ');
  if (place) parts.push(line(place));
  if (text(company.phone)) parts.push(line(`Tel: ${text(company.phone)}`));
  if (text(sale.branch_name)) parts.push(line(`Sucursal: ${text(sale.branch_name)}`));
  return `<header class="center">${parts.join('')}</header>`;
}

function itemsHtml(kind: TicketKind, sale: TicketSale): string {
  return (sale.items ?? [])
    .map((item) => {
      const quantity = amount(item.quantity);
      const first = `${quantityText(item.quantity)}× ${text(item.product_name)}`;
      const head =
        kind === 'sale'
          ? row(first, formatMoney(amount(item.line_total)), 'row item')
          : `<div class="item">${escapeHtml(first)}</div>`;
      const details: string[] = [];
      const sku = text(item.product_sku) || text(item.sku);
      if (sku) details.push(`SKU: ${sku}`);
      if (kind === 'sale' && quantity > 1) {
        details.push(`${formatMoney(amount(item.line_total) / Math.max(1, quantity))} c/u`);
      }
      return details.length > 0 ? head + line(details.join(' · '), 'detail') : head;
    })
    .join('');
}

function totalsHtml(sale: TicketSale): string {
  const total = amount(sale.total);
  const credit = exchangeCredit(sale);
  const rows: string[] = [];
  if (credit > 0) {
    rows.push(row('Se lleva', formatMoney(total)));
    rows.push(row('Credito por cambio', `-${formatMoney(credit)}`));
  } else {
    rows.push(row('Neto', formatMoney(amount(sale.subtotal_net))));
    const discount = amount(sale.discount_total);
    if (discount > 0) rows.push(row('Descuento', `-${formatMoney(discount)}`));
    rows.push(row('IVA (19%)', formatMoney(amount(sale.tax_amount))));
  }
  rows.push(row('TOTAL', formatMoney(total - credit), 'row total'));
  const method = text(sale.payment_method);
  rows.push(row('Pago', PAYMENT_LABELS[method] ?? method));
  if (text(sale.seller_name)) rows.push(row('Atendió', text(sale.seller_name)));
  return rows.join('');
}

/** The exchange policy printed under the exchange code. */
export function exchangePolicyText(company: Company): string {
  const policy = text(company.exchange_policy_text);
  if (policy) return policy;
  const days = amount(company.exchange_validity_days) || DEFAULT_EXCHANGE_DAYS;
  return `Cambios dentro de ${days} días presentando este ticket.`;
}

function exchangeHtml(sale: TicketSale, company: Company): string {
  return (
    line('Código de cambio', 'center') +
    line(`QLX-${text(sale.sale_number)}`, 'center code') +
    line(exchangePolicyText(company), 'center policy')
  );
}

const PAGE_STYLE = `
@page { size: 80mm auto; margin: 0; }
html, body { margin: 0; padding: 0; }
body { width: 80mm; box-sizing: border-box; padding: 6mm 4mm; font: 12px/1.35 Manrope, Arial, sans-serif; color: #000; }
.ticket { break-inside: avoid; page-break-inside: avoid; }
.center { text-align: center; }
.logo { max-width: 60%; max-height: 24mm; filter: grayscale(100%); margin: 0 auto 2mm; display: block; }
.shop { font-weight: 800; font-size: 14px; }
.sep { border-top: 1px dashed #000; margin: 2mm 0; }
.title { font-weight: 800; text-align: center; }
.row { display: flex; justify-content: space-between; gap: 2mm; }
.row span:last-child { white-space: nowrap; }
.detail { font-size: 10px; color: #333; }
.total { font-weight: 800; font-size: 14px; }
.code { font-family: 'Courier New', monospace; font-size: 22px; font-weight: 800; letter-spacing: 1px; }
.policy { white-space: pre-wrap; }
.feed { color: #fff; }
`;

/** The ticket page for the sale or the exchange kind. */
export function buildTicketHtml(kind: TicketKind, sale: TicketSale, company: Company): string {
  const number = text(sale.sale_number);
  const title = kind === 'sale' ? `Ticket #${number}` : `Ticket de cambio #${number}`;
  const body: string[] = [headerHtml(sale, company), '<div class="sep"></div>'];
  body.push(line(kind === 'sale' ? 'VENTA INTERNA' : 'TICKET DE CAMBIO', 'title'));
  body.push(line(`Venta #${number}`));
  const mark = STATUS_MARKS[text(sale.status)];
  if (mark) body.push(line(mark, 'title mark'));
  body.push(line(ticketDate(sale.created_at)));
  if (text(sale.customer_rut)) {
    body.push(row('Cliente:', text(sale.customer_name) || '—'));
    body.push(row('RUT:', text(sale.customer_rut)));
  }
  body.push('<div class="sep"></div>', itemsHtml(kind, sale), '<div class="sep"></div>');
  body.push(kind === 'sale' ? totalsHtml(sale) : exchangeHtml(sale, company));
  const footer = [line(kind === 'sale' ? '¡Gracias por su compra!' : 'Conserva este ticket para tu cambio')];
  if (text(company.email)) footer.push(line(text(company.email)));
  body.push(`<footer class="center">${footer.join('')}</footer>`);
  // Blank lines in white move the paper past the cutter before the cut.
  body.push(`<div class="feed">${'<div>.</div>'.repeat(7)}</div>`);
  return (
    '<!DOCTYPE html><html lang="es-CL"><head><meta charset="utf-8">' +
    `<title>${escapeHtml(title)}</title><style>${PAGE_STYLE}</style></head>` +
    `<body><div class="ticket">${body.join('')}</div></body></html>`
  );
}

function serviceHostName(): string {
  const origin = isDesktopApp ? serviceOrigin : window.location.origin;
  try {
    return new URL(origin).hostname;
  } catch {
    return window.location.hostname;
  }
}

export function popupBlockedMessage(): string {
  return `El navegador bloqueó la ventana de impresión. Permite las ventanas emergentes para ${serviceHostName()}.`;
}

/** Writes the page into a new window, opens its print dialog once and closes it. */
function printPage(windowName: string, html: string): Promise<void> {
  const popup = window.open('', windowName, POPUP_WINDOW_FEATURES);
  if (!popup) return Promise.reject(new Error(popupBlockedMessage()));
  return new Promise<void>((resolve) => {
    let handled = false;
    let fallback: ReturnType<typeof setTimeout> | undefined;
    const handle = () => {
      if (handled) return;
      handled = true;
      clearTimeout(fallback);
      try {
        popup.focus();
        popup.print();
      } catch (error) {
        console.warn('No se pudo abrir el diálogo de impresión:', error);
      }
      setTimeout(() => {
        try {
          popup.close();
        } catch {
          // The user may already have closed it.
        }
        resolve();
      }, CLOSE_AFTER_PRINT_MS);
    };
    popup.addEventListener('load', handle, { once: true });
    fallback = setTimeout(handle, LOAD_WAIT_MS);
    popup.document.open();
    popup.document.write(html);
    popup.document.close();
  });
}

export function printSaleTicketInBrowser(sale: TicketSale, company: Company): Promise<void> {
  return printPage('quelmora-ticket-print', buildTicketHtml('sale', sale, company));
}

export function printExchangeTicketInBrowser(sale: TicketSale, company: Company): Promise<void> {
  return printPage('quelmora-ticket-cambio-print', buildTicketHtml('exchange', sale, company));
}
