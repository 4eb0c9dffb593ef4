// The session layer keeps the access token in browser storage; every request reads it afresh so a
// sign-in or sign-out in another tab is seen at once.

export const TOKEN_STORAGE_KEY = 'quelmora.token';

export function readSessionToken(): string | null {
  try {
    const token = window.localStorage.getItem(TOKEN_STORAGE_KEY);
    return token === null || token === '' ? null : token;
  } catch {
    // Storage can be refused (private modes, blocked cookies): then there is no session to send.
    return null;
  }
}

/** The authorization header of the signed-in user, or nothing. */
export function authorizationHeaders(): Record<string, string> {
  const token = readSessionToken();
  return token === null ? {} : { Authorization: `Bearer ${token}` };
}
