// The body of a movement of the drawer: a withdrawal says where the cash went and who took it;
// a deposit says neither.
import { trimmedOrNull } from '../core/text';
import type { CashMovementBody } from './api';
import type { MoneyLocation } from './locations';

export interface PersonChoice {
  name: string | null;
  userId: number | null;
}

export interface MovementDraft {
  kind: 'deposit' | 'withdrawal';
  amount: number;
  destination: MoneyLocation;
  reason: string;
  handedTo: PersonChoice;
  recordedBy: PersonChoice;
}

/** Destinations whose withdrawal needs a purpose written down. */
export function needsPurpose(destination: MoneyLocation): boolean {
  return destination === 'expense' || destination === 'other';
}

export function movementBodyWithoutKey(draft: MovementDraft): Omit<CashMovementBody, 'idempotency_key'> {
  const withdrawal = draft.kind === 'withdrawal';
  const handedTo = withdrawal ? trimmedOrNull(draft.handedTo.name) : null;
  const recordedBy = trimmedOrNull(draft.recordedBy.name);
  return {
    kind: draft.kind,
    amount: draft.amount,
    reason: trimmedOrNull(draft.reason),
    destination: withdrawal ? draft.destination : null,
    handed_to: handedTo,
    handed_to_user_id: withdrawal && handedTo !== null ? draft.handedTo.userId : null,
    recorded_by_person: recordedBy,
    recorded_by_person_id: recordedBy === null ? null : draft.recordedBy.userId,
  };
}
