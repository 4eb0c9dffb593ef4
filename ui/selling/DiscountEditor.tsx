import { PesoInput } from '../core/PesoInput';
import { parseDiscountInput } from './cart/totals';
import type { Discount, DiscountType } from './types';

export interface DiscountEditorProps {
  value: Discount;
  onChange: (value: Discount) => void;
  label: string;
}

/** "$" (whole pesos, as the service takes them) or "%" and the value; a negative value becomes 0. */
export function DiscountEditor({ value, onChange, label }: DiscountEditorProps) {
  const percent = value.type === 'percent';
  // A percentage may carry decimals ("12,5"); an amount never does, so it is rounded on the way over.
  const setType = (type: DiscountType) =>
    onChange({ type, value: type === 'amount' ? Math.max(0, Math.round(value.value)) : value.value });
  return (
    <fieldset className="sales-discount">
      <legend className="sales-visually-hidden">{label}</legend>
      <button type="button" aria-pressed={!percent} className="sales-discount__type" onClick={() => setType('amount')}>
        $
      </button>
      <button type="button" aria-pressed={percent} className="sales-discount__type" onClick={() => setType('percent')}>
        %
      </button>
      {percent ? (
        <input
          type="number"
          aria-label={label}
          min={0}
          max={100}
          step={1}
          placeholder="10"
          value={value.value === 0 ? '' : String(value.value)}
          onChange={(event) => onChange({ ...value, value: parseDiscountInput(event.currentTarget.value) })}
        />
      ) : (
        <PesoInput
          className="sales-discount__amount"
          label={label}
          hideLabel
          placeholder="5.000"
          value={value.value === 0 ? null : value.value}
          onChange={(amount) => onChange({ ...value, value: amount ?? 0 })}
        />
      )}
    </fieldset>
  );
}
