// "Foto del producto": a product's photo set from the list, saved at each change.
import { useState } from 'react';
import { errorMessage } from '../core/session';
import { useToast } from '../core/Toast';
import { Dialog } from '../selling/Dialog';
import { setProductQuickImage, updateProduct } from './api';
import { PhotoField } from './PhotoField';
import type { Product } from './types';

export function QuickPhotoDialog({
  product,
  owner,
  onClose,
  onChanged,
}: {
  product: Product;
  owner: boolean;
  onClose: () => void;
  onChanged: (imageUrl: string | null) => void;
}) {
  const toast = useToast();
  const [value, setValue] = useState(product.image_url ?? '');
  const [saving, setSaving] = useState(false);
  const save = async (next: string) => {
    const imageUrl = next === '' ? null : next;
    setSaving(true);
    try {
      if (owner) await updateProduct(product.id, { image_url: imageUrl });
      else await setProductQuickImage(product.id, imageUrl);
      setValue(next);
      onChanged(imageUrl);
    } catch (failure) {
      toast.show(errorMessage(failure, 'No se pudo guardar la foto.'), 'err');
    } finally {
      setSaving(false);
    }
  };
  return (
    <Dialog title="Foto del producto" onClose={onClose}>
      <p>{product.name}</p>
      <PhotoField value={value} onChange={(next) => void save(next)} label={product.name} />
      <div className="sales-dialog__actions">
        <button type="button" className="inv-button inv-button--primary" disabled={saving} onClick={onClose}>
          {saving ? 'Guardando…' : 'Listo'}
        </button>
      </div>
    </Dialog>
  );
}
