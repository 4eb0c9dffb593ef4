import { isDesktopApp, serviceOrigin } from '../../host/bridge';
import { openWithSystem } from '../../host/facilities';

const ABSOLUTE_WEB_ADDRESS = /^https?:\/\//i;

/**
 * The address an image can be loaded from. The service answers its own uploads as paths; inside the
 * host the page may not be on the service origin, so those get the origin in front.
 */
export function resolveImageUrl(address: string | null | undefined): string | undefined {
  if (address === null || address === undefined || address === '') return undefined;
  if (!isDesktopApp || ABSOLUTE_WEB_ADDRESS.test(address)) return address;
  if (address.startsWith('/')) return serviceOrigin + address;
  return address;
}

function openInNewWindow(address: string): void {
  window.open(address, '_blank', 'noopener,noreferrer');
}

/**
 * Opens an address outside the application: with the system's browser in the desktop edition, in a
 * new browser window otherwise or when the host cannot do it.
 */
export async function openExternalUrl(address: string | null | undefined): Promise<void> {
  if (!address) return;
  if (!isDesktopApp) {
    // Opened before any wait, so the browser still sees the user's click.
    openInNewWindow(address);
    return;
  }
  try {
    await openWithSystem(address);
  } catch (error) {
    console.warn('No se pudo abrir el enlace con el navegador del sistema:', error);
    openInNewWindow(address);
  }
}
