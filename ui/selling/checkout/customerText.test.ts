import { describe, expect, it } from 'vitest';
import { birthdayText, lastPurchaseText, newCustomerPrefill, purchasesText } from './customerText';

// 15 March 2026, mid-afternoon in Santiago.
const NOW = new Date('2026-03-15T18:00:00Z');

describe('the last purchase of a linked customer', () => {
  it.each([
    ['2026-03-15T13:00:00Z', 'última compra hoy'],
    // Late evening of the 14th in Santiago is already the 15th in UTC: Santiago's day counts.
    ['2026-03-15T01:30:00Z', 'última compra ayer'],
    ['2026-03-14T15:00:00Z', 'última compra ayer'],
    ['2026-03-13T15:00:00Z', 'última compra hace 2 días'],
    ['2026-02-14T15:00:00Z', 'última compra hace 29 días'],
    ['2026-02-13T15:00:00Z', 'última compra hace 1 mes'],
    ['2026-01-14T15:00:00Z', 'última compra hace 2 meses'],
    ['2025-03-21T15:00:00Z', 'última compra hace 11 meses'],
    ['2025-03-20T15:00:00Z', 'última compra hace 1 año'],
    ['2024-03-10T15:00:00Z', 'última compra hace 2 años'],
    ['2026-03-10', 'última compra hace 5 días'],
    [null, null],
    ['no es fecha', null],
  ])('%j reads %j', (at, text) => {
    expect(lastPurchaseText(at, NOW)).toBe(text);
  });
});

describe('the birthday line', () => {
  it.each([
    ['1990-03-02', '🎂 Cumple este mes (el 2) — ofrécele su regalo de cumpleaños'],
    ['1985-03-31', '🎂 Cumple este mes (el 31) — ofrécele su regalo de cumpleaños'],
    ['1990-04-02', null],
    ['', null],
    [null, null],
  ])('%j → %j', (birthday, text) => {
    expect(birthdayText(birthday, NOW)).toBe(text);
  });
});

describe('purchases', () => {
  it.each([
    [0, null],
    [null, null],
    [1, '1 compra anterior'],
    [7, '7 compras anteriores'],
  ])('%j → %j', (count, text) => {
    expect(purchasesText(count)).toBe(text);
  });
});

describe('the new-customer dialog is pre-filled from the search', () => {
  it.each([
    ['ana@correo.cl', { email: 'ana@correo.cl' }],
    ['+56 9 1234 5678', { phone: '+56 9 1234 5678' }],
    ['Ana Rojas', { name: 'Ana Rojas' }],
    ['José', { name: 'José' }],
    ['123456785', { rut: '12.345.678-5' }],
    ['15000005k', { rut: '15.000.005-K' }],
    ['15.000.005-K', { rut: '15.000.005-K' }],
    // A k anywhere but at the end is a letter of a name.
    ['k15000005', { name: 'k15000005' }],
    ['912345678', { rut: '91.234.567-8' }],
    ['  ', {}],
  ])('%j', (query, filled) => {
    expect(newCustomerPrefill(query)).toEqual({ name: '', rut: '', phone: '', email: '', ...filled });
  });
});
