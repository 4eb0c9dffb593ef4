export const DEFAULT_DESTINATION = '/hoy';

// Browsers read a backslash as "/" and drop tabs and line breaks inside an address, so "/\host"
// or "/<tab>/host" would leave for another site just like "//host".
function leavesTheSite(path: string): boolean {
  for (const char of path) {
    const code = char.charCodeAt(0);
    if (char === '\\' || code <= 0x1f || code === 0x7f) return true;
  }
  return false;
}

/**
 * Where to go after signing in. Only a path of this application is followed: "//host" would leave
 * it for another site, and anything else is not a path at all.
 */
export function safeDestination(candidate: string | null | undefined): string {
  if (typeof candidate !== 'string' || !candidate.startsWith('/') || candidate.startsWith('//')) {
    return DEFAULT_DESTINATION;
  }
  return leavesTheSite(candidate) ? DEFAULT_DESTINATION : candidate;
}

/** The `next` query value, else the path the signed-in guard came from, checked as above. */
export function signInDestination(search: string, from?: unknown): string {
  const next = new URLSearchParams(search).get('next');
  if (next !== null) return safeDestination(next);
  return safeDestination(typeof from === 'string' ? from : null);
}
