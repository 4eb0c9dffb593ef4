// Warns while typing when the SKU or the barcode already belongs to another product. Only the
// latest codes count: a newer change cancels the pending check and discards an answer in flight.
import { useEffect, useRef, useState } from 'react';
import { checkProductCodes } from './api';
import type { CodeCheck, CodeConflict } from './types';

export const CODE_CHECK_DELAY_MS = 350;

export function conflictMessage(field: 'sku' | 'barcode', conflict: CodeConflict): string {
  const label = field === 'sku' ? 'SKU' : 'Código de barras';
  const archived = conflict.is_active ? '' : ' (desactivado)';
  return `${label} ya está en uso por ${conflict.name}${archived}. Si es el mismo producto, edita el existente en vez de crear uno nuevo.`;
}

export function useCodeCheck(sku: string, barcode: string, excludeId: number | null): string[] {
  const [check, setCheck] = useState<CodeCheck | null>(null);
  // The codes the form opened with are the product's own: nothing to check until one changes.
  const opened = useRef({ sku, barcode, changed: false });
  useEffect(() => {
    const skuText = sku.trim();
    const barcodeText = barcode.trim();
    setCheck(null);
    if (!opened.current.changed) {
      if (sku === opened.current.sku && barcode === opened.current.barcode) return;
      opened.current.changed = true;
    }
    if (skuText === '' && barcodeText === '') return;
    let current = true;
    const timer = setTimeout(() => {
      checkProductCodes({
        sku: skuText || undefined,
        barcode: barcodeText || undefined,
        excludeId: excludeId ?? undefined,
      }).then(
        (answer) => current && setCheck(answer),
        // A failed check leaves no warning.
        () => undefined,
      );
    }, CODE_CHECK_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [sku, barcode, excludeId]);
  const messages: string[] = [];
  if (check?.sku_conflict) messages.push(conflictMessage('sku', check.sku_conflict));
  if (check?.barcode_conflict) messages.push(conflictMessage('barcode', check.barcode_conflict));
  return messages;
}
