// The search field of the stock dialogs that a barcode gun can type into: Enter, or a pause after
// enough characters, turns the text into a code. Enter with exactly one suggestion on screen takes
// that suggestion; a pause only acts on a code that exists (someone typing a name slowly is left
// alone), Enter also reports a code that does not.
import { useEffect, useRef } from 'react';
import { SCAN_IDLE_MS, SCAN_MIN_LENGTH } from '../selling/catalog/scan';
import type { Product } from './types';

export function ScanSearchField({
  label,
  placeholder,
  value,
  onChange,
  lookup,
  single,
  onPick,
  onScan,
  onMiss,
  disabled = false,
  controls,
}: {
  label: string;
  placeholder: string;
  value: string;
  onChange: (text: string) => void;
  /** The active product of a code, if any. */
  lookup: (code: string) => Product | undefined;
  /** The one suggestion on screen, if exactly one. */
  single: Product | null;
  onPick: (product: Product) => void;
  onScan: (product: Product, code: string) => void;
  onMiss: (code: string) => void;
  disabled?: boolean;
  controls?: string;
}) {
  const timer = useRef<number | null>(null);
  const handlers = useRef({ lookup, onScan });
  handlers.current = { lookup, onScan };

  useEffect(() => {
    const code = value.trim();
    if (disabled || code.length < SCAN_MIN_LENGTH) return;
    timer.current = window.setTimeout(() => {
      const found = handlers.current.lookup(code);
      if (found) handlers.current.onScan(found, code);
    }, SCAN_IDLE_MS);
    return () => {
      if (timer.current !== null) window.clearTimeout(timer.current);
    };
  }, [value, disabled]);

  return (
    <input
      type="search"
      className="inv-scan"
      aria-label={label}
      aria-controls={controls}
      placeholder={placeholder}
      value={value}
      disabled={disabled}
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={(event) => {
        if (event.key !== 'Enter') return;
        event.preventDefault();
        const code = value.trim();
        if (code === '') return;
        if (timer.current !== null) window.clearTimeout(timer.current);
        if (single) {
          onPick(single);
          return;
        }
        const found = lookup(code);
        if (found) onScan(found, code);
        else onMiss(code);
      }}
    />
  );
}
