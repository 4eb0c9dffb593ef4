import { isDesktopApp } from '../../host/bridge';

const MOBILE_USER_AGENT = /Mobi|Android|iPhone|iPad|iPod|webOS|BlackBerry|IEMobile|Opera Mini/;

/**
 * A phone (or tablet) browser: never the desktop edition; a touch screen as the main pointer, or
 * a browser that calls itself mobile.
 */
export function isPhoneBrowser(): boolean {
  if (isDesktopApp || typeof window === 'undefined') return false;
  let coarse = false;
  try {
    coarse = typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse)').matches;
  } catch {
    coarse = false;
  }
  return coarse || MOBILE_USER_AGENT.test(navigator.userAgent ?? '');
}
