// The body of a close, built field by field from the count, the card check and what the closer
// wrote; the review flag is the one field that is easy to get wrong.
import { trimmedOrNull } from '../core/text';
import type { CloseCashSessionBody, PosCheck, TerminalReport } from './api';
import { type DenominationCounts, type DifferenceSize, denominationsBody } from './closeCount';

export interface CloseDraft {
  counted: number;
  /** Counted bill by bill: the counts travel too. */
  byBill: boolean;
  counts: DenominationCounts;
  notes: string;
  closer: { name: string | null; userId: number | null };
  differenceSize: DifferenceSize;
  reviewTicked: boolean;
  /** The session had card sales, so the card check applies. */
  hasCardSales: boolean;
  report: TerminalReport | null;
  /** The total typed from the terminal's paper, when the terminal could not be asked. */
  paperTotal: number | null;
  check: PosCheck;
}

/**
 * A close is kept for review when the closer asked for it, when the difference is above the
 * tolerance, or when the card could not be checked for a reason other than a shop without an
 * integrated terminal (there the paper is the only check there is).
 */
export function reviewFlag(draft: CloseDraft): boolean {
  if (draft.reviewTicked || draft.differenceSize === 'above') return true;
  if (!draft.hasCardSales || draft.check !== 'unverified') return false;
  const reason = draft.report && !draft.report.available ? draft.report.reason_code : null;
  return reason !== 'no_integration';
}

export function closeBodyWithoutKey(draft: CloseDraft): Omit<CloseCashSessionBody, 'idempotency_key'> {
  const available = draft.report?.available === true ? draft.report : null;
  const closer = trimmedOrNull(draft.closer.name);
  return {
    closing_declared: draft.counted,
    notes: trimmedOrNull(draft.notes),
    closed_by_person: closer,
    closed_by_person_id: closer === null ? null : draft.closer.userId,
    pos_terminal_total: available ? available.total : null,
    pos_terminal_declared_by_person: available ? null : draft.paperTotal,
    pos_check: draft.hasCardSales ? draft.check : null,
    review_flag: reviewFlag(draft),
    denominations: draft.byBill ? denominationsBody(draft.counts) : null,
  };
}
