import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, loadAs } from '../core/api/test-support';

const loadSaveFile = () => import('./saveFile');

interface ClickedLink {
  href: string;
  download: string;
  rel: string;
  inPage: boolean;
}

let clicked: ClickedLink[];

beforeEach(() => {
  clicked = [];
  // jsdom cannot download; record what the browser would have been asked to do instead.
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    clicked.push({ href: this.href, download: this.download, rel: this.rel, inPage: document.body.contains(this) });
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete window.__QUELMORA__;
});

function bytes(length: number): Uint8Array {
  const data = new Uint8Array(length);
  for (let i = 0; i < length; i++) data[i] = (i * 31 + (i >> 8)) & 0xff;
  return data;
}

describe('encodeBase64', () => {
  it('encodes 100 000 bytes in slices of 32768 and matches the standard encoding', async () => {
    const { encodeBase64 } = await loadSaveFile();
    const data = bytes(100_000);
    const fromCharCode = vi.spyOn(String, 'fromCharCode');

    const encoded = await encodeBase64(data);

    expect(encoded).toBe(Buffer.from(data).toString('base64'));
    expect(fromCharCode.mock.calls.map((args) => args.length)).toEqual([32768, 32768, 32768, 1696]);
  });

  it.each([
    ['a block with a media type', (data: Uint8Array) => new Blob([data as BlobPart], { type: 'application/pdf' })],
    ['an array buffer', (data: Uint8Array) => data.slice().buffer],
  ])('reads %s as bytes', async (_name, wrap) => {
    const { encodeBase64 } = await loadSaveFile();
    const data = bytes(70_001);
    expect(await encodeBase64(wrap(data))).toBe(Buffer.from(data).toString('base64'));
  });

  it('encodes an empty file as empty text', async () => {
    const { encodeBase64 } = await loadSaveFile();
    expect(await encodeBase64(new Uint8Array(0))).toBe('');
  });
});

describe('saveFileWithFallback in the desktop edition', () => {
  it('saves through the save dialog and answers the chosen path', async () => {
    const host = fakeHost('http://127.0.0.1:8787', {
      save_file_with_dialog: () => 'C:\\Users\\caja\\Documentos\\datos-cliente-7.json',
    });
    const { saveFileWithFallback } = await loadAs(host, loadSaveFile);
    const contents = new TextEncoder().encode('{"nombre":"Ana Muñoz"}');

    const outcome = await saveFileWithFallback(
      new Blob([contents], { type: 'application/json' }),
      'datos-cliente-7.json',
    );

    expect(outcome).toEqual({
      status: 'saved',
      via: 'native',
      path: 'C:\\Users\\caja\\Documentos\\datos-cliente-7.json',
    });
    expect(host.calls).toEqual([
      {
        command: 'save_file_with_dialog',
        args: { suggestedName: 'datos-cliente-7.json', contentsBase64: Buffer.from(contents).toString('base64') },
      },
    ]);
    expect(clicked).toEqual([]);
  });

  it('answers cancelled when the user closes the dialog, and starts no browser download', async () => {
    const host = fakeHost('http://127.0.0.1:8787', { save_file_with_dialog: () => null });
    const { saveFileWithFallback } = await loadAs(host, loadSaveFile);
    const createObjectURL = vi.spyOn(URL, 'createObjectURL');

    const outcome = await saveFileWithFallback(new Blob(['x']), 'reporte.XLSX');

    expect(outcome).toEqual({ status: 'cancelled', via: 'native' });
    expect(clicked).toEqual([]);
    expect(createObjectURL).not.toHaveBeenCalled();
  });

  it.each([
    ['an older host without the command', {}],
    [
      'a host that rejects the save',
      {
        save_file_with_dialog: () => {
          throw new Error('No se pudo guardar el archivo: acceso denegado');
        },
      },
    ],
    ['a host that answers something unexpected', { save_file_with_dialog: () => 42 }],
  ])('falls back to a browser download with %s', async (_name, commands) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const revoke = vi.spyOn(URL, 'revokeObjectURL');
    const { saveFileWithFallback } = await loadAs(fakeHost('http://127.0.0.1:8787', commands), loadSaveFile);

    const outcome = await saveFileWithFallback(new Blob(['ticket']), 'ticket-12.bin');

    expect(outcome).toEqual({ status: 'saved', via: 'browser' });
    expect(clicked).toHaveLength(1);
    expect(clicked[0]).toMatchObject({ download: 'ticket-12.bin', rel: 'noopener', inPage: true });
    expect(clicked[0].href).toMatch(/^blob:/);
    expect(document.querySelectorAll('a[download]')).toHaveLength(0);
    expect(warn).toHaveBeenCalledWith('Guardado nativo no disponible, se intenta por el navegador:', expect.anything());

    vi.advanceTimersByTime(59_999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith(clicked[0].href);
  });
});

describe('saveFileWithFallback in a browser', () => {
  it('downloads through the browser without asking any host', async () => {
    const { saveFileWithFallback } = await loadAs(undefined, loadSaveFile);

    const outcome = await saveFileWithFallback(new Uint8Array([1, 2, 3]), 'cierre');

    expect(outcome).toEqual({ status: 'saved', via: 'browser' });
    expect(clicked.map((link) => link.download)).toEqual(['cierre']);
  });
});
