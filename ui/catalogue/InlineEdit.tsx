// A name, SKU or price edited where it stands in the list: Enter saves, Escape or leaving the
// field cancels, and a failed save keeps the field open with what was typed.
import { type ReactNode, useState } from 'react';
import { errorMessage } from '../core/session';
import { useToast } from '../core/Toast';
import { type EditField, type EditOutcome, initialDraft, priceDraft, resolveEdit } from './inPlaceEdit';
import type { Product } from './types';

const FIELD_NAME: Record<EditField, string> = { name: 'nombre', sku: 'SKU', price: 'precio' };

export function InlineEdit({
  field,
  product,
  children,
  onSave,
  className,
  shownText,
}: {
  field: EditField;
  product: Product;
  /** What the field shows when it is not being edited. */
  children: ReactNode;
  onSave: (change: Extract<EditOutcome, { kind: 'save' }>['change']) => Promise<void>;
  className?: string;
  /** What `children` read as, when that is not the stored value (a price shown as money). */
  shownText?: string;
}) {
  const toast = useToast();
  const [draft, setDraft] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const label = `${FIELD_NAME[field][0].toUpperCase()}${FIELD_NAME[field].slice(1)} de ${product.name}`;

  if (draft === null) {
    return (
      <button
        type="button"
        className={className ? `inv-inline ${className}` : 'inv-inline'}
        aria-label={`Editar ${FIELD_NAME[field]}: ${shownText ?? (field === 'price' ? product.price : (product[field] ?? ''))}`}
        title="Clic para editar"
        onClick={() => setDraft(initialDraft(field, product))}
      >
        {children}
      </button>
    );
  }

  const submit = async () => {
    const outcome = resolveEdit(field, draft, product);
    if (outcome.kind === 'cancel' || outcome.kind === 'unchanged') {
      setDraft(null);
      return;
    }
    if (outcome.kind === 'invalid') {
      toast.show(outcome.message, 'err');
      return;
    }
    setSaving(true);
    try {
      await onSave(outcome.change);
      setDraft(null);
      toast.show(outcome.message, 'ok');
    } catch (failure) {
      toast.show(errorMessage(failure, 'No se pudo guardar.'), 'err');
    } finally {
      setSaving(false);
    }
  };

  return (
    <input
      // biome-ignore lint/a11y/noAutofocus: the field replaces the value the user just clicked
      autoFocus
      className="inv-inline-input"
      aria-label={label}
      value={draft}
      readOnly={saving}
      inputMode={field === 'price' ? 'numeric' : undefined}
      onChange={(event) => setDraft(field === 'price' ? priceDraft(event.target.value) : event.target.value)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          if (!saving) void submit();
        } else if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          if (!saving) setDraft(null);
        }
      }}
      onBlur={() => {
        if (!saving) setDraft(null);
      }}
    />
  );
}
