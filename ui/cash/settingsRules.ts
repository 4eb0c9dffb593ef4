// What each field of the cash settings sends when it loses the focus. Every field saves on its own,
// and only when it says something new.
import type { Branch, Company } from '../core/api/auth';

export const CASH_DEFAULTS = {
  cash_tolerance_amount: 1000,
  cash_difference_alert_threshold: 5000,
  cash_safe_alert_amount: 100000,
  cash_safe_alert_days: 7,
} as const;

export type CashNumberField = keyof typeof CASH_DEFAULTS;

export const FLOAT_REFUSED = 'El fondo fijo tiene que ser un monto de 0 o más.';

/** A company number as stored, or its default when missing or not a number. */
export function companyNumber(company: Company | null, field: CashNumberField): number {
  const value = company?.[field];
  return typeof value === 'number' && Number.isFinite(value) ? value : CASH_DEFAULTS[field];
}

const isAmount = (value: number | null): value is number => value !== null && Number.isFinite(value) && value >= 0;

export type FloatEdit =
  { action: 'discard' } | { action: 'refuse'; message: string } | { action: 'save'; amount: number };

/** A branch's cash float as typed (null when the field was emptied) against the stored one. */
export function floatEdit(value: number | null, stored: number): FloatEdit {
  if (value === null) return { action: 'discard' };
  if (!isAmount(value)) return { action: 'refuse', message: FLOAT_REFUSED };
  if (value === stored) return { action: 'discard' };
  return { action: 'save', amount: value };
}

/** The tolerance is also the alert threshold: both go together, unless both already say it. */
export function toleranceChanges(value: number | null, company: Company | null): Record<string, number> | null {
  if (!isAmount(value)) return null;
  if (
    value === companyNumber(company, 'cash_tolerance_amount') &&
    value === companyNumber(company, 'cash_difference_alert_threshold')
  ) {
    return null;
  }
  return { cash_tolerance_amount: value, cash_difference_alert_threshold: value };
}

export function safeAlertAmountChanges(value: number | null, company: Company | null): Record<string, number> | null {
  if (!isAmount(value) || value === companyNumber(company, 'cash_safe_alert_amount')) return null;
  return { cash_safe_alert_amount: value };
}

/** Days from 1 to 365; anything else is ignored. */
export function safeAlertDaysChanges(text: string, company: Company | null): Record<string, number> | null {
  if (!/^\d+$/.test(text.trim())) return null;
  const days = Number(text.trim());
  if (days < 1 || days > 365 || days === companyNumber(company, 'cash_safe_alert_days')) return null;
  return { cash_safe_alert_days: days };
}

/** A branch's cash float for change; missing or not a number reads as 0. */
export function cashFloat(branch: Branch | undefined): number {
  const value = Number(branch?.cash_float_amount);
  return Number.isFinite(value) && value >= 0 ? value : 0;
}
