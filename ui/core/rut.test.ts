import { describe, expect, it } from 'vitest';
import { cleanRut, formatRut, isValidRut, rutCheckDigit, rutFieldState, suggestRutCorrection } from './rut';

describe('rutCheckDigit', () => {
  it.each([
    ['12345678', '5'],
    ['11111111', '1'],
    ['76086428', '5'],
    ['5126663', '3'],
    ['123456789', '2'],
    ['1', '9'],
    ['6', 'K'],
    ['23', 'K'],
    ['15000005', 'K'],
    ['14', '0'],
    ['15000013', '0'],
  ])('body %s has check digit %s', (body, digit) => {
    expect(rutCheckDigit(body)).toBe(digit);
  });

  it.each(['', '12a4', '12.345'])('refuses the body %j', (body) => {
    expect(() => rutCheckDigit(body)).toThrow(RangeError);
  });
});

describe('cleanRut', () => {
  it.each([
    ['12.345.678-5', '123456785'],
    [' 15.000.005-k ', '15000005K'],
    ['15000005K', '15000005K'],
    ['12 345 678 5', '123456785'],
    ['RUT: 6-k', '6K'],
    ['', ''],
  ])('%j → %j', (raw, cleaned) => {
    expect(cleanRut(raw)).toBe(cleaned);
  });
});

describe('isValidRut', () => {
  it.each([
    ['12.345.678-5', true],
    ['123456785', true],
    ['12345678-5', true],
    ['15.000.005-K', true],
    ['15.000.005-k', true],
    ['15.000.013-0', true],
    ['6-K', true],
    ['1-9', true],
    ['76.086.428-5', true],
    ['12.345.678-9', false],
    ['15.000.005-0', false],
    ['15.000.013-K', false],
    ['0-0', false],
    ['00-0', false],
    ['5', false],
    ['', false],
    ['1K.345.678-5', false],
    ['-', false],
  ])('%j is valid: %s', (raw, valid) => {
    expect(isValidRut(raw)).toBe(valid);
  });
});

describe('formatRut', () => {
  it.each([
    ['123456785', '12.345.678-5'],
    ['12345678-5', '12.345.678-5'],
    ['15000005k', '15.000.005-K'],
    ['1234567-4', '1.234.567-4'],
    ['1234567892', '123.456.789-2'],
    ['6k', '6-K'],
    ['1', '1'],
    ['12', '1-2'],
    ['1234', '123-4'],
    ['12345', '1.234-5'],
    ['', ''],
    ['..--', ''],
  ])('%j shows as %j', (raw, shown) => {
    expect(formatRut(raw)).toBe(shown);
  });
});

describe('suggestRutCorrection', () => {
  it.each([
    ['12.345.678-9', '12.345.678-5'],
    ['123456780', '12.345.678-5'],
    ['15.000.005-0', '15.000.005-K'],
    ['15.000.013-K', '15.000.013-0'],
    ['7.654.321-0', '7.654.321-6'],
    ['12.345.678-5', null],
    ['15.000.005-k', null],
    ['1K.345.678-5', null],
    ['0-5', null],
    ['5', null],
  ])('%j suggests %j', (raw, suggestion) => {
    expect(suggestRutCorrection(raw)).toBe(suggestion);
  });
});

describe('rutFieldState', () => {
  it.each([
    ['', { kind: 'empty' }],
    ['  ', { kind: 'empty' }],
    ['12.345.678-5', { kind: 'valid' }],
    ['15.000.005-K', { kind: 'valid' }],
    ['15.000.013-0', { kind: 'valid' }],
    ['12.345.678-9', { kind: 'correctable', corrected: '12.345.678-5' }],
    ['15.000.005-0', { kind: 'correctable', corrected: '15.000.005-K' }],
    ['15.000.013-K', { kind: 'correctable', corrected: '15.000.013-0' }],
    ['7.654.321-0', { kind: 'correctable', corrected: '7.654.321-6' }],
    ['1K.345.678-5', { kind: 'unreadable' }],
    ['00.000.000-0', { kind: 'unreadable' }],
    // Too short or too long for a diagnosis while it is typed.
    ['1.234-5', { kind: 'invalid' }],
    ['1.234.567.890-1', { kind: 'invalid' }],
  ])('%j reads as %j', (raw, state) => {
    expect(rutFieldState(raw)).toEqual(state);
  });
});
