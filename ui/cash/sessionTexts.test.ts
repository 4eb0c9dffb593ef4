import { describe, expect, it } from 'vitest';
import type { CashMovement, ClosingToReview } from './api';
import { chargeCount, movementRow, movementsNet, reviewReason, reviewTitle } from './sessionTexts';

function movement(patch: Partial<CashMovement>): CashMovement {
  return {
    id: 1,
    kind: 'withdrawal',
    amount: 20_000,
    reason: null,
    destination: 'safe',
    from_location: null,
    handed_to: null,
    recorded_by_name: null,
    created_by_name: null,
    created_at: '2026-12-15T15:00:00Z',
    folio: null,
    custody_status: null,
    ...patch,
  };
}

function review(patch: Partial<ClosingToReview>): ClosingToReview {
  return {
    session_id: 1,
    branch_name: 'Casa Matriz',
    closed_at: '2026-12-15T23:00:00Z',
    notes: null,
    difference: 0,
    pos_check: null,
    pos_terminal_total: null,
    card_sales: null,
    review_source: null,
    ...patch,
  };
}

describe('the drawer texts', () => {
  it.each([
    [0, 'sin cobros'],
    [1, '1 cobro'],
    [4, '4 cobros'],
  ])('%i charges read %s', (count, text) => expect(chargeCount(count)).toBe(text));

  it.each([
    [5000, 5000, 'el cajón quedó igual'],
    [5000, 0, '+$5.000 en el cajón'],
    [0, 25_000, '−$25.000 en el cajón'],
  ])('deposits %i and withdrawals %i net %s', (deposits, withdrawals, text) => {
    expect(movementsNet(deposits, withdrawals)).toBe(text);
  });

  it.each([
    [
      'a withdrawal to the safe in a stored envelope, kept by someone else than who recorded it',
      { folio: 12, custody_status: 'stored', handed_to: 'Ana', recorded_by_name: 'Matías', reason: 'cierre' },
      {
        verb: 'Salió',
        amount: '−$20.000',
        place: 'a la caja fuerte',
        reason: '· cierre',
        detail: 'Sobre N°12 · guardado por Ana · registró Matías',
      },
    ],
    [
      'a withdrawal to the bank with an envelope no longer in custody',
      { destination: 'bank', folio: 3, custody_status: 'deposited', handed_to: 'Ana', created_by_name: 'Ana' },
      { verb: 'Salió', amount: '−$20.000', place: 'al banco', reason: null, detail: 'llevado por Ana' },
    ],
    [
      'a deposit from the safe',
      { kind: 'deposit', destination: null, from_location: 'safe', amount: 10_000, recorded_by_name: 'Matías' },
      { verb: 'Entró', amount: '+$10.000', place: 'desde la caja fuerte', reason: null, detail: 'registró Matías' },
    ],
    [
      'a deposit of change',
      { kind: 'deposit', destination: null, amount: 3000, reason: 'cambio chico' },
      { verb: 'Entró', amount: '+$3.000', place: null, reason: 'cambio chico', detail: '' },
    ],
  ] as [string, Partial<CashMovement>, object][])('a row of %s', (_case, patch, row) => {
    expect(movementRow(movement(patch))).toEqual(row);
  });

  it.each([
    [
      'an unverified card',
      { pos_check: 'unverified', difference: -500 },
      'No se pudo comprobar la tarjeta con la máquina.',
    ],
    [
      'a terminal that charged more',
      { pos_check: 'diff', pos_terminal_total: 120_000, card_sales: 100_000 },
      'La máquina de tarjetas cobró $20.000 más que las ventas.',
    ],
    [
      'a terminal that charged less',
      { pos_check: 'diff', pos_terminal_total: 90_000, card_sales: 100_000 },
      'Hay $10.000 en ventas con tarjeta que la máquina no cobró.',
    ],
    [
      'a card difference that cleared by the close',
      { pos_check: 'diff', pos_terminal_total: 100_000, card_sales: 100_000 },
      'Durante el día no calzó el cuadre de tarjeta; al cerrar ya calzaba. Mira la nota.',
    ],
    ['a surplus', { pos_check: 'diff', difference: 3000 }, 'Sobraron $3.000 en el cajón.'],
    ['a shortage', { difference: -3000 }, 'Faltaron $3.000 en el cajón.'],
    ['the sweep', { review_source: 'sweep' }, 'Lo encontró la revisión automática.'],
    ['the closer', { review_source: 'manual' }, 'Lo marcó quien cerró la caja, para mirarlo con calma.'],
    ['anything else', {}, 'Se marcó al cerrar para revisarlo con calma.'],
  ] as [string, Partial<ClosingToReview>, string][])('a closing to review for %s', (_case, patch, reason) => {
    expect(reviewReason(review(patch))).toBe(reason);
  });

  it('titles the review banner by how many there are', () => {
    expect(reviewTitle([review({})])).toBe('Hay un cierre de caja para revisar');
    expect(reviewTitle([review({ closed_at: null })])).toBe('Hay un turno de caja para revisar');
    expect(reviewTitle([review({}), review({ session_id: 2 })])).toBe('Hay 2 turnos de caja para revisar');
  });
});
