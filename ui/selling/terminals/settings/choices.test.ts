import { describe, expect, it } from 'vitest';
import type { Company } from '../../../core/api/auth';
import { CHARGING_CHOICES, type ChoiceId, companyChangesFor, providerForChoice, startingChoice } from './choices';

const company = (fields: Partial<Company>): Company => ({ name: 'Tienda', ...fields });

describe('the charging cards', () => {
  it('come in their order, with getnet shown but not choosable and the simulator last', () => {
    expect(CHARGING_CHOICES.map((c) => [c.id, c.available, c.badge ?? null])).toEqual([
      ['none', true, null],
      ['transbank', true, null],
      ['mercado_pago_point', true, null],
      ['transbank_c2c', true, 'Beta'],
      ['tuu', true, null],
      ['getnet', false, 'Próximamente'],
      ['mock', true, null],
    ]);
  });
});

describe('the company fields a choice saves', () => {
  it.each<[string, ChoiceId, Partial<Company>, Record<string, unknown> | null]>([
    [
      'the USB terminal turns the switch on and names it',
      'transbank',
      {},
      { transbank_pos_enabled: true, pos_provider: 'transbank' },
    ],
    [
      'the USB terminal over a cloud provider',
      'transbank',
      { pos_provider: 'tuu', transbank_pos_enabled: false },
      { transbank_pos_enabled: true, pos_provider: 'transbank' },
    ],
    [
      'the USB terminal already saved sends nothing',
      'transbank',
      { pos_provider: 'transbank', transbank_pos_enabled: true },
      null,
    ],
    [
      'Mercado Pago turns the switch off and keeps the provider',
      'mercado_pago_point',
      { pos_provider: 'tuu', transbank_pos_enabled: true },
      { transbank_pos_enabled: false },
    ],
    [
      'Mercado Pago over the USB terminal keeps its name too',
      'mercado_pago_point',
      { pos_provider: 'transbank', transbank_pos_enabled: true },
      { transbank_pos_enabled: false },
    ],
    ['TUU over nothing sends nothing', 'tuu', { pos_provider: 'none', transbank_pos_enabled: false }, null],
    ['Transbank Cloud on a record without the fields', 'transbank_c2c', {}, null],
    ['manual over TUU', 'none', { pos_provider: 'tuu', transbank_pos_enabled: false }, { pos_provider: 'none' }],
    [
      'manual over the USB terminal',
      'none',
      { pos_provider: 'transbank', transbank_pos_enabled: true },
      { transbank_pos_enabled: false, pos_provider: 'none' },
    ],
    ['manual on a record without the fields', 'none', {}, null],
    ['the simulator saves as manual', 'mock', { pos_provider: 'mercado_pago_point' }, { pos_provider: 'none' }],
    ['the simulator over manual sends nothing', 'mock', { pos_provider: 'none', transbank_pos_enabled: false }, null],
  ])('%s', (_case, id, fields, expected) => {
    expect(companyChangesFor(id, company(fields))).toEqual(expected);
  });
});

describe('the card marked on opening', () => {
  it.each<[Partial<Company> | null, ReturnType<typeof providerForChoice>, ChoiceId]>([
    [{ pos_provider: 'tuu' }, 'mock', 'tuu'],
    [{ pos_provider: 'none', transbank_pos_enabled: true }, null, 'transbank'],
    [{ pos_provider: 'transbank_c2c', transbank_pos_enabled: true }, null, 'transbank_c2c'],
    [{ pos_provider: 'none' }, 'mock', 'mock'],
    [{ pos_provider: 'none' }, 'mercado_pago_point', 'mercado_pago_point'],
    [{ pos_provider: 'none' }, 'getnet', 'none'],
    [{}, null, 'none'],
    [null, 'tuu', 'tuu'],
  ])('company %o with %s on this device → %s', (fields, stored, expected) => {
    expect(startingChoice(fields ? company(fields) : null, stored)).toBe(expected);
  });
});

describe('the provider a card runs', () => {
  it.each<[ChoiceId, ReturnType<typeof providerForChoice>]>([
    ['none', null],
    ['mock', 'mock'],
    ['tuu', 'tuu'],
    ['transbank', 'transbank'],
  ])('%s → %s', (id, expected) => {
    expect(providerForChoice(id)).toBe(expected);
  });
});
