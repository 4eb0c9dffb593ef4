// The desktop host injects its bridge object before any page script runs, so one look at load time
// tells for the whole life of the page whether this is the desktop edition.

export interface QuelmoraBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** The service origin the host talks to, without a trailing slash. */
  serviceOrigin?: string;
}

declare global {
  interface Window {
    __QUELMORA__?: QuelmoraBridge;
  }
}

export const DESKTOP_ONLY_MESSAGE = 'Esta acción solo está disponible en la app desktop de Quelmora.';

function readBridge(): QuelmoraBridge | undefined {
  if (typeof window === 'undefined') return undefined;
  const bridge = window.__QUELMORA__;
  return typeof bridge?.invoke === 'function' ? bridge : undefined;
}

export const isDesktopApp: boolean = readBridge() !== undefined;

function readServiceOrigin(): string {
  const configured = readBridge()?.serviceOrigin;
  if (typeof configured === 'string' && configured.trim() !== '') {
    return configured.trim().replace(/\/+$/, '');
  }
  // A host that does not say where the service lives loaded the page from the service itself.
  return typeof window === 'undefined' ? '' : window.location.origin;
}

/** The service origin in the desktop edition; empty in a browser, where the page's own origin serves. */
export const serviceOrigin: string = isDesktopApp ? readServiceOrigin() : '';

/** Fails the way every desktop-only path fails in a browser, before anything is contacted. */
export function requireDesktop(): void {
  if (!isDesktopApp) throw new Error(DESKTOP_ONLY_MESSAGE);
}
