// The owner may record a sale without issuing its receipt, in special cases only.
import type { ReceiptChoice as Choice } from './types';

export const SKIP_REASON_MAX = 500;

/** Shown to the owner when the company allows skipping the receipt and issues documents. */
export function receiptChoiceShown(role: string | undefined, company: Record<string, unknown> | null): boolean {
  return role === 'owner' && company?.allow_skip_dte === true && company?.dte_enabled === true;
}

export function ReceiptChoice({ choice, onChange }: { choice: Choice; onChange: (choice: Choice) => void }) {
  return (
    <section className="checkout-receipt">
      <label className="checkout-check">
        <input
          type="checkbox"
          checked={!choice.skip}
          onChange={(event) =>
            onChange(event.currentTarget.checked ? { skip: false, reason: '' } : { ...choice, skip: true })
          }
        />
        <span>Emitir boleta</span>
      </label>
      <p className="checkout-hint">
        Destilda solo en casos especiales. La venta queda registrada en Quelmora sin emitir DTE.
      </p>
      {choice.skip && (
        <label className="checkout-field">
          <span>Motivo (opcional): por qué no se emite boleta</span>
          <input
            value={choice.reason}
            maxLength={SKIP_REASON_MAX}
            onChange={(event) => onChange({ ...choice, reason: event.currentTarget.value })}
          />
        </label>
      )}
    </section>
  );
}
