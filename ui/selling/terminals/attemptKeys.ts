// One key per charging purpose, so a retry of a charge whose outcome nobody saw reaches the
// service with the same key and gets the earlier charge back instead of a second one.
import type { ChargeEnding } from './types';

export interface AttemptKeyState {
  scope: string;
  amountClp: number;
  key: string;
}

export class AttemptKeys {
  private state: AttemptKeyState | null = null;

  constructor(private readonly newKey: () => string = () => crypto.randomUUID()) {}

  /** The kept key for the same scope and amount; anything else starts a new attempt. */
  keyFor(scope: string, amountClp: number): string {
    if (this.state && this.state.scope === scope && this.state.amountClp === amountClp) return this.state.key;
    this.state = { scope, amountClp, key: this.newKey() };
    return this.state.key;
  }

  /**
   * A charge that failed or was abandoned: when the terminal said how it ended the next attempt is a
   * new one; when nobody knows, the key stays for the retry.
   */
  ended(how: ChargeEnding): void {
    if (how === 'declared') this.state = null;
  }

  /** Confirmed, left for review, or cleared: the next charge, even of the same amount, is another. */
  drop(): void {
    this.state = null;
  }

  current(): AttemptKeyState | null {
    return this.state;
  }
}
