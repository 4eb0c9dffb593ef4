import { isDesktopApp } from './bridge';
import { invokeNative } from './native';

export type SaveOutcome =
  | { status: 'saved'; via: 'native'; path: string }
  | { status: 'cancelled'; via: 'native' }
  | { status: 'saved'; via: 'browser' };

export type FileContents = Blob | ArrayBuffer | Uint8Array;

const SLICE_BYTES = 32768;
const OBJECT_URL_LIFETIME_MS = 60_000;

async function toBytes(contents: FileContents): Promise<Uint8Array> {
  if (contents instanceof Uint8Array) return contents;
  if (contents instanceof ArrayBuffer) return new Uint8Array(contents);
  return new Uint8Array(await contents.arrayBuffer());
}

/**
 * Standard Base64 of the contents. Bytes are turned into characters a slice at a time so that a
 * large file never meets the engine's limit on the arguments of one call.
 */
export async function encodeBase64(contents: FileContents): Promise<string> {
  const bytes = await toBytes(contents);
  let binary = '';
  for (let start = 0; start < bytes.length; start += SLICE_BYTES) {
    const slice = bytes.subarray(start, start + SLICE_BYTES);
    binary += String.fromCharCode.apply(null, slice as unknown as number[]);
  }
  return btoa(binary);
}

function toBlob(contents: FileContents): Blob {
  if (contents instanceof Uint8Array || contents instanceof ArrayBuffer) return new Blob([contents as BlobPart]);
  return contents;
}

/** Hands the contents to the browser as a download under the given name. */
export function downloadThroughBrowser(contents: FileContents, suggestedName: string): SaveOutcome {
  const url = URL.createObjectURL(toBlob(contents));
  const link = document.createElement('a');
  link.href = url;
  link.download = suggestedName;
  link.rel = 'noopener';
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The browser reads the address after the click returns; give it time before releasing it.
  setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS);
  return { status: 'saved', via: 'browser' };
}

/**
 * Saves a file: through the host's save dialog in the desktop edition, else as a browser download.
 * Any failure of the native path still gets the user the file through the browser.
 */
export async function saveFileWithFallback(contents: FileContents, suggestedName: string): Promise<SaveOutcome> {
  if (isDesktopApp) {
    try {
      const contentsBase64 = await encodeBase64(contents);
      const path = await invokeNative<unknown>('save_file_with_dialog', { suggestedName, contentsBase64 });
      if (typeof path === 'string') return { status: 'saved', via: 'native', path };
      if (path === null) return { status: 'cancelled', via: 'native' };
      throw new Error(`Respuesta inesperada del guardado nativo: ${JSON.stringify(path)}`);
    } catch (error) {
      console.warn('Guardado nativo no disponible, se intenta por el navegador:', error);
    }
  }
  return downloadThroughBrowser(contents, suggestedName);
}
