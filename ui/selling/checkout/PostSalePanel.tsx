// The result of a charged sale: what was sold, the document issued for it, and the ways out.
import { type ComponentType, useState } from 'react';
import { downloadDtePdf } from '../../core/api';
import { formatMoney } from '../../core/money';
import { errorMessage } from '../../core/session';
import { Dialog } from '../Dialog';
import './checkout.css';
import { type Sale, saleStatusLabel } from './types';

export const PDF_FAILED = 'No se pudo abrir la boleta.';

/** What the printing actions receive: the sale, and the panel's message line to report in. */
export interface PostSalePrintingContext {
  sale: Sale;
  /** Replaces the panel's message; null clears it. */
  showMessage: (message: string | null) => void;
}

export interface PostSalePanelProps {
  sale: Sale;
  /** "Nueva venta", or Escape. */
  onClose: () => void;
  /**
   * The ticket buttons and the automatic print of the sale ticket: mounted once while the panel is
   * open, where the ticket buttons belong.
   */
  printing?: ComponentType<PostSalePrintingContext>;
}

/** Whole units as they are; a bulk quantity with a decimal comma. */
function quantityText(quantity: number): string {
  return String(quantity).replace('.', ',');
}

function DteState({ sale }: { sale: Sale }) {
  const dte = sale.dte_emision;
  if (!dte) return null;
  if (dte.status === 'emitted') {
    return (
      <div className="checkout-dte checkout-dte--ok">
        <strong>Boleta electrónica{dte.environment === 'sandbox' ? ' · pruebas' : ''}</strong>
        <span>Folio {dte.folio}</span>
      </div>
    );
  }
  if (dte.status === 'failed') {
    return (
      <div className="checkout-dte checkout-dte--failed" role="alert">
        <strong>No se pudo emitir la boleta electrónica</strong>
        {dte.error_message && <span>{dte.error_message}</span>}
        <span>La venta quedó registrada igual. Se puede reintentar la emisión más tarde.</span>
      </div>
    );
  }
  return (
    <div className="checkout-dte">
      <span>Procesando boleta electrónica…</span>
    </div>
  );
}

export function PostSalePanel({ sale, onClose, printing: Printing }: PostSalePanelProps) {
  const [message, setMessage] = useState<string | null>(null);
  const [downloading, setDownloading] = useState(false);
  const items = Array.isArray(sale.items) ? sale.items : [];
  const achievements = Array.isArray(sale.unlocked_achievements) ? sale.unlocked_achievements : [];
  const emitted = sale.dte_emision?.status === 'emitted';
  const pointsDiscount = Number(sale.points_discount ?? 0);

  async function downloadPdf() {
    setDownloading(true);
    try {
      await downloadDtePdf(sale.id, sale.sale_number);
    } catch (error) {
      setMessage(errorMessage(error, PDF_FAILED));
    } finally {
      setDownloading(false);
    }
  }

  return (
    <Dialog title="Venta cobrada" onClose={onClose} className="checkout-post-sale">
      <p className={`checkout-status checkout-status--${sale.status}`}>{saleStatusLabel(sale.status)}</p>
      <p className="checkout-post-sale__number">
        <span>Boleta interna</span> <strong>#{sale.sale_number}</strong>
      </p>
      {sale.seller_name && (
        <p className="checkout-post-sale__seller">
          <span>Atribuida a</span> <strong>{sale.seller_name}</strong>
        </p>
      )}
      {sale.seller_message && <p className="checkout-post-sale__message">{sale.seller_message}</p>}
      {achievements.map((achievement) => (
        <div key={achievement.key} className="checkout-achievement">
          <strong>¡Logro desbloqueado!</strong>
          <span>
            {achievement.title} · +{achievement.points} pts
          </span>
        </div>
      ))}
      <ul className="checkout-post-sale__items">
        {items.map((item) => (
          <li key={item.id}>
            <span>
              {quantityText(item.quantity)}× {item.product_name}
            </span>
            <span>{formatMoney(item.line_total)}</span>
          </li>
        ))}
      </ul>
      <dl className="checkout-post-sale__totals">
        <dt>Neto</dt>
        <dd>{formatMoney(Number(sale.subtotal_net ?? 0))}</dd>
        <dt>IVA</dt>
        <dd>{formatMoney(Number(sale.tax_amount ?? 0))}</dd>
        {pointsDiscount > 0 && (
          <>
            <dt>Descuento por puntos 🎁</dt>
            <dd>−{formatMoney(pointsDiscount)}</dd>
          </>
        )}
        <dt className="checkout-total">Total</dt>
        <dd className="checkout-total">{formatMoney(sale.total)}</dd>
      </dl>
      {sale.customer_rut && (
        <p className="checkout-post-sale__customer">
          <span>Boleta a nombre de:</span> <strong>{sale.customer_name || 'Cliente'}</strong>{' '}
          <span>RUT {sale.customer_rut}</span>
        </p>
      )}
      <DteState sale={sale} />
      {message && (
        <p className="checkout-post-sale__notice" role="status">
          {message}
        </p>
      )}
      <div className="checkout-actions checkout-post-sale__actions">
        {Printing && <Printing sale={sale} showMessage={setMessage} />}
        {emitted && (
          <button type="button" disabled={downloading} onClick={downloadPdf}>
            Descargar boleta (PDF)
          </button>
        )}
        <button type="button" className="checkout-primary" onClick={onClose}>
          Nueva venta
        </button>
      </div>
    </Dialog>
  );
}
