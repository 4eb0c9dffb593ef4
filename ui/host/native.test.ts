import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, loadAs } from '../core/api/test-support';

const DESKTOP_ONLY = 'Esta acción solo está disponible en la app desktop de Quelmora.';

const loadNative = () => import('./native');
const loadFacilities = () => import('./facilities');

afterEach(() => {
  delete window.__QUELMORA__;
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('invokeNative in a browser', () => {
  it('fails at once with the desktop-only text and contacts nothing', async () => {
    const fetchSpy = vi.fn();
    vi.stubGlobal('fetch', fetchSpy);
    const xhrOpen = vi.spyOn(XMLHttpRequest.prototype, 'open');
    const { invokeNative } = await loadAs(undefined, loadNative);

    await expect(invokeNative('list_printers')).rejects.toThrow(DESKTOP_ONLY);
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(xhrOpen).not.toHaveBeenCalled();
  });

  it.each([
    ['the version query', (f: typeof import('./facilities')) => f.getAppVersion()],
    ['link opening', (f: typeof import('./facilities')) => f.openWithSystem('https://quelmora.cl')],
    ['restart', (f: typeof import('./facilities')) => f.restartApp()],
    ['updates', (f: typeof import('./facilities')) => f.loadUpdates()],
  ])('refuses %s the same way', async (_name, call) => {
    const facilities = await loadAs(undefined, loadFacilities);
    await expect(call(facilities)).rejects.toThrow(DESKTOP_ONLY);
  });

  it('takes a bridge without a callable invoke for a browser', async () => {
    const { isDesktopApp } = await loadAs({ invoke: 'nope' } as never, () => import('./bridge'));
    expect(isDesktopApp).toBe(false);
  });
});

describe('invokeNative in the desktop edition', () => {
  it('passes the command and its named arguments and answers the value', async () => {
    const host = fakeHost('http://127.0.0.1:8787', { resolve_printer_name: (args) => `${args.printerName} (exacto)` });
    const { invokeNative } = await loadAs(host, loadNative);

    await expect(invokeNative('resolve_printer_name', { printerName: 'POS-80' })).resolves.toBe('POS-80 (exacto)');
    expect(host.calls).toEqual([{ command: 'resolve_printer_name', args: { printerName: 'POS-80' } }]);
  });

  it("rejects with the host's text as an Error", async () => {
    const host = fakeHost('http://127.0.0.1:8787', {
      print_raw_bytes: () => {
        throw 'La impresora POS-80 no está conectada.';
      },
    });
    const { invokeNative } = await loadAs(host, loadNative);

    const error = (await invokeNative('print_raw_bytes', { printerName: 'POS-80', bytes: [27, 64] }).catch(
      (e: unknown) => e,
    )) as Error;
    expect(error).toBeInstanceOf(Error);
    expect(error.message).toBe('La impresora POS-80 no está conectada.');
  });

  it('decides the edition once, when the page loads', async () => {
    const bridgeModule = await loadAs(fakeHost('http://127.0.0.1:8787'), () => import('./bridge'));
    delete window.__QUELMORA__;
    expect(bridgeModule.isDesktopApp).toBe(true);
  });

  it.each([
    ['getAppVersion', 'app_version', {}, (f: typeof import('./facilities')) => f.getAppVersion()],
    [
      'openWithSystem',
      'open_url',
      { url: 'https://quelmora.cl/ayuda' },
      (f: typeof import('./facilities')) => f.openWithSystem('https://quelmora.cl/ayuda'),
    ],
    ['restartApp', 'process_restart', {}, (f: typeof import('./facilities')) => f.restartApp()],
    ['exitApp', 'process_exit', { code: 3 }, (f: typeof import('./facilities')) => f.exitApp(3)],
    [
      'the update check',
      'update_check',
      {},
      async (f: typeof import('./facilities')) => (await f.loadUpdates()).check(),
    ],
  ])('%s goes through the command %s', async (_name, command, args, call) => {
    const host = fakeHost('http://127.0.0.1:8787', { [command]: () => (command === 'app_version' ? '0.53.0' : null) });
    const facilities = await loadAs(host, loadFacilities);

    await call(facilities);
    expect(host.calls).toEqual([{ command, args }]);
  });

  it('answers the version the host reports', async () => {
    const facilities = await loadAs(fakeHost('', { app_version: () => '0.53.0' }), loadFacilities);
    await expect(facilities.getAppVersion()).resolves.toBe('0.53.0');
  });
});

describe('isMissingCommandError', () => {
  it.each([
    [new Error('Command save_file_with_dialog not found'), true],
    [new Error('Command printer_health not allowed by ACL'), true],
    [new Error('COMMAND X NOT FOUND'), true],
    ['Command test_label_print not found', true],
    ['Command list_printers Not Allowed by ACL', true],
    [new Error('No se pudo guardar el archivo: acceso denegado'), false],
    [new Error('La impresora no responde'), false],
    [{ message: 'not found' }, false],
    [undefined, false],
    [null, false],
  ])('%s → %s', async (error, expected) => {
    const { isMissingCommandError } = await import('./native');
    expect(isMissingCommandError(error)).toBe(expected);
  });
});
