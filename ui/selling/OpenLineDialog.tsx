import { useState } from 'react';
import type { User } from '../core/api';
import { PesoInput } from '../core/PesoInput';
import { cleanDescription, OPEN_LINE_DEFAULT_DESCRIPTION, openLineLimitText, openLineProblem } from './cart/openLine';
import { Dialog } from './Dialog';
import type { OpenLine } from './types';

export interface OpenLineDialogProps {
  line: OpenLine | null;
  user: User | null;
  limit: number;
  onSave: (description: string, amount: number) => void;
  onCancel: () => void;
}

/** An amount for something not in the inventory yet. */
export function OpenLineDialog({ line, user, limit, onSave, onCancel }: OpenLineDialogProps) {
  const [description, setDescription] = useState(line?.description ?? OPEN_LINE_DEFAULT_DESCRIPTION);
  const [amount, setAmount] = useState<number | null>(line?.amount ?? null);
  const [tried, setTried] = useState(false);
  const problem = openLineProblem(description, amount, limit);

  function save() {
    setTried(true);
    if (problem === null && amount !== null) onSave(cleanDescription(description), amount);
  }

  return (
    <Dialog title={line ? 'Editar Venta libre' : 'Venta libre'} onClose={onCancel} className="sales-open">
      <p>Cobra algo que todavía no está en el inventario.</p>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <label className="sales-field">
          <span>Descripción</span>
          <input
            value={description}
            maxLength={200}
            placeholder="Ej: Ajuste de cadena de plata"
            onChange={(event) => setDescription(event.currentTarget.value)}
          />
        </label>
        <PesoInput label="Monto final" value={amount} onChange={setAmount} />
        <p className="sales-open__limit">{openLineLimitText(user, limit)}</p>
        <p className="sales-open__note">Esta línea queda auditada, aparece en la boleta y no mueve stock.</p>
        {tried && problem && (
          <p className="sales-error" role="alert">
            {problem}
          </p>
        )}
        <div className="sales-dialog__actions">
          <button type="button" onClick={onCancel}>
            Cancelar
          </button>
          <button type="submit" className="sales-button--primary">
            {line ? 'Guardar' : 'Agregar'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
