import { useState } from 'react';
import { Dialog } from '../selling/Dialog';

export interface Confirmation {
  title: string;
  text: string;
  confirmLabel: string;
  danger?: boolean;
}

/** A question with one way forward and "Cancelar"; the answer's work runs while the dialog waits. */
export function ConfirmDialog({
  confirmation,
  onConfirm,
  onCancel,
}: {
  confirmation: Confirmation;
  onConfirm: () => Promise<void> | void;
  onCancel: () => void;
}) {
  const [busy, setBusy] = useState(false);
  return (
    <Dialog title={confirmation.title} onClose={() => !busy && onCancel()}>
      <p className="inv-confirm__text">{confirmation.text}</p>
      <div className="sales-dialog__actions">
        <button type="button" className="inv-button" onClick={onCancel} disabled={busy}>
          Cancelar
        </button>
        <button
          type="button"
          className={confirmation.danger ? 'inv-button inv-button--danger' : 'inv-button inv-button--primary'}
          disabled={busy}
          onClick={async () => {
            setBusy(true);
            try {
              await onConfirm();
            } finally {
              setBusy(false);
            }
          }}
        >
          {confirmation.confirmLabel}
        </button>
      </div>
    </Dialog>
  );
}
