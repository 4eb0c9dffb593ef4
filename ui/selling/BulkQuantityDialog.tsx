import { useState } from 'react';
import { formatMoney } from '../core/money';
import {
  type BranchNamer,
  BULK_HINT,
  bulkInputText,
  bulkQuantityText,
  bulkTotalText,
  checkBulkQuantity,
  parseBulkInput,
} from './cart/bulk';
import { Dialog } from './Dialog';
import type { CatalogLine, PosProduct } from './types';

export interface BulkQuantityDialogProps {
  product: PosProduct;
  line: CatalogLine | null;
  activeBranchId: number | null;
  branchName: BranchNamer;
  /** Receives the quantity in thousandths. */
  onConfirm: (thousandths: number) => void;
  onCancel: () => void;
}

/** The weight or measure of a bulk product, checked against what the branch holds. */
export function BulkQuantityDialog({
  product,
  line,
  activeBranchId,
  branchName,
  onConfirm,
  onCancel,
}: BulkQuantityDialogProps) {
  const [text, setText] = useState(() => (line ? bulkInputText(line.qty) : ''));
  const unit = product.sale_unit ?? '';
  const thousandths = parseBulkInput(text);
  const check = checkBulkQuantity(product, line, activeBranchId, thousandths, branchName);
  const total = thousandths === null ? null : bulkTotalText(product, thousandths);

  function confirm() {
    if (thousandths !== null && check.canConfirm) onConfirm(thousandths);
  }

  return (
    <Dialog title={product.name} onClose={onCancel} className="sales-bulk">
      <p className="sales-bulk__sku">SKU {product.sku}</p>
      <dl className="sales-bulk__facts">
        <dt>Precio por {unit}</dt>
        <dd>{formatMoney(product.price)}</dd>
        <dt>Disponible aquí</dt>
        <dd>{check.hereThousandths === null ? '—' : bulkQuantityText(check.hereThousandths, unit)}</dd>
      </dl>
      <label className="sales-field">
        <span>Cantidad ({unit})</span>
        <input
          inputMode="decimal"
          autoComplete="off"
          value={text}
          aria-invalid={text !== '' && thousandths === null}
          onChange={(event) => setText(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              confirm();
            }
          }}
        />
      </label>
      <p className="sales-bulk__hint">{BULK_HINT(unit)}</p>
      {total && (
        <p className="sales-bulk__total">
          <span>Total a cobrar</span>{' '}
          <span>
            {total.quantity} × {total.price} =
          </span>{' '}
          <strong>{total.total}</strong>
        </p>
      )}
      {check.message && (
        <p className="sales-bulk__warning" role="alert">
          {check.message}
        </p>
      )}
      <div className="sales-dialog__actions">
        <button type="button" onClick={onCancel}>
          Cancelar
        </button>
        <button type="button" className="sales-button--primary" disabled={!check.canConfirm} onClick={confirm}>
          {line ? 'Actualizar' : 'Agregar al carro'}
        </button>
      </div>
    </Dialog>
  );
}
