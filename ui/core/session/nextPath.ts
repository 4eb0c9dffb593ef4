export const DEFAULT_DESTINATION = '/hoy';

// Browsers read a backslash as "/" and drop tabs and line breaks inside an address, so "/\host"
// or "/<tab>/host" would leave for another site just like "//host".
const LEAVES_THE_SITE = /[\\\u0000-\u001f\u007f]/;

/**
 * Where to go after signing in. Only a path of this application is followed: "//host" would leave
 * it for another site, and anything else is not a path at all.
 */
export function safeDestination(candidate: string | null | undefined): string {
  if (typeof candidate !== 'string' || !candidate.startsWith('/') || candidate.startsWith('//')) {
    return DEFAULT_DESTINATION;
  }
  return LEAVES_THE_SITE.test(candidate) ? DEFAULT_DESTINATION : candidate;
}

/** The `next` query value, else the path the signed-in guard came from, checked as above. */
export function signInDestination(search: string, from?: unknown): string {
  const next = new URLSearchParams(search).get('next');
  if (next !== null) return safeDestination(next);
  return safeDestination(typeof from === 'string' ? from : null);
}
