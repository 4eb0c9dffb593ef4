import { isDesktopApp, serviceOrigin } from '../../host/bridge';

/**
 * Where the service's operations live: the service origin's "/api" in the desktop edition (the page
 * may run from the host's local scheme), the page's own "/api" in a browser.
 */
export const API_BASE: string = isDesktopApp ? `${serviceOrigin}/api` : '/api';

export function apiUrl(path: string): string {
  return API_BASE + path;
}
