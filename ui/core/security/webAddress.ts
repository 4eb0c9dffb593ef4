// The address the owner types on the phone to open Quelmora in its browser: the service origin,
// which serves the browser edition. In the desktop edition the page itself may come from the
// host's local scheme, so the origin is asked of the host there.
import { isDesktopApp, serviceOrigin } from '../../host/bridge';

export function browserEditionAddress(): string {
  const origin = isDesktopApp ? serviceOrigin : window.location.origin;
  return origin.replace(/^https?:\/\//, '');
}
