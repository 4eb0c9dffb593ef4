import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, loadAs } from './test-support';

const ORIGIN = 'https://servicio.quelmora.test';
const loadLinks = () => import('./links');

afterEach(() => {
  vi.restoreAllMocks();
  delete window.__QUELMORA__;
});

describe('resolveImageUrl', () => {
  it.each([
    ['/api/uploads/products/7.webp', `${ORIGIN}/api/uploads/products/7.webp`, '/api/uploads/products/7.webp'],
    ['https://cdn.example/foto.png', 'https://cdn.example/foto.png', 'https://cdn.example/foto.png'],
    ['HTTP://cdn.example/foto.png', 'HTTP://cdn.example/foto.png', 'HTTP://cdn.example/foto.png'],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['blob:https://x/1', 'blob:https://x/1', 'blob:https://x/1'],
    ['uploads/7.webp', 'uploads/7.webp', 'uploads/7.webp'],
    ['', undefined, undefined],
    [null, undefined, undefined],
    [undefined, undefined, undefined],
  ])('%s → desktop %s, browser %s', async (address, desktop, browser) => {
    const inDesktop = await loadAs(fakeHost(`${ORIGIN}/`), loadLinks);
    expect(inDesktop.resolveImageUrl(address)).toBe(desktop);
    const inBrowser = await loadAs(undefined, loadLinks);
    expect(inBrowser.resolveImageUrl(address)).toBe(browser);
  });
});

describe('openExternalUrl', () => {
  it('opens a new browser window with no opener or referrer in a browser', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    const { openExternalUrl } = await loadAs(undefined, loadLinks);

    await openExternalUrl('https://quelmora.cl/boleta/abc');

    expect(open).toHaveBeenCalledWith('https://quelmora.cl/boleta/abc', '_blank', 'noopener,noreferrer');
  });

  it("asks the host to open it with the system's browser in the desktop edition", async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    const host = fakeHost(ORIGIN, { open_url: () => null });
    const { openExternalUrl } = await loadAs(host, loadLinks);

    await openExternalUrl('https://quelmora.cl/boleta/abc');

    expect(host.calls).toEqual([{ command: 'open_url', args: { url: 'https://quelmora.cl/boleta/abc' } }]);
    expect(open).not.toHaveBeenCalled();
  });

  it('falls back to a new window when the host cannot open it', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const host = fakeHost(ORIGIN, {
      open_url: () => {
        throw 'Command open_url not allowed by ACL';
      },
    });
    const { openExternalUrl } = await loadAs(host, loadLinks);

    await openExternalUrl('mailto:soporte@quelmora.cl');

    expect(open).toHaveBeenCalledWith('mailto:soporte@quelmora.cl', '_blank', 'noopener,noreferrer');
  });

  it('does nothing for an empty address', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    const host = fakeHost(ORIGIN, { open_url: () => null });
    const { openExternalUrl } = await loadAs(host, loadLinks);

    await openExternalUrl('');

    expect(host.calls).toEqual([]);
    expect(open).not.toHaveBeenCalled();
  });
});
