import { describe, expect, it } from 'vitest';
import { canAssignSerial, commerceCodeDigits, isTestEnvironment, tuuDeviceLabel } from './assignments';

describe('a PAX serial', () => {
  it.each<[string, boolean]>([
    ['', false],
    ['AB', false],
    ['  AB  ', false],
    ['ABC', true],
    ['1234567890', true],
  ])('%j can be assigned: %s', (serial, expected) => {
    expect(canAssignSerial(serial)).toBe(expected);
  });
});

describe('the Transbank cloud environment', () => {
  const production = 'https://produccion.example';
  it.each<[string | null | undefined, boolean]>([
    [null, false],
    [undefined, false],
    ['', false],
    ['https://produccion.example', false],
    ['https://PRODUCCION.example/', false],
    ['https://pruebas.example', true],
  ])('%j is the test environment: %s', (baseUrl, expected) => {
    expect(isTestEnvironment(baseUrl, production)).toBe(expected);
  });
});

describe('small form rules', () => {
  it('keep only the digits of a commerce code', () => {
    expect(commerceCodeDigits('5970-0001 23a')).toBe('5970000123');
  });

  it('name a TUU device by its label, else by its serial', () => {
    expect(tuuDeviceLabel({ serial_number: 'TJ1', label: 'Caja 1' })).toBe('Caja 1');
    expect(tuuDeviceLabel({ serial_number: 'TJ1', label: null })).toBe('TUU TJ1');
    expect(tuuDeviceLabel({ serial_number: 'TJ1', label: '' })).toBe('TUU TJ1');
  });
});
