import { apiUrl } from './base';
import { ApiError, errorCodeOf, messageFromBody, readErrorBody, SLOW_OPERATION_MESSAGE, statusMessage } from './errors';
import { signalSessionEnded } from './sessionSignal';
import { authorizationHeaders } from './token';

export interface RequestOptions {
  /** Abort and raise the slow-operation error after this many milliseconds. */
  timeoutMs?: number;
}

type Method = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

const JSON_HEADERS = { 'Content-Type': 'application/json' };

async function readSuccessBody<T>(response: Response): Promise<T> {
  if (response.status === 204) return undefined as T;
  const text = await response.text();
  return (text === '' ? undefined : JSON.parse(text)) as T;
}

async function failure(response: Response, announceSessionEnd: boolean): Promise<ApiError> {
  const body = await readErrorBody(response);
  const message = body === undefined ? statusMessage(response.status) : messageFromBody(body, response.status);
  const code = errorCodeOf(body);
  if (announceSessionEnd && response.status === 401 && code?.startsWith('session_')) {
    signalSessionEnded(code, message);
  }
  return new ApiError(response.status, message, body, code);
}

function jsonInit(method: Method, data: unknown, headers: Record<string, string>): RequestInit {
  const init: RequestInit = { method, headers: { ...JSON_HEADERS, ...headers } };
  if (method === 'POST' || method === 'PUT' || method === 'PATCH') init.body = JSON.stringify(data ?? {});
  return init;
}

/** Every request of the client leaves through here. */
export function send(path: string, init: RequestInit): Promise<Response> {
  return fetch(apiUrl(path), init);
}

async function authorisedRequest<T>(
  method: Method,
  path: string,
  data: unknown,
  options: RequestOptions = {},
): Promise<T> {
  const init = jsonInit(method, data, authorizationHeaders());
  const { timeoutMs } = options;
  let timedOut = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  if (timeoutMs !== undefined) {
    const controller = new AbortController();
    init.signal = controller.signal;
    timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, timeoutMs);
  }
  try {
    const response = await send(path, init);
    if (!response.ok) throw await failure(response, true);
    return await readSuccessBody<T>(response);
  } catch (error) {
    if (timedOut && !(error instanceof ApiError)) throw new ApiError(0, SLOW_OPERATION_MESSAGE);
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

/** Requests of the signed-in user: token, time-outs and the session-ended notice. */
export const api = {
  get: <T = unknown>(path: string, options?: RequestOptions) => authorisedRequest<T>('GET', path, undefined, options),
  post: <T = unknown>(path: string, data?: unknown, options?: RequestOptions) =>
    authorisedRequest<T>('POST', path, data, options),
  put: <T = unknown>(path: string, data?: unknown, options?: RequestOptions) =>
    authorisedRequest<T>('PUT', path, data, options),
  patch: <T = unknown>(path: string, data?: unknown, options?: RequestOptions) =>
    authorisedRequest<T>('PATCH', path, data, options),
  delete: <T = unknown>(path: string, options?: RequestOptions) =>
    authorisedRequest<T>('DELETE', path, undefined, options),
};

/** A request without the user's token, time-out or session notice; failures map as for `api`. */
export async function publicRequest<T = unknown>(path: string, init: RequestInit = {}): Promise<T> {
  const response = await send(path, init);
  if (!response.ok) throw await failure(response, false);
  return readSuccessBody<T>(response);
}

function publicJson<T>(method: Method, path: string, data?: unknown): Promise<T> {
  return publicRequest<T>(path, jsonInit(method, data, {}));
}

/** For sign-in, recovery and the public document pages. */
export const publicApi = {
  get: <T = unknown>(path: string) => publicJson<T>('GET', path),
  post: <T = unknown>(path: string, data?: unknown) => publicJson<T>('POST', path, data),
  put: <T = unknown>(path: string, data?: unknown) => publicJson<T>('PUT', path, data),
  patch: <T = unknown>(path: string, data?: unknown) => publicJson<T>('PATCH', path, data),
  delete: <T = unknown>(path: string) => publicJson<T>('DELETE', path),
};

/**
 * An authorised request for the byte and file operations: the caller reads the answer itself and
 * reports failures in its own words. These never announce the end of the session.
 */
export function authorisedFetch(path: string, init: RequestInit = {}): Promise<Response> {
  const headers = { ...authorizationHeaders(), ...(init.headers as Record<string, string> | undefined) };
  return send(path, { ...init, headers });
}
