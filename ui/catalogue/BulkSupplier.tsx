// Assigning one supplier to many products: the selection bar over the list and the dialog.
import { useState } from 'react';
import { errorMessage } from '../core/session';
import { useToast } from '../core/Toast';
import { Dialog } from '../selling/Dialog';
import { bulkSetProductSupplier, listProducts, type ProductFilters } from './api';
import { SupplierPicker } from './SupplierPicker';
import type { Product } from './types';

/** "Marcar los {n} del filtro" fetches the filter's products; beyond this many it is not offered. */
const MARK_ALL_LIMIT = 1000;
const MARK_PAGE_SIZE = 200;

export function SelectionBar({
  selection,
  pageItems,
  filters,
  total,
  onSelect,
  onCancel,
  onAssign,
}: {
  selection: Map<number, Product>;
  pageItems: Product[];
  filters: ProductFilters;
  total: number;
  onSelect: (selection: Map<number, Product>) => void;
  onCancel: () => void;
  onAssign: () => void;
}) {
  const toast = useToast();
  const [marking, setMarking] = useState(false);
  const n = selection.size;
  const allOnPage = pageItems.every((product) => selection.has(product.id));
  const markAll = async () => {
    setMarking(true);
    try {
      const next = new Map(selection);
      for (let page = 1; ; page++) {
        const found = await listProducts({ ...filters, sort: 'recent', page, pageSize: MARK_PAGE_SIZE });
        for (const product of found.items) next.set(product.id, product);
        if (page >= found.pages) break;
      }
      onSelect(next);
    } catch (failure) {
      toast.show(errorMessage(failure, 'No se pudo cargar el catálogo.'), 'err');
    } finally {
      setMarking(false);
    }
  };
  return (
    <section className="inv-selection" aria-label="Selección de productos">
      <strong>{n === 1 ? '1 seleccionado' : `${n} seleccionados`}</strong>
      <span>
        {n === 0 ? 'Marca los productos que le compras al mismo proveedor.' : 'Elige el proveedor y se asigna a todos.'}
      </span>
      {total <= MARK_ALL_LIMIT && (!allOnPage || n < total) && (
        <button type="button" className="inv-button inv-button--link" disabled={marking} onClick={markAll}>
          Marcar los {total} del filtro
        </button>
      )}
      <button type="button" className="inv-button" onClick={onCancel}>
        Cancelar
      </button>
      {n > 0 && (
        <button type="button" className="inv-button inv-button--primary" onClick={onAssign}>
          Asignar proveedor
        </button>
      )}
    </section>
  );
}

export function BulkSupplierDialog({
  products,
  onClose,
  onAssigned,
}: {
  products: Product[];
  onClose: () => void;
  onAssigned: () => void;
}) {
  const toast = useToast();
  const [supplierId, setSupplierId] = useState<number | null>(null);
  const [saving, setSaving] = useState(false);
  const n = products.length;
  const k = products.filter((product) => product.supplier_id).length;
  const assign = async () => {
    setSaving(true);
    try {
      const answer = await bulkSetProductSupplier(
        products.map((product) => product.id),
        supplierId ?? 0,
      );
      const updated = answer.updated;
      const message = answer.supplier_name
        ? updated === 1
          ? `1 producto ahora se pide a ${answer.supplier_name}.`
          : `${updated} productos ahora se piden a ${answer.supplier_name}.`
        : updated === 1
          ? '1 producto sin proveedor.'
          : `${updated} productos sin proveedor.`;
      toast.show(message, 'ok');
      onAssigned();
    } catch (failure) {
      toast.show(errorMessage(failure, 'No se pudo asignar el proveedor.'), 'err');
    } finally {
      setSaving(false);
    }
  };
  return (
    <Dialog title="Asignar proveedor" onClose={onClose}>
      <p>
        {n === 1
          ? '1 producto marcado. Elige a quién se le pide.'
          : `${n} productos marcados. Elige a quién se les pide.`}
      </p>
      <SupplierPicker value={supplierId} onChange={setSupplierId} />
      {k > 0 && (
        <p className="inv-notice">
          {k} de {n} ya tenía proveedor asignado. {k === 1 ? 'Se reemplaza' : 'Se reemplazan'} por el que elijas.
        </p>
      )}
      {supplierId === null && (
        <p className="inv-muted">Sin elegir ninguno, los productos marcados quedan sin proveedor.</p>
      )}
      <div className="sales-dialog__actions">
        <button type="button" className="inv-button" onClick={onClose}>
          Cancelar
        </button>
        <button type="button" className="inv-button inv-button--primary" disabled={saving} onClick={assign}>
          {saving ? 'Asignando…' : `Asignar a ${n}`}
        </button>
      </div>
    </Dialog>
  );
}
