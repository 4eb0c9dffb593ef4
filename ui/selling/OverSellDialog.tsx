import type { OverSellRequest } from './cart/lines';
import { quantityText } from './catalog/labels';
import { Dialog } from './Dialog';

export interface OverSellDialogProps {
  request: OverSellRequest;
  onConfirm: () => void;
  onCancel: () => void;
}

/** The seller says whether the piece the system does not count is really there. */
export function OverSellDialog({ request, onConfirm, onCancel }: OverSellDialogProps) {
  const { mode, product } = request;
  const title = mode === 'add' ? 'El sistema no registra unidades' : 'Estás pasando el stock registrado';
  return (
    <Dialog title={title} onClose={onCancel} className="sales-oversell">
      {mode === 'add' ? (
        <p>De {product.name} no queda ninguna según Quelmora.</p>
      ) : (
        <p>
          De {product.name} hay {quantityText(Math.round(request.available * 1000))} y estás vendiendo{' '}
          {quantityText(Math.round(request.target * 1000))}.
        </p>
      )}
      <p className="sales-oversell__question">¿La tienes físicamente?</p>
      <p>
        Si la tienes, véndela: el conteo es el que está mal. Va a quedar anotado para que puedan recontar esa pieza
        después.
      </p>
      <div className="sales-dialog__actions">
        <button type="button" onClick={onCancel}>
          No, cancelar
        </button>
        <button type="button" className="sales-button--primary" onClick={onConfirm}>
          Sí, la tengo — vender
        </button>
      </div>
    </Dialog>
  );
}
