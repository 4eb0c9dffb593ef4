import { describe, expect, it } from 'vitest';
import type { CancelSaleAnswer, SaleDetail } from './api';
import { cashPaid, lineCredit, voidQuestion, voidResultText } from './voidPlan';

const YESTERDAY = '2026-12-14T18:00:00Z';
const SHIFT_OPENED = '2026-12-15T12:00:00Z';
const THIS_SHIFT = '2026-12-15T15:00:00Z';

describe('the question a void asks', () => {
  it.each([
    [
      'cash of an earlier shift asks about the refund',
      [{ method: 'cash', amount: 5000 }],
      YESTERDAY,
      SHIFT_OPENED,
      'ask-refund',
    ],
    [
      'cash of this shift goes straight to the confirmation',
      [{ method: 'cash', amount: 5000 }],
      THIS_SHIFT,
      SHIFT_OPENED,
      'confirm',
    ],
    ['cash with no open drawer asks', [{ method: 'cash', amount: 5000 }], THIS_SHIFT, null, 'ask-refund'],
    ['a card sale never asks', [{ method: 'card', amount: 5000 }], YESTERDAY, null, 'confirm'],
  ])('%s', (_name, payments, createdAt, openedAt, expected) => {
    expect(voidQuestion({ payments, created_at: createdAt }, openedAt)).toBe(expected);
  });

  it('adds up only the cash shares of a mixed payment', () => {
    expect(
      cashPaid({
        payments: [
          { method: 'cash', amount: 3000 },
          { method: 'card', amount: 2000 },
          { method: 'cash', amount: 990 },
        ],
      }),
    ).toBe(3990);
  });
});

function answer(patch: Partial<CancelSaleAnswer>, sale: Partial<SaleDetail> = {}): CancelSaleAnswer {
  return {
    sale: { id: 9, sale_number: 41, created_at: THIS_SHIFT, status: 'cancelled', total: 8000, items: [], ...sale },
    refund_movement_id: null,
    refund_session_id: null,
    refund_amount: null,
    ...patch,
  };
}

describe('what a finished void says', () => {
  it.each([
    [
      'a cash refund booked in the drawer',
      answer({ refund_movement_id: 3, refund_session_id: 55, refund_amount: 8000 }),
      'Venta #41 cancelada. Devolución de $8.000 registrada en caja.',
    ],
    ['no refund', answer({}), 'Venta #41 cancelada. Stock devuelto.'],
    [
      'an emitted receipt without its credit note',
      answer({}, { dte_emision: { status: 'emitted', folio: 77 }, dte_nota_credito: null }),
      'Venta #41 cancelada, pero falta emitir su nota de crédito. Soporte de Quelmora debe completarla.',
    ],
    [
      'an emitted receipt with its credit note',
      answer(
        { refund_movement_id: 3, refund_amount: 8000 },
        {
          dte_emision: { status: 'emitted', folio: 77 },
          dte_nota_credito: { status: 'accepted', folio: 12 },
        },
      ),
      'Venta #41 cancelada. Devolución de $8.000 registrada en caja.',
    ],
  ])('%s', (_name, result, text) => {
    expect(voidResultText(result, { sale_number: 41 })).toBe(text);
  });
});

describe('the credit of returned units', () => {
  it.each([
    ['nothing returned', { quantity: 3, line_total: 29_990 }, 0, 0],
    ['all units, the discounted amount', { quantity: 3, line_total: 32_990, effective_line_total: 29_990 }, 3, 29_990],
    ['1 of 3 after a discount', { quantity: 3, line_total: 32_990, effective_line_total: 29_990 }, 1, 9997],
    ['2 of 3 rounds half up once', { quantity: 3, line_total: 29_990 }, 2, 19_993],
    ['an effective total of 0 counts as missing', { quantity: 2, line_total: 5000, effective_line_total: 0 }, 1, 2500],
    ['0,5 of 1,5 kg', { quantity: 1.5, line_total: 4485 }, 0.5, 1495],
  ])('%s', (_name, line, units, credit) => {
    expect(lineCredit(line, units)).toBe(credit);
  });
});
