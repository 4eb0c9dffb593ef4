// Small pieces shared by the sections of the printing settings page.
import { type ReactNode, useEffect, useId, useState } from 'react';

export function Section({
  title,
  description,
  defaultOpen = false,
  children,
}: {
  title: string;
  description?: string;
  defaultOpen?: boolean;
  children: ReactNode;
}) {
  return (
    <details className="printing-section" open={defaultOpen}>
      <summary className="printing-section__summary">
        <span className="printing-section__title">{title}</span>
        {description && <span className="printing-section__description">{description}</span>}
      </summary>
      <div className="printing-section__body">{children}</div>
    </details>
  );
}

/**
 * A number typed freely and applied when the field is left (or Enter is pressed), so that a value
 * on its way ("3" before "32") is never clamped under the user's fingers.
 */
export function NumberEntry({
  label,
  value,
  apply,
  suffix,
  step,
  min,
  max,
  disabled,
}: {
  label: string;
  value: number;
  /** Turns the typed text into the value to keep; null leaves the value as it was. */
  apply: (text: string) => number | null;
  suffix?: string;
  step?: number;
  min?: number;
  max?: number;
  disabled?: boolean;
}) {
  const id = useId();
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  const commit = (entered: string) => {
    const next = apply(entered);
    setText(String(next ?? value));
    return next;
  };
  return (
    <span className="printing-number">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type="number"
        inputMode="decimal"
        value={text}
        step={step}
        min={min}
        max={max}
        disabled={disabled}
        onChange={(event) => setText(event.target.value)}
        onBlur={(event) => commit(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            commit(event.currentTarget.value);
          }
        }}
      />
      {suffix && <span className="printing-number__suffix">{suffix}</span>}
    </span>
  );
}

export function Slider({
  label,
  value,
  min,
  max,
  step,
  onChange,
  low,
  high,
}: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  onChange: (value: number) => void;
  low?: string;
  high?: string;
}) {
  const id = useId();
  return (
    <div className="printing-slider">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type="range"
        min={min}
        max={max}
        step={step}
        value={value}
        onChange={(event) => onChange(Number(event.target.value))}
      />
      {(low || high) && (
        <div className="printing-slider__ends">
          <span>{low}</span>
          <span>{high}</span>
        </div>
      )}
    </div>
  );
}

export function Check({
  label,
  checked,
  onChange,
  hint,
}: {
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  hint?: string;
}) {
  return (
    <label className="printing-check">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      <span>
        {label}
        {hint && <span className="printing-check__hint">{hint}</span>}
      </span>
    </label>
  );
}

export function FooterText({
  label,
  value,
  onChange,
  rows = 3,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  rows?: number;
}) {
  const id = useId();
  return (
    <div className="printing-textarea">
      <label htmlFor={id}>{label}</label>
      <textarea id={id} rows={rows} maxLength={1000} value={value} onChange={(event) => onChange(event.target.value)} />
    </div>
  );
}

export function cutSpaceLabel(lines: number): string {
  return `Espacio antes del corte (${lines} ${lines === 1 ? 'línea' : 'líneas'})`;
}
