export const DEFAULT_DESTINATION = '/hoy';

/**
 * Where to go after signing in. Only a path of this application is followed: "//host" would leave
 * it for another site, and anything else is not a path at all.
 */
export function safeDestination(candidate: string | null | undefined): string {
  if (typeof candidate !== 'string' || !candidate.startsWith('/') || candidate.startsWith('//')) {
    return DEFAULT_DESTINATION;
  }
  return candidate;
}

/** The `next` query value, else the path the signed-in guard came from, checked as above. */
export function signInDestination(search: string, from?: unknown): string {
  const next = new URLSearchParams(search).get('next');
  if (next !== null) return safeDestination(next);
  return safeDestination(typeof from === 'string' ? from : null);
}
