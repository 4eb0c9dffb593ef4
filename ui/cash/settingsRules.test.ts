import { describe, expect, it } from 'vitest';
import type { Company } from '../core/api/auth';
import {
  FLOAT_REFUSED,
  floatEdit,
  safeAlertAmountChanges,
  safeAlertDaysChanges,
  toleranceChanges,
} from './settingsRules';

const company = (fields: Record<string, unknown> = {}): Company => ({ name: 'Almacén', ...fields });

describe('the cash settings save', () => {
  it.each([
    ['a new amount', 30_000, 50_000, { action: 'save', amount: 30_000 }],
    ['zero', 0, 50_000, { action: 'save', amount: 0 }],
    ['the stored amount', 50_000, 50_000, { action: 'discard' }],
    ['an emptied field', null, 50_000, { action: 'discard' }],
    ['a negative amount', -5, 50_000, { action: 'refuse', message: FLOAT_REFUSED }],
    ['not a number', Number.NaN, 50_000, { action: 'refuse', message: FLOAT_REFUSED }],
  ])('a cash float of %s', (_case, value, stored, edit) => {
    expect(floatEdit(value, stored)).toEqual(edit);
  });

  it.each([
    ['2500 over the defaults', 2500, {}, { cash_tolerance_amount: 2500, cash_difference_alert_threshold: 2500 }],
    ['1000 when both are 1000', 1000, { cash_tolerance_amount: 1000, cash_difference_alert_threshold: 1000 }, null],
    // The default threshold (5000) differs from the default tolerance: the first save aligns them.
    ['1000 over the defaults', 1000, {}, { cash_tolerance_amount: 1000, cash_difference_alert_threshold: 1000 }],
    ['an emptied field', null, {}, null],
    ['0', 0, {}, { cash_tolerance_amount: 0, cash_difference_alert_threshold: 0 }],
  ])('a tolerance of %s', (_case, value, stored, changes) => {
    expect(toleranceChanges(value, company(stored))).toEqual(changes);
  });

  it.each([
    ['a new amount', 200_000, {}, { cash_safe_alert_amount: 200_000 }],
    ['the default again', 100_000, {}, null],
    ['0, switching the alert off', 0, { cash_safe_alert_amount: 100_000 }, { cash_safe_alert_amount: 0 }],
    ['an emptied field', null, {}, null],
  ])('a safe alert of %s', (_case, value, stored, changes) => {
    expect(safeAlertAmountChanges(value, company(stored))).toEqual(changes);
  });

  it.each([
    ['0', {}, null],
    ['400', {}, null],
    ['', {}, null],
    ['7', {}, null],
    ['1', {}, { cash_safe_alert_days: 1 }],
    ['365', {}, { cash_safe_alert_days: 365 }],
    ['14', { cash_safe_alert_days: 14 }, null],
    ['2.5', {}, null],
  ])('safe alert days typed as %j', (text, stored, changes) => {
    expect(safeAlertDaysChanges(text, company(stored))).toEqual(changes);
  });
});
