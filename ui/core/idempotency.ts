// The idempotency key of an operation that moves money: the service stores its answer per key, so a
// retried request is recognised instead of counted twice, and the same key with another body is refused.

export function newIdempotencyKey(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  // Only very old engines lack randomUUID; the key still has to be unique per attempt.
  const random = () =>
    Math.floor(Math.random() * 0x1_0000_0000)
      .toString(16)
      .padStart(8, '0');
  return `${random()}-${random().slice(0, 4)}-4${random().slice(0, 3)}-a${random().slice(0, 3)}-${random()}${random().slice(0, 4)}`;
}

/**
 * Hands out the key of each attempt: the same key while the same body is sent again (after a
 * failure or a time-out the first request may have reached the service), a new one as soon as
 * anything in the body changed, and a new one after the operation went through.
 */
export class IdempotencyKeeper {
  private body: string | null = null;
  private key: string | null = null;

  constructor(private readonly makeKey: () => string = newIdempotencyKey) {}

  /** The body as sent: the given fields and the key of this attempt. */
  withKey<T extends object>(bodyWithoutKey: T): T & { idempotency_key: string } {
    const text = JSON.stringify(bodyWithoutKey);
    if (this.key === null || text !== this.body) {
      this.key = this.makeKey();
      this.body = text;
    }
    return { ...bodyWithoutKey, idempotency_key: this.key };
  }

  /** The operation went through: the next one is a new operation. */
  settle(): void {
    this.body = null;
    this.key = null;
  }
}
