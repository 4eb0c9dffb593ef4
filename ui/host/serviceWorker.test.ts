import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, loadAs } from '../core/api/test-support';

const loadServiceWorker = () => import('./serviceWorker');

function installServiceWorkerSupport(register: (url: string, options: unknown) => Promise<unknown>) {
  const spy = vi.fn(register);
  Object.defineProperty(navigator, 'serviceWorker', { value: { register: spy }, configurable: true });
  return spy;
}

function setReadyState(state: DocumentReadyState) {
  Object.defineProperty(document, 'readyState', { value: state, configurable: true });
}

afterEach(() => {
  Reflect.deleteProperty(navigator, 'serviceWorker');
  Reflect.deleteProperty(document, 'readyState');
  delete window.__QUELMORA__;
});

describe('service worker registration', () => {
  it('registers "/sw.js" for the whole site once the page has loaded, in a browser', async () => {
    const register = installServiceWorkerSupport(async () => ({}));
    setReadyState('loading');
    const { registerServiceWorker } = await loadAs(undefined, loadServiceWorker);

    expect(registerServiceWorker()).toBe(true);
    expect(register).not.toHaveBeenCalled();

    window.dispatchEvent(new Event('load'));
    expect(register).toHaveBeenCalledWith('/sw.js', { scope: '/' });

    window.dispatchEvent(new Event('load'));
    expect(register).toHaveBeenCalledTimes(1);
  });

  it('ignores a failed registration', async () => {
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    try {
      const register = installServiceWorkerSupport(() => Promise.reject(new Error('SecurityError')));
      const { registerServiceWorker } = await loadAs(undefined, loadServiceWorker);

      registerServiceWorker();
      await new Promise((resolve) => setTimeout(resolve, 10));

      expect(register).toHaveBeenCalledTimes(1);
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off('unhandledRejection', unhandled);
    }
  });

  it('never registers in the desktop edition', async () => {
    const register = installServiceWorkerSupport(async () => ({}));
    const { registerServiceWorker } = await loadAs(fakeHost('http://127.0.0.1:8787'), loadServiceWorker);

    expect(registerServiceWorker()).toBe(false);
    window.dispatchEvent(new Event('load'));
    expect(register).not.toHaveBeenCalled();
  });

  it('does nothing in a browser without service workers', async () => {
    const { registerServiceWorker } = await loadAs(undefined, loadServiceWorker);
    expect('serviceWorker' in navigator).toBe(false);
    expect(registerServiceWorker()).toBe(false);
  });
});
