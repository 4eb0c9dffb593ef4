import { type KeyboardEvent, useEffect, useRef } from 'react';

export const PIN_MAX_DIGITS = 8;
export const PIN_MIN_DIGITS = 4;
/** The field takes the focus a moment after it shows, once the panel's own entrance has settled. */
export const PIN_FOCUS_DELAY_MS = 50;

/** Digits only, at most eight: anything else typed or pasted is dropped. */
export function pinDigits(text: string): string {
  return text.replace(/\D/g, '').slice(0, PIN_MAX_DIGITS);
}

export interface PinFieldProps {
  id: string;
  value: string;
  onChange: (digits: string) => void;
  onEnter?: () => void;
  disabled?: boolean;
  /** Shaken to say the entry was refused. */
  shaking?: boolean;
  autoFocus?: boolean;
  /** Changing it gives the focus back, after a refused entry. */
  focusSignal?: number;
  describedBy?: string;
  label?: string;
}

/** A masked entry of four to eight digits. */
export function PinField({
  id,
  value,
  onChange,
  onEnter,
  disabled,
  shaking,
  autoFocus,
  focusSignal,
  describedBy,
  label,
}: PinFieldProps) {
  const field = useRef<HTMLInputElement>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new signal asks for the focus again
  useEffect(() => {
    if (!autoFocus) return;
    const timer = setTimeout(() => field.current?.focus(), PIN_FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [autoFocus, focusSignal]);

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === 'Enter') {
      event.preventDefault();
      onEnter?.();
    }
  }

  return (
    <input
      ref={field}
      id={id}
      className={shaking ? 'pin-field pin-field--shake' : 'pin-field'}
      type="password"
      inputMode="numeric"
      autoComplete="off"
      placeholder="• • • •"
      maxLength={PIN_MAX_DIGITS}
      value={value}
      disabled={disabled}
      aria-label={label}
      aria-describedby={describedBy}
      onChange={(event) => onChange(pinDigits(event.target.value))}
      onKeyDown={onKeyDown}
    />
  );
}
