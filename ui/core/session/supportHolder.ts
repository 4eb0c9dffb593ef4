// During a support session the staff member's own token waits here, in memory only: it is never
// stored, so a reload during the session cannot bring it back and ending the session signs out.

let heldToken: string | null = null;

export function holdOwnToken(token: string | null): void {
  heldToken = token;
}

export function heldOwnToken(): string | null {
  return heldToken;
}

export function clearHeldToken(): void {
  heldToken = null;
}
