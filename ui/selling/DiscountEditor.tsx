import { parseDiscountInput } from './cart/totals';
import type { Discount, DiscountType } from './types';

export interface DiscountEditorProps {
  value: Discount;
  onChange: (value: Discount) => void;
  label: string;
}

/** "$" or "%" and the value; a negative value becomes 0. */
export function DiscountEditor({ value, onChange, label }: DiscountEditorProps) {
  const percent = value.type === 'percent';
  const setType = (type: DiscountType) => onChange({ ...value, type });
  return (
    <fieldset className="sales-discount">
      <legend className="sales-visually-hidden">{label}</legend>
      <button type="button" aria-pressed={!percent} className="sales-discount__type" onClick={() => setType('amount')}>
        $
      </button>
      <button type="button" aria-pressed={percent} className="sales-discount__type" onClick={() => setType('percent')}>
        %
      </button>
      <input
        type="number"
        aria-label={label}
        min={0}
        max={percent ? 100 : undefined}
        step={percent ? 1 : 1000}
        placeholder={percent ? '10' : '5.000'}
        value={value.value === 0 ? '' : String(value.value)}
        onChange={(event) => onChange({ ...value, value: parseDiscountInput(event.currentTarget.value) })}
      />
    </fieldset>
  );
}
