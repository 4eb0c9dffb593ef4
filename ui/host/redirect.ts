import { isDesktopApp, serviceOrigin } from './bridge';

const API_PREFIX = '/api/';

/**
 * Where a request should really go when the page may be running from the host's local scheme:
 * relative service calls are sent to the service origin, everything else is left alone.
 */
export function redirectApiRequest(input: RequestInfo | URL, origin: string): RequestInfo | URL {
  if (typeof input === 'string') {
    // An absolute address already says where it goes, even when its path begins "/api/".
    return input.startsWith(API_PREFIX) ? origin + input : input;
  }
  if (input instanceof URL && input.pathname.startsWith(API_PREFIX)) {
    return origin + input.pathname + input.search;
  }
  return input;
}

let installed = false;

/**
 * Wraps the page's request function so that "/api/..." reaches the service origin. Runs once, before
 * the first render, and only in the desktop edition; answers whether it installed the wrapper.
 */
export function installApiRedirect(origin: string = serviceOrigin): boolean {
  if (!isDesktopApp || installed) return false;
  installed = true;
  const originalFetch = window.fetch;
  window.fetch = (input: RequestInfo | URL, ...options: [init?: RequestInit]): Promise<Response> =>
    // The options travel exactly as given, including their absence.
    originalFetch.call(window, redirectApiRequest(input, origin), ...options);
  return true;
}
