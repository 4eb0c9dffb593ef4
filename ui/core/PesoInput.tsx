import {
  type ChangeEvent,
  type ClipboardEvent,
  type InputHTMLAttributes,
  useId,
  useLayoutEffect,
  useRef,
  useState,
} from 'react';
import { groupThousands, parsePesos } from './money';
import './PesoInput.css';

type NativeInputProps = Omit<
  InputHTMLAttributes<HTMLInputElement>,
  'value' | 'defaultValue' | 'onChange' | 'onPaste' | 'type' | 'inputMode'
>;

export interface PesoInputProps extends NativeInputProps {
  label: string;
  value: number | null;
  onChange: (value: number | null) => void;
  /** Keeps the label for assistive technology only, for fields whose context already says it. */
  hideLabel?: boolean;
  /** Longest amount accepted, in digits. */
  maxDigits?: number;
}

const DEFAULT_MAX_DIGITS = 12;

function showPesos(value: number | null): string {
  if (value === null || !Number.isFinite(value)) return '';
  return groupThousands(Math.round(Math.abs(value)).toFixed(0));
}

function digitsOf(text: string): string {
  return text.replace(/\D/g, '');
}

function amountOf(digits: string): number | null {
  return digits === '' ? null : Number(digits);
}

/** The position just after the n-th digit of a grouped text. */
function caretAfterDigits(grouped: string, n: number): number {
  if (n <= 0) return 0;
  let seen = 0;
  for (let i = 0; i < grouped.length; i++) {
    if (/\d/.test(grouped[i])) seen++;
    if (seen === n) return i + 1;
  }
  return grouped.length;
}

/** Removes leading zeros and says how many of them stood before the caret. */
function withoutLeadingZeros(digits: string, digitsBeforeCaret: number): [string, number] {
  const trimmed = digits.replace(/^0+(?=\d)/, '');
  const removed = digits.length - trimmed.length;
  return [trimmed, Math.max(0, digitsBeforeCaret - removed)];
}

/**
 * An amount of whole pesos: digits only, regrouped in thousands while typing, the caret kept
 * beside the digit it was next to. Reports the amount, or null when the field is empty.
 */
export function PesoInput({
  label,
  value,
  onChange,
  hideLabel = false,
  maxDigits = DEFAULT_MAX_DIGITS,
  id,
  className,
  ...inputProps
}: PesoInputProps) {
  const generatedId = useId();
  const inputId = id ?? generatedId;
  const inputRef = useRef<HTMLInputElement>(null);
  const caretRef = useRef<number | null>(null);
  const [text, setText] = useState(() => showPesos(value));
  const [seenValue, setSeenValue] = useState(value);

  // A new amount from outside (a reset, a computed total) replaces the text, unless the text
  // already says that amount, so the caret is not disturbed while typing.
  if (value !== seenValue) {
    setSeenValue(value);
    if (amountOf(digitsOf(text)) !== value) setText(showPesos(value));
  }

  useLayoutEffect(() => {
    const input = inputRef.current;
    const caret = caretRef.current;
    caretRef.current = null;
    if (input && caret !== null && document.activeElement === input) input.setSelectionRange(caret, caret);
  });

  function commit(input: HTMLInputElement, digits: string, digitsBeforeCaret: number) {
    const grouped = groupThousands(digits);
    const caret = caretAfterDigits(grouped, digitsBeforeCaret);
    // Written straight away as well, so the browser never shows the raw keystroke or loses the caret.
    input.value = grouped;
    if (document.activeElement === input) input.setSelectionRange(caret, caret);
    caretRef.current = caret;
    setText(grouped);
    const next = amountOf(digits);
    if (next !== value) onChange(next);
  }

  function handleChange(event: ChangeEvent<HTMLInputElement>) {
    const input = event.currentTarget;
    const raw = input.value;
    const caret = input.selectionStart ?? raw.length;
    let digits = digitsOf(raw);
    let before = digitsOf(raw.slice(0, caret)).length;

    // Deleting only a thousands separator would change nothing: delete the digit beside it.
    if (digits === digitsOf(text) && raw.length < text.length) {
      const forward = (event.nativeEvent as InputEvent).inputType === 'deleteContentForward';
      const index = forward ? before : before - 1;
      if (index >= 0 && index < digits.length) {
        digits = digits.slice(0, index) + digits.slice(index + 1);
        if (!forward) before -= 1;
      }
    }

    const [trimmed, trimmedBefore] = withoutLeadingZeros(digits, before);
    if (trimmed.length > maxDigits) {
      const keep = Math.max(0, caret - (raw.length - text.length));
      input.value = text;
      input.setSelectionRange(keep, keep);
      caretRef.current = keep;
      return;
    }
    commit(input, trimmed, trimmedBefore);
  }

  function handlePaste(event: ClipboardEvent<HTMLInputElement>) {
    const pasted = parsePesos(event.clipboardData.getData('text'));
    // Anything that is not one amount is pasted as the browser does; the change keeps its digits.
    if (pasted === null) return;
    event.preventDefault();
    const input = event.currentTarget;
    const start = input.selectionStart ?? input.value.length;
    const end = input.selectionEnd ?? start;
    const head = digitsOf(input.value.slice(0, start)) + String(pasted);
    const [trimmed, before] = withoutLeadingZeros(head + digitsOf(input.value.slice(end)), head.length);
    if (trimmed.length > maxDigits) return;
    commit(input, trimmed, before);
  }

  return (
    <div className={className ? `peso-input ${className}` : 'peso-input'}>
      <label
        className={hideLabel ? 'peso-input__label peso-input__label--hidden' : 'peso-input__label'}
        htmlFor={inputId}
      >
        {label}
      </label>
      <div className="peso-input__field">
        <span className="peso-input__currency" aria-hidden="true">
          $
        </span>
        <input
          autoComplete="off"
          {...inputProps}
          ref={inputRef}
          id={inputId}
          type="text"
          inputMode="numeric"
          value={text}
          onChange={handleChange}
          onPaste={handlePaste}
        />
      </div>
    </div>
  );
}
