// Wrong entries on the lock screen: the service holds the real limit, this one only spares a
// thief the remaining guesses on this screen by signing out at the fifth.
export const MAX_UNLOCK_ATTEMPTS = 5;
/** Long enough to read why the session is ending. */
export const SIGN_OUT_DELAY_MS = 1_200;
export const TOO_MANY_ATTEMPTS_MESSAGE = 'Demasiados intentos. Cerrando sesión por seguridad.';

/** "Te quedan 1 intento." / "Te quedan 3 intentos." */
export function attemptsLeftText(attemptsUsed: number): string {
  const left = MAX_UNLOCK_ATTEMPTS - attemptsUsed;
  return `Te quedan ${left} ${left === 1 ? 'intento' : 'intentos'}.`;
}
