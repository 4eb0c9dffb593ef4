import { describe, expect, it } from 'vitest';
import type { TerminalReport } from './api';
import { type CloseDraft, closeBodyWithoutKey } from './closeBody';

const available: TerminalReport = {
  available: true,
  total: 120_000,
  count: 7,
  pending_card_total: 25_000,
  pending_card_count: 2,
  matchable: [],
  covering: [],
  ambiguous: [],
  orphans: [],
  sales_without_charge: [],
};

function draft(patch: Partial<CloseDraft> = {}): CloseDraft {
  return {
    counted: 49_500,
    byBill: false,
    counts: {},
    notes: '',
    closer: { name: null, userId: null },
    differenceSize: 'within',
    reviewTicked: false,
    hasCardSales: false,
    report: null,
    paperTotal: null,
    check: 'unverified',
    ...patch,
  };
}

describe('the body of a close', () => {
  it('of a count within the tolerance, without card sales, sends nothing but the count', () => {
    expect(closeBodyWithoutKey(draft())).toEqual({
      closing_declared: 49_500,
      notes: null,
      closed_by_person: null,
      closed_by_person_id: null,
      pos_terminal_total: null,
      pos_terminal_declared_by_person: null,
      pos_check: null,
      review_flag: false,
      denominations: null,
    });
  });

  it('carries every field of a full close', () => {
    expect(
      closeBodyWithoutKey(
        draft({
          counted: 43_050,
          byBill: true,
          counts: { '20000': 2, '1000': 3, '10': 5, '500': 0, '100': null },
          notes: '  le di mal el vuelto a una clienta. ',
          closer: { name: ' Verónica Ruiz ', userId: 31 },
          differenceSize: 'above',
          hasCardSales: true,
          report: available,
          check: 'ok',
        }),
      ),
    ).toEqual({
      closing_declared: 43_050,
      notes: 'le di mal el vuelto a una clienta.',
      closed_by_person: 'Verónica Ruiz',
      closed_by_person_id: 31,
      pos_terminal_total: 120_000,
      pos_terminal_declared_by_person: null,
      pos_check: 'ok',
      review_flag: true,
      denominations: { '20000': 2, '1000': 3, '10': 5 },
    });
  });

  it('sends the paper total when the terminal could not be asked', () => {
    const body = closeBodyWithoutKey(
      draft({
        hasCardSales: true,
        report: { available: false, reason_code: 'no_integration' },
        paperTotal: 98_000,
        check: 'manual',
      }),
    );
    expect(body).toMatchObject({
      pos_terminal_total: null,
      pos_terminal_declared_by_person: 98_000,
      pos_check: 'manual',
    });
    expect(body.review_flag).toBe(false);
  });

  it('names nobody when the typed name is blank, whatever id was left', () => {
    const body = closeBodyWithoutKey(draft({ closer: { name: '   ', userId: 4 } }));
    expect(body).toMatchObject({ closed_by_person: null, closed_by_person_id: null });
  });

  it.each([
    ['the box ticked', { reviewTicked: true }, true],
    ['a difference above the tolerance', { differenceSize: 'above' as const }, true],
    ['a difference within the tolerance', {}, false],
    [
      'a card left unverified by a terminal that did not answer',
      { hasCardSales: true, report: { available: false, reason_code: 'timeout' }, check: 'unverified' as const },
      true,
    ],
    [
      'a card left unverified because the report did not load',
      { hasCardSales: true, report: null, check: 'unverified' as const },
      true,
    ],
    [
      'a card left unverified in a shop without an integrated terminal',
      { hasCardSales: true, report: { available: false, reason_code: 'no_integration' }, check: 'unverified' as const },
      false,
    ],
    ['a card check that found a difference', { hasCardSales: true, report: available, check: 'diff' as const }, false],
  ] as [string, Partial<CloseDraft>, boolean][])('is kept for review with %s: %s', (_case, patch, flagged) => {
    expect(closeBodyWithoutKey(draft(patch)).review_flag).toBe(flagged);
  });
});
