// Filters travel only when they have a value, so the service applies its own defaults otherwise.

export type QueryValue = string | number | boolean | null | undefined;

function queryText(value: QueryValue): string | undefined {
  if (value === null || value === undefined) return undefined;
  if (typeof value === 'boolean') return value ? 'true' : 'false';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : undefined;
  const trimmed = value.trim();
  return trimmed === '' ? undefined : trimmed;
}

/** "?a=1&b=x" from the filters that have a value, or "" when none has. */
export function buildQuery(params: Record<string, QueryValue>): string {
  const search = new URLSearchParams();
  for (const [key, value] of Object.entries(params)) {
    const text = queryText(value);
    if (text !== undefined) search.append(key, text);
  }
  const query = search.toString();
  return query === '' ? '' : `?${query}`;
}

/** A token, id or free text placed inside a path. */
export function pathSegment(value: string | number): string {
  return encodeURIComponent(String(value));
}
