import { isDesktopApp } from './bridge';

/**
 * The browser edition registers its service worker once the page has loaded; the desktop edition
 * never does. A failed registration only costs the push notifications, so it is ignored.
 */
export function registerServiceWorker(): boolean {
  if (isDesktopApp || typeof navigator === 'undefined' || !('serviceWorker' in navigator)) return false;
  const register = () => {
    navigator.serviceWorker.register('/sw.js', { scope: '/' }).catch(() => {});
  };
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
  return true;
}
