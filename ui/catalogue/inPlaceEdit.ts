// The rules of an in-place edit of a name, an SKU or a price in the inventory list: what a typed
// value saves, and when it saves nothing. An emptied price cancels the edit rather than storing 0.
import { formatMoney } from '../core/money';
import type { Product } from './types';

export type EditField = 'name' | 'sku' | 'price';

export type EditOutcome =
  | { kind: 'cancel' }
  | { kind: 'unchanged' }
  | { kind: 'invalid'; message: string }
  | { kind: 'save'; change: { name: string } | { sku: string } | { price: number }; message: string };

const MAX_PRICE_DIGITS = 12;

const FIELD_LABEL: Record<EditField, string> = { name: 'Nombre', sku: 'SKU', price: 'Precio' };

/** A price field keeps digits only. */
export function priceDraft(text: string): string {
  return text.replace(/\D/g, '');
}

/** The text an edit starts from. */
export function initialDraft(field: EditField, product: Product): string {
  if (field === 'price') return String(Math.round(product.price ?? 0));
  return field === 'name' ? (product.name ?? '') : (product.sku ?? '');
}

function savedMessage(field: EditField, shown: string): string {
  return `${FIELD_LABEL[field]} actualizado: ${shown}.`;
}

/** What pressing Enter on a draft does. */
export function resolveEdit(field: EditField, draft: string, product: Product): EditOutcome {
  if (field === 'price') {
    const digits = priceDraft(draft).replace(/^0+(?=\d)/, '');
    if (digits === '') return { kind: 'cancel' };
    if (digits.length > MAX_PRICE_DIGITS) return { kind: 'invalid', message: 'Ese precio es demasiado alto.' };
    const price = Number(digits);
    if (price === product.price) return { kind: 'unchanged' };
    return { kind: 'save', change: { price }, message: savedMessage('price', formatMoney(price)) };
  }
  const value = draft.trim();
  if (value === '') {
    return {
      kind: 'invalid',
      message: field === 'name' ? 'El nombre no puede quedar vacío.' : 'El SKU no puede quedar vacío.',
    };
  }
  if (value === (field === 'name' ? product.name : product.sku)) return { kind: 'unchanged' };
  const change = field === 'name' ? { name: value } : { sku: value };
  return { kind: 'save', change, message: savedMessage(field, value) };
}
