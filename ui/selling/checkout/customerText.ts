// The texts of a linked customer's card and the rule that pre-fills the new-customer dialog.
import { todayInSantiago } from '../../core/dates';
import { formatRut } from '../../core/rut';

const DAY_MS = 86_400_000;

function dayNumber(date: string): number {
  const [y, m, d] = date.split('-').map(Number);
  return Math.floor(Date.UTC(y, m - 1, d) / DAY_MS);
}

/** "última compra hoy", "… ayer", "… hace 3 días", then months of 30 days, then years. */
export function lastPurchaseText(lastPurchaseAt: string | null | undefined, now: Date = new Date()): string | null {
  if (!lastPurchaseAt) return null;
  const instant = new Date(lastPurchaseAt.length === 10 ? `${lastPurchaseAt}T12:00:00-04:00` : lastPurchaseAt);
  if (Number.isNaN(instant.getTime())) return null;
  const days = Math.max(0, dayNumber(todayInSantiago(now)) - dayNumber(todayInSantiago(instant)));
  if (days === 0) return 'última compra hoy';
  if (days === 1) return 'última compra ayer';
  if (days < 30) return `última compra hace ${days} días`;
  const months = Math.floor(days / 30);
  if (months < 12) return `última compra hace ${months} ${months === 1 ? 'mes' : 'meses'}`;
  const years = Math.floor(days / 365);
  const shown = Math.max(1, years);
  return `última compra hace ${shown} ${shown === 1 ? 'año' : 'años'}`;
}

/** The birthday line when the stored birthday (YYYY-MM-DD) falls in the current month. */
export function birthdayText(birthday: string | null | undefined, now: Date = new Date()): string | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(birthday ?? '');
  if (!match) return null;
  const currentMonth = todayInSantiago(now).slice(5, 7);
  if (match[2] !== currentMonth) return null;
  return `🎂 Cumple este mes (el ${Number(match[3])}) — ofrécele su regalo de cumpleaños`;
}

export function purchasesText(count: number | null | undefined): string | null {
  const n = Number(count);
  if (!Number.isFinite(n) || n <= 0) return null;
  return `${n} ${n === 1 ? 'compra anterior' : 'compras anteriores'}`;
}

export interface NewCustomerPrefill {
  name: string;
  rut: string;
  phone: string;
  email: string;
}

/**
 * Where the searched text goes in the new-customer dialog: an e-mail when it has an at sign, a
 * phone when it starts with "+", a name when it has a letter other than a final k/K, else a RUT.
 */
export function newCustomerPrefill(query: string): NewCustomerPrefill {
  const text = query.trim();
  const empty = { name: '', rut: '', phone: '', email: '' };
  if (text === '') return empty;
  if (text.includes('@')) return { ...empty, email: text };
  if (text.startsWith('+')) return { ...empty, phone: text };
  if (/\p{L}/u.test(text.replace(/[kK]$/, ''))) return { ...empty, name: text };
  return { ...empty, rut: formatRut(text) };
}
