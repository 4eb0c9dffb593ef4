import { describe, expect, it } from 'vitest';
import type { TerminalAnswer } from './integrado';
import { answerLine, cardTypeOf, lastFour, localVoucher, outcomeOf, terminalTime } from './saleAnswer';

describe('reading a sale answer', () => {
  it.each([
    [0, 'approved'],
    [7, 'cancelled'],
    [22, 'timeout'],
    [5, 'rejected'],
    [1, 'rejected'],
  ])('response code %i is %s', (code, outcome) => {
    expect(outcomeOf(code)).toBe(outcome);
  });

  it.each([
    ['CR', 'credit'],
    ['credito', 'credit'],
    ['DB', 'debit'],
    ['Debito', 'debit'],
    ['PREPAGO', 'unknown'],
    [undefined, undefined],
    ['', undefined],
  ])('card type %s is %s', (value, type) => {
    expect(cardTypeOf(value)).toBe(type);
  });

  it.each([
    ['123', '0123'],
    ['4242', '4242'],
    ['4051885600446623', '6623'],
    ['', null],
    [undefined, null],
  ])('the card digits %s are kept as %s', (value, kept) => {
    expect(lastFour(value)).toBe(kept);
  });

  it.each([
    ['missing date', '', '143000'],
    ['short time', '05032026', '1430'],
    ['letters', '05O32026', '143000'],
    ['month 13', '05132026', '143000'],
    ['minute 61', '05032026', '146100'],
  ])('an unreadable terminal clock (%s) gives no time', (_name, date, time) => {
    expect(terminalTime(date, time)).toBeNull();
  });
});

describe('the answer line', () => {
  it('joins every field in order, ending with "|"', () => {
    const answer: TerminalAnswer = {
      functionCode: '0210',
      responseCode: 0,
      responseMessage: 'Aprobado',
      commerceCode: '597012345678',
      terminalId: 'T1',
      ticket: '55',
      authorizationCode: 'A1',
      amount: '1000',
      sharesNumber: '3',
      sharesAmount: '334',
      last4Digits: '1234',
      operationNumber: '12',
      cardType: 'CR',
      accountingDate: '0503',
      accountNumber: '99',
      cardBrand: 'MC',
      realDate: '05032026',
      realTime: '143000',
      employeeId: '4',
      tip: '100',
    };
    expect(answerLine(answer)).toBe(
      '0210|00|597012345678|T1|55|A1|1000|3|334|1234|12|CR|0503|0099|MC|05032026|143000|4|100|',
    );
  });

  it('fills what is missing with its default or nothing', () => {
    expect(answerLine({ responseCode: 5 })).toBe('0210|05||||||0|||||||||||0|');
    expect(answerLine({})).toBe('0210|00||||||0|||||||||||0|');
  });
});

describe('the local voucher', () => {
  it('takes a non-numeric amount as 0 and keeps the terminal message', () => {
    const voucher = localVoucher({
      functionCode: '0210',
      responseCode: 1,
      responseMessage: 'Rechazado',
      amount: '',
      operationNumber: '',
      last4Digits: '',
    });
    expect(voucher).toMatchObject({
      provider: 'transbank',
      amount: 0,
      status: 'rejected',
      operation_number: null,
      card_last4: null,
      response_message: 'Rechazado',
      terminal_timestamp: null,
    });
  });
});
