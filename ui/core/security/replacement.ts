// Replacing a fingerprint credential, as a small state machine: the old credential, the new one,
// and the proof that the new one passed a test in this same replacement. The old one can be
// retired only with that proof, so a replacement never leaves the owner with a key that does not
// work. Choosing another old credential, or a different new one, starts the proof over.

export type CredentialId = number | string;

export interface Replacement {
  oldId: CredentialId;
  newId: CredentialId | null;
  /** The ceremony id of the new credential's passing test. */
  proof: string | null;
}

export type ReplacementEvent =
  | { type: 'choose-old'; id: CredentialId }
  | { type: 'registered'; id: CredentialId }
  | { type: 'use-as-new'; id: CredentialId }
  | { type: 'tested'; id: CredentialId; ceremonyId: string }
  | { type: 'retire-failed' }
  | { type: 'finish' };

const same = (a: CredentialId | null, b: CredentialId) => a !== null && String(a) === String(b);

export function nextReplacement(state: Replacement | null, event: ReplacementEvent): Replacement | null {
  switch (event.type) {
    case 'choose-old':
      return { oldId: event.id, newId: null, proof: null };
    case 'finish':
      return null;
    default:
      break;
  }
  if (state === null) return null;
  switch (event.type) {
    case 'registered':
    case 'use-as-new':
      if (same(state.oldId, event.id)) return state;
      return { ...state, newId: event.id, proof: null };
    case 'tested':
      // Only a test of the chosen new credential proves anything about this replacement.
      return same(state.newId, event.id) ? { ...state, proof: event.ceremonyId } : state;
    case 'retire-failed':
      return { ...state, proof: null };
  }
}

/** The old credential can be retired: a new one exists and passed its test in this replacement. */
export function canRetire(state: Replacement | null): state is Replacement & { newId: CredentialId; proof: string } {
  return state !== null && state.newId !== null && state.proof !== null;
}

/** Whether a test of credential `id` is the test of this replacement's new credential. */
export function isReplacementTest(state: Replacement | null, id: CredentialId): boolean {
  return state !== null && same(state.newId, id);
}
