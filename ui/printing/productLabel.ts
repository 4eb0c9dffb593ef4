// A product's label: one click on the label printer through the host when the branch has one, else
// the service's PDF in the browser's print dialog.
import { fetchProductLabelPdf, fetchProductLabelZpl } from '../core/api/productLabels';
import { isDesktopApp } from '../host/bridge';
import { invokeNative } from '../host/native';
import { failureText } from './hostCommands';

export type LabelPrintOutcome =
  { ok: true; method: 'host-zpl' | 'browser-pdf' } | { ok: false; method: 'browser-pdf'; message: string };

export const PDF_LOAD_TIMEOUT_MS = 15_000;
const PRINT_AFTER_LOAD_MS = 300;
const REMOVE_FRAME_AFTER_MS = 1500;

type Id = number | string;

async function printZpl(productId: Id, printerName: string): Promise<void> {
  const zpl = await fetchProductLabelZpl(productId);
  const bytes = Array.from(new TextEncoder().encode(zpl));
  // The label printer's own queue is not watched by the status indicator, so no health check here.
  await invokeNative('print_raw_bytes', { printerName, bytes });
}

function printPdf(pdf: Blob): Promise<void> {
  const url = URL.createObjectURL(pdf);
  const frame = document.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.style.position = 'fixed';
  frame.style.width = '0';
  frame.style.height = '0';
  frame.style.border = '0';
  const discard = () => {
    frame.remove();
    URL.revokeObjectURL(url);
  };
  return new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => {
      discard();
      reject(new Error('Timeout cargando PDF de etiqueta.'));
    }, PDF_LOAD_TIMEOUT_MS);
    frame.addEventListener('error', () => {
      clearTimeout(timer);
      discard();
      reject(new Error('Error cargando PDF en iframe.'));
    });
    frame.addEventListener('load', () => {
      clearTimeout(timer);
      const frameWindow = frame.contentWindow;
      if (!frameWindow) {
        discard();
        reject(new Error('contentWindow no disponible'));
        return;
      }
      setTimeout(() => {
        try {
          frameWindow.focus();
          frameWindow.print();
          resolve();
        } catch (error) {
          reject(error);
        }
        setTimeout(discard, REMOVE_FRAME_AFTER_MS);
      }, PRINT_AFTER_LOAD_MS);
    });
    frame.src = url;
    document.body.appendChild(frame);
  });
}

export async function printProductLabel(
  productId: Id,
  printerName: string | null | undefined,
): Promise<LabelPrintOutcome> {
  if (isDesktopApp && typeof printerName === 'string' && printerName.trim() !== '') {
    try {
      // The name goes as the user saved it: the host matches it against Windows' own list.
      await printZpl(productId, printerName);
      return { ok: true, method: 'host-zpl' };
    } catch (error) {
      console.warn('La etiqueta no salió por la etiquetadora; se abre el PDF:', error);
    }
  }
  try {
    await printPdf(await fetchProductLabelPdf(productId));
    return { ok: true, method: 'browser-pdf' };
  } catch (error) {
    return { ok: false, method: 'browser-pdf', message: failureText(error) };
  }
}
