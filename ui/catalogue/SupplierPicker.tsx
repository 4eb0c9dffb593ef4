// Choosing a product's supplier, with the creation of a new one in place.
import { useEffect, useId, useState } from 'react';
import { errorMessage } from '../core/session';
import { useToast } from '../core/Toast';
import { createSupplier, listSuppliersFull } from './api';
import type { Supplier } from './types';

export function SupplierPicker({
  value,
  onChange,
  label = 'Proveedor',
}: {
  value: number | null;
  onChange: (supplierId: number | null) => void;
  label?: string;
}) {
  const toast = useToast();
  const selectId = useId();
  const [suppliers, setSuppliers] = useState<Supplier[] | null>(null);
  const [creating, setCreating] = useState(false);
  const [name, setName] = useState('');
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let current = true;
    listSuppliersFull()
      .then((found) => current && setSuppliers(found))
      // The list is an aid: without it only "Sin proveedor" and "Nuevo" remain.
      .catch(() => current && setSuppliers([]));
    return () => {
      current = false;
    };
  }, []);

  const create = async () => {
    if (name.trim() === '' || saving) return;
    setSaving(true);
    try {
      const supplier = await createSupplier(name);
      setSuppliers((now) => [...(now ?? []), supplier]);
      onChange(supplier.id);
      setCreating(false);
      setName('');
    } catch (failure) {
      toast.show(errorMessage(failure, 'No se pudo crear el proveedor.'), 'err');
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="inv-supplier">
      <label htmlFor={selectId}>{label}</label>
      <div className="inv-supplier__row">
        <select
          id={selectId}
          value={value ?? ''}
          disabled={suppliers === null}
          onChange={(event) => onChange(event.target.value === '' ? null : Number(event.target.value))}
        >
          {suppliers === null ? (
            <option value={value ?? ''}>Cargando…</option>
          ) : (
            <>
              <option value="">Sin proveedor</option>
              {suppliers.map((supplier) => (
                <option key={supplier.id} value={supplier.id}>
                  {supplier.name}
                </option>
              ))}
            </>
          )}
        </select>
        {!creating && (
          <button type="button" className="inv-button" onClick={() => setCreating(true)}>
            Nuevo
          </button>
        )}
      </div>
      {creating && (
        <div className="inv-supplier__row">
          <input
            // biome-ignore lint/a11y/noAutofocus: the field appears because the user asked for it
            autoFocus
            aria-label="Nombre del proveedor"
            placeholder="Nombre del proveedor"
            value={name}
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                void create();
              } else if (event.key === 'Escape') {
                event.preventDefault();
                event.stopPropagation();
                setCreating(false);
                setName('');
              }
            }}
          />
          <button type="button" className="inv-button" disabled={saving || name.trim() === ''} onClick={create}>
            {saving ? 'Guardando…' : 'Crear'}
          </button>
        </div>
      )}
    </div>
  );
}
