import { describe, expect, it } from 'vitest';
import {
  addPaymentLine,
  changeLineMethod,
  initialPaymentLines,
  normalisePayments,
  paymentSummary,
  removePaymentLine,
  squareLastLine,
} from './payments';
import type { PaymentLine, PaymentMethod } from './types';

function lines(...entries: Array<[PaymentMethod, number]>): PaymentLine[] {
  return entries.map(([method, amount], index) => ({ id: index + 1, method, amount }));
}

const strip = (list: PaymentLine[]) => list.map(({ method, amount }) => [method, amount]);

describe('the charge dialog', () => {
  it.each([
    {
      name: 'cash handed over above the total gives change, and records only the total',
      total: 10_000,
      entered: lines(['cash', 20_000]),
      state: { kind: 'change', amount: 10_000 },
      recorded: [['cash', 10_000]],
    },
    {
      name: 'card and cash with change: the cash recorded is what the card leaves',
      total: 10_000,
      entered: lines(['card', 6_000], ['cash', 5_000]),
      state: { kind: 'change', amount: 1_000 },
      recorded: [
        ['card', 6_000],
        ['cash', 4_000],
      ],
    },
    {
      name: 'a card above the total is refused',
      total: 10_000,
      entered: lines(['card', 12_000]),
      state: { kind: 'over', amount: 2_000 },
      recorded: null,
    },
    {
      name: 'two cash lines become one of the total',
      total: 10_000,
      entered: lines(['cash', 3_000], ['cash', 8_000]),
      state: { kind: 'change', amount: 1_000 },
      recorded: [['cash', 10_000]],
    },
    {
      name: 'exactly covered',
      total: 10_000,
      entered: lines(['transfer', 4_000], ['card', 6_000]),
      state: { kind: 'exact' },
      recorded: [
        ['transfer', 4_000],
        ['card', 6_000],
      ],
    },
    {
      name: 'something missing',
      total: 10_000,
      entered: lines(['card', 6_000], ['cash', 1_000]),
      state: { kind: 'missing', amount: 3_000 },
      recorded: null,
    },
    {
      name: 'a cash line the card already covers is not recorded',
      total: 10_000,
      entered: lines(['card', 10_000], ['cash', 500]),
      state: { kind: 'change', amount: 500 },
      recorded: [['card', 10_000]],
    },
    {
      name: 'transfer and card above the total together, even with cash',
      total: 10_000,
      entered: lines(['transfer', 6_000], ['card', 6_000], ['cash', 1_000]),
      state: { kind: 'over', amount: 2_000 },
      recorded: null,
    },
  ])('$name', ({ total, entered, state, recorded }) => {
    const summary = paymentSummary(entered, total);
    expect(summary.state).toEqual(state);
    expect(summary.canConfirm).toBe(recorded !== null);
    if (recorded) expect(strip(normalisePayments(entered, total))).toEqual(recorded);
  });

  it('the recorded cash line keeps the id of the first cash line', () => {
    const entered = lines(['cash', 3_000], ['card', 2_000], ['cash', 8_000]);
    expect(normalisePayments(entered, 10_000)).toEqual([
      { id: 1, method: 'cash', amount: 8_000 },
      { id: 2, method: 'card', amount: 2_000 },
    ]);
  });

  it('opens with one card line for the total; no line means nothing to confirm', () => {
    expect(initialPaymentLines(7_990, 5)).toEqual([{ id: 5, method: 'card', amount: 7_990 }]);
    expect(paymentSummary([], 7_990).canConfirm).toBe(false);
  });

  it('switching to cash empties the line; to card or transfer fills it with what the others leave', () => {
    const start = lines(['card', 10_000], ['card', 0]);
    const cash = changeLineMethod(start, 1, 'cash', 10_000);
    expect(strip(cash)).toEqual([
      ['cash', 0],
      ['card', 0],
    ]);
    const withCash = lines(['cash', 4_000], ['cash', 0]);
    expect(strip(changeLineMethod(withCash, 2, 'transfer', 10_000))).toEqual([
      ['cash', 4_000],
      ['transfer', 6_000],
    ]);
    expect(strip(changeLineMethod(lines(['card', 12_000], ['cash', 0]), 2, 'card', 10_000))[1]).toEqual(['card', 0]);
  });

  it('a new line is cash while something is missing, else card; removing keeps at least one', () => {
    const missing = addPaymentLine(lines(['card', 6_000]), 10_000, 99);
    expect(missing[1]).toEqual({ id: 99, method: 'cash', amount: 0 });
    const covered = addPaymentLine(lines(['cash', 10_000]), 10_000, 99);
    expect(covered[1]).toEqual({ id: 99, method: 'card', amount: 0 });
    expect(removePaymentLine(lines(['card', 1]), 1)).toHaveLength(1);
    expect(strip(removePaymentLine(lines(['card', 1], ['cash', 2]), 1))).toEqual([['cash', 2]]);
  });

  it('"Cuadrar última línea con el resto" sets the last line to what the others leave, never below 0', () => {
    expect(strip(squareLastLine(lines(['card', 6_000], ['cash', 0]), 10_000))).toEqual([
      ['card', 6_000],
      ['cash', 4_000],
    ]);
    expect(strip(squareLastLine(lines(['card', 12_000], ['cash', 50]), 10_000))[1]).toEqual(['cash', 0]);
  });
});
