// What a barcode gun (or a code typed and confirmed with Enter) turns into: an exchange ticket, a
// product to add, an archived product to refuse, or a label whose last digit is wrong. Scanners
// type fast and rarely send Enter, so a pause after enough characters also counts as a scan.
import type { PosProduct } from '../types';
import { type CatalogIndexes, findByCode, findByPrefix12 } from './codeIndex';
import { isValidEan13 } from './ean13';

/** Silence after the last keystroke that turns the search text into a scan. */
export const SCAN_IDLE_MS = 180;
/** Shorter texts are left to the search after a pause; Enter resolves any length. */
export const SCAN_MIN_LENGTH = 5;

export type ScanMode = 'idle' | 'enter';

export type ScanNotice =
  | { kind: 'resolved'; code: string; productName: string }
  | { kind: 'ambiguous'; code: string; archivedName: string | null };

export type ScanResult =
  /** An exchange ticket: clear the field and open the exchange of that sale. */
  | { kind: 'exchange'; saleNumber: number }
  /** Add the product and clear the field; a notice when the label was read with a wrong last digit. */
  | { kind: 'add'; product: PosProduct; notice?: ScanNotice }
  /** Refuse an archived product with `archivedMessage` and clear the field. */
  | { kind: 'archived'; product: PosProduct }
  /** Show the notice and leave the first twelve digits in the field, so the grid lists the candidates. */
  | { kind: 'ambiguous'; notice: ScanNotice; field: string }
  /** Enter found nothing: show `notFoundMessage`. */
  | { kind: 'not-found'; text: string }
  /** Nothing to do: the text stays a search. */
  | { kind: 'none' };

export interface ScanContext {
  indexes: CatalogIndexes;
  /**
   * The counter's current list for this text, for Enter: one product there is the one meant. Asked
   * only when no code matched, so a scanner's Enter never pays for a whole listing.
   */
  listed?: () => readonly PosProduct[];
}

// "QLX", at most one separator that is neither digit nor letter, then the sale number.
const EXCHANGE_TICKET = /^QLX[^\p{L}\p{N}]?(\d{1,10})$/u;
const THIRTEEN_DIGITS = /^\d{13}$/;

/** The sale number of an exchange ticket's code, or null. */
export function exchangeSaleNumber(text: string): number | null {
  const match = EXCHANGE_TICKET.exec(text.trim().toUpperCase());
  if (!match) return null;
  const saleNumber = Number(match[1]);
  return saleNumber > 0 ? saleNumber : null;
}

export function archivedMessage(product: PosProduct): string {
  return `"${product.name}" está archivado. Reactívalo desde Inventario para poder venderlo.`;
}

export function notFoundMessage(text: string): string {
  return `No se encontró producto con código "${text}"`;
}

/** The lines of a notice, in order. */
export function scanNoticeLines(notice: ScanNotice): string[] {
  if (notice.kind === 'resolved') {
    return [
      `Se agregó ${notice.productName}, con la etiqueta antigua.`,
      `Esa etiqueta tiene impreso ${notice.code} en vez del código de la pieza. La venta sigue normal; conviene reimprimirla cuando puedan.`,
    ];
  }
  return [
    notice.archivedName !== null
      ? `La pistola leyó ${notice.code}, que es el código de ${notice.archivedName} — una pieza dada de baja.`
      : `La pistola leyó ${notice.code} y ese código no está en el catálogo.`,
    'Estos productos comparten los primeros 12 dígitos. Pasa cuando la etiqueta se imprimió con el último dígito cambiado: compara con el número impreso en la pieza y elige el que corresponde.',
  ];
}

/** Resolves a trimmed text read by the scanner or confirmed with Enter; the first rule that applies wins. */
export function resolveScan(text: string, mode: ScanMode, context: ScanContext): ScanResult {
  if (text === '') return { kind: 'none' };
  const saleNumber = exchangeSaleNumber(text);
  if (saleNumber !== null) return { kind: 'exchange', saleNumber };

  const { active, archived } = context.indexes;
  const product = findByCode(active, text);
  if (product) return { kind: 'add', product };

  const labelLike = THIRTEEN_DIGITS.test(text) && !active.exact.has(text.toLowerCase());
  const sharing = labelLike ? findByPrefix12(active, text) : [];

  const archivedProduct = findByCode(archived, text);
  if (archivedProduct) {
    if (sharing.length > 0) {
      return {
        kind: 'ambiguous',
        notice: { kind: 'ambiguous', code: text, archivedName: archivedProduct.name },
        field: text.slice(0, 12),
      };
    }
    return { kind: 'archived', product: archivedProduct };
  }

  if (sharing.length > 0) {
    if (sharing.length === 1 && isValidEan13(text)) {
      return {
        kind: 'add',
        product: sharing[0],
        notice: { kind: 'resolved', code: text, productName: sharing[0].name },
      };
    }
    return {
      kind: 'ambiguous',
      notice: { kind: 'ambiguous', code: text, archivedName: null },
      field: text.slice(0, 12),
    };
  }

  if (mode === 'enter') {
    const listed = context.listed?.() ?? [];
    if (listed.length === 1) {
      const only = listed[0];
      return only.is_active !== false ? { kind: 'add', product: only } : { kind: 'archived', product: only };
    }
    if (listed.length === 0) return { kind: 'not-found', text };
  }
  return { kind: 'none' };
}

export interface ScanInput {
  /** Every change of the field: restarts the pause. */
  changed(text: string): void;
  /** Enter: resolves at once, whatever the length. */
  enter(text: string): void;
  /** The field is going away: nothing resolves after this. */
  cancel(): void;
}

/**
 * Turns a search field into a scanner input: `onScan` receives the trimmed text after
 * `SCAN_IDLE_MS` of silence when it has at least `SCAN_MIN_LENGTH` characters, or on Enter.
 */
export function createScanInput(onScan: (text: string, mode: ScanMode) => void): ScanInput {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return {
    changed(text) {
      clearTimeout(timer);
      timer = setTimeout(() => {
        timer = undefined;
        const trimmed = text.trim();
        if (trimmed.length >= SCAN_MIN_LENGTH) onScan(trimmed, 'idle');
      }, SCAN_IDLE_MS);
    },
    enter(text) {
      clearTimeout(timer);
      timer = undefined;
      const trimmed = text.trim();
      if (trimmed !== '') onScan(trimmed, 'enter');
    },
    cancel() {
      clearTimeout(timer);
      timer = undefined;
    },
  };
}
