// Reading the USB terminal's sale answer: its outcome, the card type, the terminal's clock, the line
// written to the message log and the local voucher. The terminal stands in a Chilean shop, so its
// clock is read as Santiago time whatever zone the computer is set to; and no card or account
// number goes past here with more than its last four digits.
import { instantOfSantiagoClock } from '../../../core/dates';
import type { TerminalAnswer } from './integrado';

export type SaleOutcome = 'approved' | 'cancelled' | 'timeout' | 'rejected';

export function outcomeOf(responseCode: number): SaleOutcome {
  if (responseCode === 0) return 'approved';
  if (responseCode === 7) return 'cancelled';
  if (responseCode === 22) return 'timeout';
  return 'rejected';
}

/** "CR"/"CREDITO" credit, "DB"/"DEB…" debit, anything else unknown; nothing when the field is absent. */
export function cardTypeOf(value: unknown): 'credit' | 'debit' | 'unknown' | undefined {
  if (value === undefined || value === null || value === '') return undefined;
  const upper = String(value).toUpperCase();
  if (upper.includes('CR') || upper.includes('CREDITO')) return 'credit';
  if (upper.includes('DB') || upper.includes('DEB')) return 'debit';
  return 'unknown';
}

/** The last four characters, zero-padded on the left ("123" → "0123"); null when there is nothing. */
export function lastFour(value: unknown): string | null {
  const text = value === undefined || value === null ? '' : String(value).trim();
  if (text === '') return null;
  return text.padStart(4, '0').slice(-4);
}

/** The answer with every card or account number cut to its last four digits. */
export function withoutCardNumbers(answer: TerminalAnswer): TerminalAnswer {
  const safe: TerminalAnswer = { ...answer };
  if ('last4Digits' in safe) safe.last4Digits = lastFour(safe.last4Digits) ?? '';
  if ('accountNumber' in safe) safe.accountNumber = lastFour(safe.accountNumber) ?? '';
  return safe;
}

const digitsAt = (text: string, from: number, to: number) => {
  const part = text.slice(from, to);
  return /^\d+$/.test(part) ? Number(part) : Number.NaN;
};

/** `realDate` "DDMMYYYY" and `realTime` "HHMMSS" on the terminal's clock, as an ISO 8601 instant in UTC. */
export function terminalTime(realDate: unknown, realTime: unknown): string | null {
  const date = typeof realDate === 'string' ? realDate : '';
  const time = typeof realTime === 'string' ? realTime : '';
  if (date.length < 8 || time.length < 6) return null;
  const fields = [
    digitsAt(date, 4, 8),
    digitsAt(date, 2, 4),
    digitsAt(date, 0, 2),
    digitsAt(time, 0, 2),
    digitsAt(time, 2, 4),
    digitsAt(time, 4, 6),
  ];
  if (fields.some(Number.isNaN)) return null;
  const [year, month, day, hour, minute, second] = fields;
  return instantOfSantiagoClock(year, month, day, hour, minute, second)?.toISOString() ?? null;
}

const LINE_FIELDS: ReadonlyArray<[string, string]> = [
  ['functionCode', '0210'],
  ['responseCode', '00'],
  ['commerceCode', ''],
  ['terminalId', ''],
  ['ticket', ''],
  ['authorizationCode', ''],
  ['amount', ''],
  ['sharesNumber', '0'],
  ['sharesAmount', ''],
  ['last4Digits', ''],
  ['operationNumber', ''],
  ['cardType', ''],
  ['accountingDate', ''],
  ['accountNumber', ''],
  ['cardBrand', ''],
  ['realDate', ''],
  ['realTime', ''],
  ['employeeId', ''],
  ['tip', '0'],
];

/** The answer as one "|"-separated line for the log, ending with "|"; card numbers cut to four digits. */
export function answerLine(answer: Partial<TerminalAnswer>): string {
  const safe = withoutCardNumbers(answer as TerminalAnswer);
  const values = LINE_FIELDS.map(([field, fallback]) => {
    const value = safe[field];
    if (value === undefined || value === null || value === '') return fallback;
    if (field === 'responseCode') return String(value).padStart(2, '0');
    return String(value);
  });
  return `${values.join('|')}|`;
}

export interface LocalVoucher {
  provider: 'transbank';
  amount: number;
  status: SaleOutcome;
  auth_code: string | null;
  operation_number: string | null;
  card_last4: string | null;
  card_brand: string | null;
  response_message: string | null;
  terminal_timestamp: string | null;
  voucher_raw: TerminalAnswer;
}

const textOrNull = (value: unknown) =>
  value === undefined || value === null || String(value) === '' ? null : String(value);

export function localVoucher(answer: TerminalAnswer): LocalVoucher {
  const amount = Number(answer.amount);
  const safe = withoutCardNumbers(answer);
  return {
    provider: 'transbank',
    amount: answer.amount !== '' && Number.isFinite(amount) ? amount : 0,
    status: outcomeOf(answer.responseCode),
    auth_code: textOrNull(answer.authorizationCode),
    operation_number: textOrNull(answer.operationNumber),
    card_last4: lastFour(answer.last4Digits),
    card_brand: textOrNull(answer.cardBrand),
    response_message: textOrNull(answer.responseMessage),
    terminal_timestamp: terminalTime(answer.realDate, answer.realTime),
    voucher_raw: safe,
  };
}
