/**
 * The file name a download answer proposes in its Content-Disposition header. The extended form
 * (filename*=UTF-8''…) wins over the plain one, as browsers do.
 */
export function filenameFromContentDisposition(header: string | null | undefined): string | undefined {
  if (!header) return undefined;
  const extended = /filename\*\s*=\s*([^;]+)/i.exec(header);
  if (extended) {
    const value = extended[1].trim().replace(/^"(.*)"$/, '$1');
    const quote = value.indexOf("''");
    const encoded = quote >= 0 ? value.slice(quote + 2) : value;
    try {
      const decoded = decodeURIComponent(encoded);
      if (decoded !== '') return decoded;
    } catch {
      // A malformed extended name falls back to the plain one.
    }
  }
  const quoted = /filename\s*=\s*"((?:[^"\\]|\\.)*)"/i.exec(header);
  if (quoted) return quoted[1].replace(/\\(.)/g, '$1') || undefined;
  const bare = /filename\s*=\s*([^;\s]+)/i.exec(header);
  return bare ? bare[1] : undefined;
}
