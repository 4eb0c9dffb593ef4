// The one error of the service client and the rules that turn an answer into a Spanish message.

export class ApiError extends Error {
  readonly status: number;
  readonly body: unknown;
  readonly code: string | undefined;

  constructor(status: number, message: string, body?: unknown, code?: string) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.body = body;
    this.code = code;
  }
}

export const SLOW_OPERATION_MESSAGE =
  'La operación está tardando más de lo normal. Revisa tu conexión e intenta de nuevo.';

/** The message for a failed status when the answer gives nothing better. */
export function statusMessage(status: number): string {
  if (status >= 500) return `El servidor tuvo un problema (código ${status}). Intenta de nuevo en un momento.`;
  if (status >= 400) return `No se pudo completar la operación (código ${status}).`;
  return 'No se pudo completar la operación. Intenta de nuevo.';
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The `detail` of an error body, when the body has one. */
export function detailOf(body: unknown): unknown {
  return isRecord(body) ? body.detail : undefined;
}

/** The service's machine code (`error_code` inside `detail`), when present. */
export function errorCodeOf(body: unknown): string | undefined {
  const detail = detailOf(body);
  return isRecord(detail) && typeof detail.error_code === 'string' ? detail.error_code : undefined;
}

function fieldName(item: Record<string, unknown>): string {
  const loc = item.loc;
  if (!Array.isArray(loc) || loc.length === 0) return '';
  const last = loc[loc.length - 1];
  return last === null || last === undefined ? '' : String(last);
}

/** The message to show for a failed answer whose body decoded as JSON. */
export function messageFromBody(body: unknown, status: number): string {
  const detail = detailOf(body);
  if (detail === undefined || detail === null) return statusMessage(status);
  if (typeof detail === 'string') return detail;
  if (Array.isArray(detail)) {
    const fields: string[] = [];
    for (const item of detail) {
      if (!isRecord(item)) continue;
      const name = fieldName(item);
      if (name === '') continue;
      fields.push(typeof item.msg === 'string' ? `${name} (${item.msg})` : name);
    }
    return fields.length > 0 ? `El servidor rechazó estos datos: ${fields.join(', ')}.` : statusMessage(status);
  }
  if (isRecord(detail) && typeof detail.message === 'string') return detail.message;
  return statusMessage(status);
}

/** Reads a failed answer's body as JSON; a body that is not JSON gives nothing. */
export async function readErrorBody(response: Response): Promise<unknown> {
  try {
    const text = await response.text();
    return text === '' ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

/**
 * For an owner-authorization refusal (403 with a `reason` beginning "owner_"), that reason; the
 * screen then asks for the owner's PIN or a remote approval.
 */
export function getAuthErrorReason(error: unknown): string | undefined {
  if (!(error instanceof ApiError) || error.status !== 403) return undefined;
  const detail = detailOf(error.body);
  if (!isRecord(detail)) return undefined;
  const reason = detail.reason;
  return typeof reason === 'string' && reason.startsWith('owner_') ? reason : undefined;
}
