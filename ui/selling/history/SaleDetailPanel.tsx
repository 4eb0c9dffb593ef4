// The detail of one sale and everything done from it: reprinting, the whole-sale void, pending
// payments, the credit note and the document. Each change answers the sale anew; the panel shows
// it and the history reloads.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Link } from 'react-router';
import { downloadExchangeTicket, fetchExchangeTicketBytes, openCreditNotePdf, openDtePdf } from '../../core/api';
import { formatDateTime } from '../../core/dates';
import { formatMoney, ivaFromTotal, netFromTotal } from '../../core/money';
import { errorMessage, useSession } from '../../core/session';
import { useToast } from '../../core/Toast';
import { isDesktopApp } from '../../host/bridge';
import { printSaleTicketInBrowser, type TicketSale } from '../../printing/browserTicket';
import { failureText } from '../../printing/hostCommands';
import { PrinterChooser } from '../../printing/PrinterChooser';
import { currentTicketPrinter, saveTicketPrinter } from '../../printing/receiptPrinter';
import { NO_PRINTER_MESSAGE, printCopies, printRefundVoucher, reprintSaleTicket } from '../../printing/vouchers';
import { Dialog } from '../Dialog';
import {
  type CancelSaleAnswer,
  confirmSalePayment,
  type ExchangeInfo,
  getSale,
  getSaleExchangeInfo,
  rejectSalePayment,
  reopenSalePayment,
  retrySaleDte,
  type SaleDetail,
} from './api';
import { CreditNoteDialog } from './CreditNoteDialog';
import { DocumentShare } from './DocumentShare';
import { SellerDialog } from './SellerDialog';
import { documentName, PROVIDER_LABELS, paymentLabel, STEP_LABELS, statusLabel } from './saleTexts';
import { useVoidSale } from './VoidSale';
import { voidResultText } from './voidPlan';

export const DETAIL_FAILED = 'Error cargando detalle.';

export interface SaleDetailPanelProps {
  saleId: number;
  /** The company issues its credit notes by hand on the SII portal. */
  manualCreditNotes: boolean;
  onChanged: () => void;
  onClose: () => void;
  onOpenSale: (saleId: number) => void;
}

type Confirmation = 'confirm' | 'reject' | 'reopen' | null;

export function SaleDetailPanel({ saleId, manualCreditNotes, onChanged, onClose, onOpenSale }: SaleDetailPanelProps) {
  const { user, company } = useSession();
  const toast = useToast();
  const isOwner = user?.role === 'owner';
  const [sale, setSale] = useState<SaleDetail | null>(null);
  const [exchange, setExchange] = useState<ExchangeInfo | null>(null);
  const [dialog, setDialog] = useState<Confirmation | 'credit-note' | 'printer' | 'seller' | null>(null);
  const [working, setWorking] = useState(false);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const load = useCallback(async () => {
    setSale(null);
    try {
      const [detail, info] = await Promise.all([getSale(saleId), getSaleExchangeInfo(saleId).catch(() => null)]);
      if (!live.current) return;
      setSale(detail);
      setExchange(info);
    } catch (error) {
      if (!live.current) return;
      toast.show(errorMessage(error, DETAIL_FAILED), 'err');
      onClose();
    }
  }, [saleId, toast, onClose]);

  useEffect(() => {
    void load();
  }, [load]);

  const replace = (next: SaleDetail) => {
    if (!live.current) return;
    setSale((current) => (current ? { ...current, ...next } : next));
    onChanged();
  };

  const voided = async (answer: CancelSaleAnswer) => {
    if (!sale) return;
    replace(answer.sale);
    toast.show(voidResultText(answer, sale), 'ok');
    if (answer.refund_movement_id && answer.refund_session_id) {
      const outcome = await printRefundVoucher(answer.refund_session_id, answer.refund_movement_id);
      if (!outcome.ok && outcome.reason === 'no-printer') {
        toast.show('Configura tu impresora térmica para imprimir el comprobante de devolución.', 'err');
      } else if (!outcome.ok) toast.show(outcome.message, 'err');
    }
  };

  const voiding = useVoidSale(
    sale ?? ({ id: saleId, sale_number: 0, total: 0, items: [] } as unknown as SaleDetail),
    manualCreditNotes,
    (answer) => void voided(answer),
    (message) => toast.show(message, 'err'),
  );

  if (!sale) {
    return (
      <section className="history-detail" aria-label="Detalle de la venta">
        <p role="status">Cargando detalle…</p>
      </section>
    );
  }

  const n = sale.sale_number;
  const docName = documentName(sale.dte_emision?.tipo_dte ?? sale.dte_type);
  const docLower = docName === 'Factura' ? 'factura' : 'boleta';
  const emitted = sale.dte_emision?.status === 'emitted';

  const act = async (run: () => Promise<unknown>, ok: string, failed: string) => {
    setDialog(null);
    setWorking(true);
    try {
      const answer = await run();
      if (answer && typeof answer === 'object' && 'id' in answer) replace(answer as SaleDetail);
      else await load();
      onChanged();
      toast.show(ok, 'ok');
    } catch (error) {
      toast.show(errorMessage(error, failed), 'err');
    } finally {
      if (live.current) setWorking(false);
    }
  };

  const reprint = async () => {
    if (!isDesktopApp) {
      if (!company) {
        toast.show('No se cargaron los datos de la empresa para reimprimir.', 'err');
        return;
      }
      try {
        await printSaleTicketInBrowser(sale as unknown as TicketSale, company);
        toast.show('Diálogo de impresión abierto. Selecciona tu impresora térmica.', 'info');
      } catch (error) {
        toast.show(failureText(error), 'err');
      }
      return;
    }
    setWorking(true);
    const outcome = await reprintSaleTicket(sale.id);
    if (live.current) setWorking(false);
    if (outcome.ok) toast.show(`Ticket #${n} reimpreso.`, 'ok');
    else if (outcome.reason === 'no-printer') setDialog('printer');
    else toast.show(outcome.message, 'err');
  };

  const exchangeTicket = async () => {
    setWorking(true);
    try {
      if (!isDesktopApp) {
        await downloadExchangeTicket(sale.id);
        toast.show('Ticket de cambio descargado.', 'ok');
        return;
      }
      const printer = currentTicketPrinter();
      if (!printer) {
        toast.show(NO_PRINTER_MESSAGE, 'err');
        return;
      }
      await printCopies(printer, await fetchExchangeTicketBytes(sale.id), 1);
      toast.show(`Ticket de cambio #${n} impreso.`, 'ok');
    } catch (error) {
      toast.show(failureText(error), 'err');
    } finally {
      if (live.current) setWorking(false);
    }
  };

  const openDocument = async (open: (id: number) => Promise<void>, failed: string) => {
    try {
      await open(sale.id);
    } catch (error) {
      toast.show(errorMessage(error, failed), 'err');
    }
  };

  const creditNote = sale.dte_nota_credito ?? null;
  const exchangedTo = exchange?.exchanged_to ?? null;
  const exchangedFrom = exchange?.exchanged_from ?? null;
  const creditNoteFolio = creditNote?.folio ?? sale.credit_note_folio ?? null;
  const busy = working || voiding.busy;

  return (
    <section className="history-detail" aria-labelledby="history-detail-title">
      <header className="history-detail__header">
        <h2 id="history-detail-title">
          Venta <span>#{n}</span>
        </h2>
        <span className="history-detail__document">{documentState(sale, docName)}</span>
        <button type="button" className="history-link" onClick={onClose}>
          Cerrar
        </button>
      </header>
      <dl className="history-fields">
        <dt>Fecha</dt>
        <dd>{formatDateTime(sale.created_at)}</dd>
        <dt>Sucursal</dt>
        <dd>{sale.branch_name ?? '—'}</dd>
        <dt>Vendedor</dt>
        <dd>
          {sale.seller_name ?? '—'}{' '}
          {isOwner && sale.status === 'paid' && (
            <button type="button" className="history-link" onClick={() => setDialog('seller')}>
              Cambiar
            </button>
          )}
        </dd>
        <dt>Registrada por</dt>
        <dd>{sale.created_by_user_name ?? sale.seller_name ?? '—'}</dd>
        <dt>Pago</dt>
        <dd>{paymentLabel(sale)}</dd>
        <dt>Estado</dt>
        <dd data-testid="sale-status">{statusLabel(sale.status)}</dd>
        <dt>Canal</dt>
        <dd>{sale.channel === 'online' ? 'Online' : 'Presencial'}</dd>
      </dl>
      {sale.customer_name && (
        <div className="history-block">
          <p>{sale.customer_name}</p>
          {sale.customer_rut && <p>RUT {sale.customer_rut}</p>}
          {sale.customer_giro && <p>{sale.customer_giro}</p>}
          {(sale.customer_address || sale.customer_comuna) && (
            <p>{[sale.customer_address, sale.customer_comuna].filter(Boolean).join(', ')}</p>
          )}
        </div>
      )}
      {sale.delivery_method === 'pickup' && sale.pickup_branch_name && (
        <p className="history-block">Retiro en: {sale.pickup_branch_name}</p>
      )}
      {sale.delivery_method === 'shipping' && (
        <p className="history-block">
          Dirección: {sale.shipping_address ?? '—'}
          {(sale.shipping_cost ?? 0) > 0 &&
            ` Envío aprox ${formatMoney(sale.shipping_cost ?? 0)} — por cobrar al cliente al entregar (no incluido en el total).`}
        </p>
      )}
      {(sale.pos_transactions ?? []).length > 0 && (
        <div className="history-block">
          <h3>Comprobantes de tarjeta</h3>
          <ul>
            {(sale.pos_transactions ?? []).map((tx) => (
              <li key={tx.id}>
                {PROVIDER_LABELS[tx.provider] ?? tx.provider}
                {tx.card_type === 'credit' ? ' Crédito' : tx.card_type === 'debit' ? ' Débito' : ''} · Operación{' '}
                {tx.operation_number || 'sin número'}
                {tx.card_brand ? ` · ${tx.card_brand}` : ''}
                {tx.card_last4 ? ` · •••• ${tx.card_last4}` : ''} {formatMoney(tx.amount)}
              </li>
            ))}
          </ul>
        </div>
      )}
      <div className="history-block">
        <h3>Productos</h3>
        <ul className="history-items">
          {sale.items.map((item) => (
            <li key={item.id}>
              <span>{item.product_name}</span>
              <span className="history-muted">
                {item.item_type === 'open'
                  ? 'Venta libre · costo desconocido · sin inventario'
                  : `${item.product_sku ? `${item.product_sku} · ` : ''}${item.quantity}× ${formatMoney(item.unit_price)}`}
                {item.stock_branch_name && item.stock_branch_name !== sale.branch_name
                  ? ` · Desde ${item.stock_branch_name}`
                  : ''}
              </span>
              <span>{formatMoney(item.line_total)}</span>
              {item.delivery_status === 'pending' && (
                <span className="history-muted">
                  {STEP_LABELS[item.fulfillment_step ?? ''] ?? 'Pendiente de entrega'}
                  {item.delivery_notes ? ` · ${item.delivery_notes}` : ''} <Link to="/pendientes">Ver en Entregas</Link>
                </span>
              )}
              {item.delivery_status === 'delivered' && item.delivery_notes && (
                <span className="history-muted">Entregado · {item.delivery_notes}</span>
              )}
            </li>
          ))}
        </ul>
      </div>
      <dl className="history-totals">
        <dt>Neto</dt>
        <dd>{formatMoney(sale.subtotal_net ?? netFromTotal(sale.total))}</dd>
        <dt>IVA (19%)</dt>
        <dd>{formatMoney(sale.tax_amount ?? ivaFromTotal(sale.total))}</dd>
        <dt>Total</dt>
        <dd>{formatMoney(sale.total)}</dd>
      </dl>

      <DocumentBlock
        sale={sale}
        docName={docName}
        docLower={docLower}
        dteEnabled={company?.dte_enabled !== false}
        busy={busy}
        onOpen={() => void openDocument(openDtePdf, 'No se pudo abrir el documento.')}
        onRetry={() =>
          void act(() => retrySaleDte(sale.id), 'Reintento de boleta enviado al SII.', 'Error reintentando la boleta.')
        }
      />

      {creditNote?.status === 'emitted' || (sale.status === 'cancelled' && creditNoteFolio !== null) ? (
        <div className="history-block" data-testid="credit-note">
          <h3>Nota de crédito{creditNote?.environment === 'certification' ? ' · pruebas' : ''}</h3>
          <p>Folio {creditNoteFolio}</p>
          <p>Reversa la boleta original al SII.</p>
          <button
            type="button"
            onClick={() => void openDocument(openCreditNotePdf, 'No se pudo abrir la nota de crédito.')}
          >
            Ver nota
          </button>
        </div>
      ) : creditNote?.status === 'failed' ? (
        <div className="history-block">
          <h3>El SII rechazó la nota de crédito</h3>
          <p>{creditNote.error_message}</p>
          <p>
            La cancelación sigue registrada. Soporte puede emitir una nueva NC sin repetir la devolución, el stock ni la
            caja.
          </p>
        </div>
      ) : creditNote ? (
        <div className="history-block">
          <h3>Nota de crédito en proceso</h3>
          <p>Folio {creditNote.folio ?? '—'}. Quelmora la está enviando y validando ante el SII.</p>
        </div>
      ) : sale.status === 'cancelled' && emitted ? (
        <div className="history-block">
          <h3>Nota de crédito pendiente</h3>
          <p>La venta está cancelada, pero todavía falta crear la reversa tributaria ante el SII.</p>
          <p>Soporte de Quelmora debe completar este documento.</p>
        </div>
      ) : null}

      {exchange && (exchange.exchanged_to || exchange.exchanged_from) && (
        <div className="history-block">
          <h3>Cambio de producto</h3>
          {exchange.exchanged_to && (
            <p>
              Esta venta fue cambiada — los productos nuevos quedaron en la{' '}
              <button
                type="button"
                className="history-link"
                onClick={() => exchangedTo && onOpenSale(exchangedTo.sale_id)}
              >
                venta #{exchange.exchanged_to.sale_number}
              </button>
              . Crédito {formatMoney(exchange.exchanged_to.returned_total)}
              {exchange.exchanged_to.difference > 0 &&
                ` · diferencia cobrada ${formatMoney(exchange.exchanged_to.difference)}`}
              {exchange.exchanged_to.difference < 0 &&
                ` · devuelto ${formatMoney(Math.abs(exchange.exchanged_to.difference))}`}
            </p>
          )}
          {exchange.exchanged_from && (
            <p>
              Esta venta nació de un cambio de la{' '}
              <button
                type="button"
                className="history-link"
                onClick={() => exchangedFrom && onOpenSale(exchangedFrom.sale_id)}
              >
                venta #{exchange.exchanged_from.sale_number}
              </button>
              .
            </p>
          )}
        </div>
      )}

      <div className="history-actions">
        {sale.status === 'paid' && (
          <>
            {!exchangedFrom && (
              <button
                type="button"
                disabled={busy}
                title="Imprime el ticket de cambio (sin precios) para entregar con el producto"
                onClick={() => void exchangeTicket()}
              >
                Ticket de cambio
              </button>
            )}
            <button type="button" disabled={busy} onClick={() => void reprint()}>
              {working ? 'Imprimiendo…' : emitted ? `Imprimir ${docLower}` : 'Imprimir ticket'}
            </button>
            {isOwner && emitted && !creditNote && (
              <button type="button" disabled={busy} onClick={() => setDialog('credit-note')}>
                Devolución parcial o ajuste
              </button>
            )}
            <button type="button" className="history-danger" disabled={busy} onClick={voiding.start}>
              Cancelar venta completa
            </button>
          </>
        )}
        {sale.status === 'pending_payment' && (
          <>
            <button type="button" disabled={busy} onClick={() => setDialog('confirm')}>
              Confirmar pago (sí se cobró)
            </button>
            <button type="button" className="history-danger" disabled={busy} onClick={() => setDialog('reject')}>
              Cancelar venta (el pago no se cobró)
            </button>
          </>
        )}
        {sale.status === 'payment_rejected' && isOwner && (
          <div>
            <button type="button" disabled={busy} onClick={() => setDialog('reopen')}>
              Reabrir venta (el cobro sí salió)
            </button>
            <p className="history-muted">
              Vuelve a "esperando pago" para confirmarla con el voucher en la mano. No cobra ni emite boleta por sí
              sola.
            </p>
          </div>
        )}
      </div>

      {voiding.dialogs}
      {dialog === 'confirm' && (
        <ConfirmDialog
          title={`¿Confirmar el pago de la venta #${n}?`}
          action="Sí, el pago se cobró"
          onClose={() => setDialog(null)}
          onConfirm={() =>
            void act(
              () => confirmSalePayment(sale.id),
              `Venta #${n} confirmada como pagada.`,
              'No se pudo confirmar el pago.',
            )
          }
        >
          Úsalo solo si verificaste que el cobro <strong>sí se aprobó</strong> — con el voucher de la maquinita o el
          comprobante en mano. Quelmora descuenta el stock y emite la boleta como en una venta normal. Si el cobro no
          pasó, usa "Cancelar venta" en su lugar.
        </ConfirmDialog>
      )}
      {dialog === 'reject' && (
        <ConfirmDialog
          title={`¿Cancelar la venta #${n} en espera de pago?`}
          action="Sí, cancelar (no se cobró)"
          onClose={() => setDialog(null)}
          onConfirm={() =>
            void act(
              () => rejectSalePayment(sale.id),
              `Venta #${n} cancelada — el pago no se cobró.`,
              'No se pudo cancelar la venta.',
            )
          }
        >
          Úsalo solo si verificaste que el pago <strong>no se cobró</strong>. Si tienes dudas, revisa el terminal, la
          transferencia y el efectivo antes de continuar. Al rechazarla, Quelmora no emitirá la boleta ni descontará
          stock, y podrás cerrar la caja.
        </ConfirmDialog>
      )}
      {dialog === 'reopen' && (
        <ConfirmDialog
          title={`¿Reabrir la venta #${n}?`}
          action="Sí, reabrir la venta"
          onClose={() => setDialog(null)}
          onConfirm={() =>
            void act(
              () => reopenSalePayment(sale.id),
              `Venta #${n} reabierta. Confirma el pago para emitir la boleta.`,
              'No se pudo reabrir la venta.',
            )
          }
        >
          Úsalo cuando la venta se marcó como rechazada pero el cobro <strong>sí salió</strong> — por ejemplo si la
          maquinita imprimió voucher y Quelmora no alcanzó a saberlo. La venta vuelve a "esperando pago".
          <br />
          Reabrir <strong>no cobra nada ni emite la boleta</strong>: el paso siguiente es "Pago confirmado", y recién
          ahí se descuenta el stock y sale la boleta.
        </ConfirmDialog>
      )}
      {dialog === 'credit-note' && (
        <CreditNoteDialog
          sale={sale}
          disabled={manualCreditNotes}
          onClose={() => setDialog(null)}
          onIssued={(folio) => {
            setDialog(null);
            void load();
            onChanged();
            toast.show(`Nota de crédito emitida (folio ${folio}). En cola para envío al SII.`, 'ok');
          }}
        />
      )}
      {dialog === 'seller' && (
        <SellerDialog
          sale={sale}
          onClose={() => setDialog(null)}
          onChanged={(next) => {
            setDialog(null);
            replace(next);
          }}
        />
      )}
      {dialog === 'printer' && (
        <PrinterChooser
          onCancel={() => setDialog(null)}
          onChoose={(name) => {
            saveTicketPrinter(name);
            setDialog(null);
            void reprint();
          }}
        />
      )}
    </section>
  );
}

function documentState(sale: SaleDetail, docName: string): string {
  const status = sale.dte_emision?.status ?? sale.dte_status;
  if (!status) {
    const ex = sale.exchange;
    if (ex && ex.dte_scheme === 'difference' && ex.difference <= 0) {
      return 'Este cambio no lleva una boleta nueva. La boleta original sigue vigente.';
    }
    return 'Sin documento';
  }
  if (status === 'emitted') return `${docName} #${sale.dte_emision?.folio ?? sale.dte_folio ?? '—'}`;
  if (status === 'failed') return 'Pendiente';
  return 'Procesando';
}

interface DocumentBlockProps {
  sale: SaleDetail;
  docName: string;
  docLower: string;
  dteEnabled: boolean;
  busy: boolean;
  onOpen: () => void;
  onRetry: () => void;
}

function DocumentBlock({ sale, docName, docLower, dteEnabled, busy, onOpen, onRetry }: DocumentBlockProps) {
  const dte = sale.dte_emision;
  if (!dte) {
    if (!dteEnabled || sale.status !== 'paid' || sale.skip_dte) return null;
    return (
      <div className="history-block">
        <h3>Esta venta quedó sin boleta</h3>
        <p>
          La venta se registró bien, pero no se alcanzó a emitir el documento.{' '}
          {sale.exchange
            ? 'Puedes reintentar aquí la boleta por la diferencia.'
            : 'Se reintenta solo cada hora; también puedes emitirlo ahora.'}
        </p>
        <button type="button" disabled={busy} onClick={onRetry}>
          {busy ? 'Emitiendo…' : 'Emitir ahora'}
        </button>
      </div>
    );
  }
  if (dte.status === 'emitted') {
    return (
      <div className="history-block">
        <h3>
          {docName} electrónica{dte.environment === 'certification' ? ' · pruebas' : ''}
        </h3>
        <p>Folio {dte.folio}</p>
        <button type="button" onClick={onOpen}>
          Ver {docLower}
        </button>
        <DocumentShare sale={sale} docLower={docLower} />
      </div>
    );
  }
  if (dte.status === 'failed') {
    return (
      <div className="history-block">
        <h3>{docName} electrónica pendiente</h3>
        <p>{dte.error_message}</p>
        <button type="button" disabled={busy} onClick={onRetry}>
          {busy ? 'Reintentando…' : 'Reintentar emisión'}
        </button>
      </div>
    );
  }
  return <p className="history-block">Procesando {docLower} electrónica…</p>;
}

function ConfirmDialog({
  title,
  action,
  children,
  onClose,
  onConfirm,
}: {
  title: string;
  action: string;
  children: React.ReactNode;
  onClose: () => void;
  onConfirm: () => void;
}) {
  return (
    <Dialog title={title} onClose={onClose}>
      <p>{children}</p>
      <div className="sales-dialog__actions">
        <button type="button" onClick={onClose}>
          Volver
        </button>
        <button type="button" className="history-danger" onClick={onConfirm}>
          {action}
        </button>
      </div>
    </Dialog>
  );
}
