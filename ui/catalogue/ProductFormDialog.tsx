// The product form: a new product or every field of an existing one. A failed save keeps the
// dialog open with everything as typed.
import { type ReactNode, useEffect, useId, useState } from 'react';
import { formatMoney } from '../core/money';
import { PesoInput } from '../core/PesoInput';
import { errorMessage, useSession } from '../core/session';
import { Dialog } from '../selling/Dialog';
import { createProduct, getCategoryMargins, listCategories, updateProduct } from './api';
import { CHECK_DIGIT_WARNING, hasWrongCheckDigit, internalBarcode } from './barcode';
import { CategoriesEditor } from './CategoriesEditor';
import { MEASUREMENT_UNITS, SALE_UNITS, sizeHint, weightHint } from './formHints';
import { PhotoField } from './PhotoField';
import { buildProductBody, initialForm, type ProductFormState, saleSummary } from './productForm';
import { SupplierPicker } from './SupplierPicker';
import { marginFor, suggestedPrice } from './suggestedPrice';
import type { Connector, Product, StockBranch } from './types';
import { useCodeCheck } from './useCodeCheck';

function Field({ label, hint, children, id }: { label: string; hint?: string; children: ReactNode; id: string }) {
  return (
    <div className="inv-field">
      <label htmlFor={id}>{label}</label>
      {children}
      {hint && <span className="inv-muted">{hint}</span>}
    </div>
  );
}

export function ProductFormDialog({
  mode,
  product,
  branches,
  connectors,
  onClose,
  onSaved,
}: {
  mode: 'create' | 'edit';
  product: Product | null;
  branches: StockBranch[];
  connectors: Connector[];
  onClose: () => void;
  onSaved: (saved: Product) => void;
}) {
  const { company } = useSession();
  const companyId = typeof company?.id === 'number' ? company.id : null;
  const ids = useId();
  const id = (name: string) => `${ids}-${name}`;
  const [state, setState] = useState<ProductFormState>(() =>
    initialForm(mode === 'edit' ? product : null, {
      companyId,
      defaultMeasurementUnit:
        typeof company?.default_measurement_unit === 'string' ? company.default_measurement_unit : '',
      branches,
    }),
  );
  const [known, setKnown] = useState<string[]>([]);
  const [margins, setMargins] = useState<Record<string, number>>({});
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [saleOpen, setSaleOpen] = useState(false);
  const set = (patch: Partial<ProductFormState>) => setState((now) => ({ ...now, ...patch }));

  useEffect(() => {
    let current = true;
    // Both are aids: without them there are no suggestions.
    listCategories()
      .then((names) => current && setKnown(Array.isArray(names) ? names : []))
      .catch(() => undefined);
    getCategoryMargins()
      .then((found) => current && setMargins(found))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, []);

  const editingId = mode === 'edit' && product ? product.id : null;
  const conflicts = useCodeCheck(state.sku, state.barcodeMode === 'manual' ? state.barcode : '', editingId);
  const bulk = state.saleMode === 'bulk';
  const unit = state.saleUnit || 'g';
  const primary = state.categories.find((entry) => entry.is_primary)?.name ?? null;
  const margin = marginFor(margins, primary);
  const suggestion = suggestedPrice(state.cost, margin);
  const internal = editingId !== null ? internalBarcode(companyId, editingId) : null;
  const webStore = connectors.some(
    (connector) => connector.is_active && (connector.type === 'woocommerce' || connector.type === 'shopify'),
  );

  const save = async () => {
    const result = buildProductBody(state, mode);
    if (!result.ok) {
      setFailure(result.message);
      return;
    }
    setFailure(null);
    setSaving(true);
    try {
      const saved =
        mode === 'edit' && product ? await updateProduct(product.id, result.body) : await createProduct(result.body);
      onSaved(saved);
    } catch (error) {
      setFailure(errorMessage(error, 'Error inesperado.'));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog
      title={mode === 'edit' && product ? `Editar · ${product.name}` : 'Nuevo producto'}
      onClose={() => !saving && onClose()}
      className="inv-dialog--form"
    >
      <form
        className="product-form"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <section className="product-form__section">
          <h3>Imagen</h3>
          <PhotoField value={state.imageUrl} onChange={(imageUrl) => set({ imageUrl })} label={state.name || null} />
        </section>

        <section className="product-form__section">
          <h3>Datos básicos</h3>
          <Field label="SKU" id={id('sku')} hint="Código interno único en tu empresa.">
            <input
              id={id('sku')}
              autoFocus
              required
              value={state.sku}
              onChange={(event) => set({ sku: event.target.value })}
            />
          </Field>
          {state.barcodeMode === 'auto' ? (
            <div className="inv-field">
              <span id={id('barcode-label')}>Código de barras</span>
              <output aria-labelledby={id('barcode-label')}>
                {internal ?? 'Se genera automáticamente al guardar'}
              </output>
              <button
                type="button"
                className="inv-button inv-button--link"
                onClick={() => set({ barcodeMode: 'manual' })}
              >
                Ingresar / escanear código
              </button>
            </div>
          ) : (
            <Field label="Código de barras" id={id('barcode')}>
              <input
                id={id('barcode')}
                placeholder="EAN-13 / GTIN del proveedor"
                value={state.barcode}
                onChange={(event) => set({ barcode: event.target.value })}
              />
              <button
                type="button"
                className="inv-button inv-button--link"
                onClick={() => set({ barcodeMode: 'auto', barcode: '' })}
              >
                Usar código automático
              </button>
              {hasWrongCheckDigit(state.barcode) && <span className="inv-notice">{CHECK_DIGIT_WARNING}</span>}
            </Field>
          )}
          {conflicts.map((message) => (
            <p key={message} className="inv-notice" role="status">
              {message}
            </p>
          ))}
          <Field label="Nombre" id={id('name')}>
            <input
              id={id('name')}
              required
              value={state.name}
              onChange={(event) => set({ name: event.target.value })}
            />
          </Field>
          <CategoriesEditor value={state.categories} onChange={(categories) => set({ categories })} known={known} />
          <Field label="Marca" id={id('brand')}>
            <input id={id('brand')} value={state.brand} onChange={(event) => set({ brand: event.target.value })} />
          </Field>
          <Field label="Descripción" id={id('description')}>
            <textarea
              id={id('description')}
              rows={3}
              value={state.description}
              onChange={(event) => set({ description: event.target.value })}
            />
          </Field>
          <div className="product-form__pair">
            <Field label="Peso / cantidad (opcional)" id={id('weight')} hint={weightHint(company?.industry)}>
              <input
                id={id('weight')}
                inputMode="decimal"
                value={state.measurementValue}
                onChange={(event) => set({ measurementValue: event.target.value })}
              />
            </Field>
            <Field label="Unidad" id={id('unit')}>
              <select
                id={id('unit')}
                value={state.measurementUnit}
                onChange={(event) => set({ measurementUnit: event.target.value })}
              >
                {MEASUREMENT_UNITS.map(([value, label]) => (
                  <option key={value} value={value}>
                    {label}
                  </option>
                ))}
              </select>
            </Field>
          </div>
          <Field label="Talla / Medida (opcional)" id={id('size')} hint={sizeHint(primary)}>
            <input id={id('size')} value={state.size} onChange={(event) => set({ size: event.target.value })} />
          </Field>
        </section>

        <section className="product-form__section">
          <h3>Precios</h3>
          <div className="product-form__pair">
            <div>
              <PesoInput
                label={bulk ? `Costo por ${unit} (CLP)` : 'Costo (CLP)'}
                value={state.cost}
                onChange={(cost) => set({ cost })}
              />
              <span className="inv-muted">{bulk ? `Lo que te cuesta cada ${unit}.` : 'Lo que te cuesta a ti.'}</span>
              {suggestion !== null && <span className="inv-muted"> → {formatMoney(suggestion)}</span>}
            </div>
            <div>
              <PesoInput
                label={bulk ? `Precio por ${unit} (CLP)` : 'Precio público (CLP)'}
                value={state.price}
                required
                onChange={(price) => set({ price })}
              />
              <span className="inv-muted">
                {bulk
                  ? `Con IVA incluido — lo que paga el cliente por cada ${unit}.`
                  : 'Con IVA incluido — lo que paga el cliente.'}
              </span>
              {suggestion !== null && suggestion !== state.price && (
                <button
                  type="button"
                  className="inv-button inv-button--small"
                  title={`Margen ${margin}% × costo $${state.cost}`}
                  onClick={() => set({ price: suggestion })}
                >
                  Sugerido: {formatMoney(suggestion)}
                </button>
              )}
            </div>
          </div>
          <p>
            {(state.price ?? 0) > 0
              ? `Utilidad bruta ${bulk ? `por ${unit}` : 'por unidad'}: ${formatMoney((state.price ?? 0) - (state.cost ?? 0))} (antes de IVA)`
              : 'Utilidad bruta: —'}
          </p>
        </section>

        <section className="product-form__section">
          <button
            type="button"
            className="product-form__fold"
            aria-expanded={saleOpen}
            onClick={() => setSaleOpen(!saleOpen)}
          >
            <span className="product-form__fold-title">Cómo se vende este producto</span>
            {!saleOpen && <span className="inv-muted"> {saleSummary(state)}</span>}
          </button>
          {saleOpen && (
            <div>
              <fieldset className="inv-fieldset">
                <legend>Cómo lo tienes</legend>
                {(
                  [
                    ['count', 'Lo tengo hecho y cuento las unidades', true, false],
                    ['custom', 'Lo tengo hecho y además lo hago a medida', true, true],
                    ['order', 'Se hace a pedido, o es un servicio', false, false],
                  ] as const
                ).map(([key, label, tracks, custom]) => (
                  <label key={key} className="inv-check">
                    <input
                      type="radio"
                      name={id('how')}
                      checked={state.tracksStock === tracks && (tracks ? state.madeToOrder === custom : true)}
                      onChange={() => set({ tracksStock: tracks, madeToOrder: custom })}
                    />
                    {label}
                  </label>
                ))}
              </fieldset>
              <label className="inv-check">
                <input
                  type="checkbox"
                  checked={state.isAddon}
                  onChange={(event) => set({ isAddon: event.target.checked })}
                />
                Se vende solo como complemento
              </label>
              <label className="inv-check">
                <input
                  type="checkbox"
                  checked={bulk}
                  onChange={(event) => set({ saleMode: event.target.checked ? 'bulk' : 'unit' })}
                />
                Se vende por cantidad variable (granel) <span className="inv-tag">No sincroniza con web</span>
              </label>
              {bulk && (
                <Field label="Unidad de venta" id={id('sale-unit')}>
                  <select id={id('sale-unit')} value={unit} onChange={(event) => set({ saleUnit: event.target.value })}>
                    {SALE_UNITS.map(([value, label]) => (
                      <option key={value} value={value}>
                        {label}
                      </option>
                    ))}
                  </select>
                </Field>
              )}
              <label className="inv-check">
                <input
                  type="checkbox"
                  checked={state.isFeatured}
                  onChange={(event) => set({ isFeatured: event.target.checked })}
                />
                Destacarlo en el POS
              </label>
              <Field label="Máximo por pedido" id={id('max')}>
                <input
                  id={id('max')}
                  type="number"
                  min={1}
                  step={1}
                  placeholder="Sin tope"
                  value={state.maxPerOrder}
                  onChange={(event) => set({ maxPerOrder: event.target.value })}
                />
              </Field>
            </div>
          )}
        </section>

        <section className="product-form__section">
          <h3>Stock por sucursal</h3>
          {!state.tracksStock ? (
            <p>
              Este producto no lleva inventario, así que no hay cantidades que cargar. Si vuelves a marcarlo como
              inventariado, el stock que tenía sigue ahí.
            </p>
          ) : state.stocks.length === 0 ? (
            <p>No hay sucursales configuradas todavía.</p>
          ) : (
            <table className="product-form__stock">
              <thead>
                <tr>
                  <th scope="col">Sucursal</th>
                  <th scope="col">{bulk ? `Cantidad (${unit})` : 'Cantidad'}</th>
                  <th scope="col">Avisar si baja de</th>
                </tr>
              </thead>
              <tbody>
                {state.stocks.map((line, index) => {
                  const update = (patch: Partial<typeof line>) =>
                    setState((now) => ({
                      ...now,
                      stocks: now.stocks.map((other, at) => (at === index ? { ...other, ...patch } : other)),
                    }));
                  return (
                    <tr key={line.branchId}>
                      <th scope="row">{line.branchName}</th>
                      <td>
                        <input
                          aria-label={`Cantidad en ${line.branchName}`}
                          inputMode={bulk ? 'decimal' : 'numeric'}
                          value={line.quantity}
                          onChange={(event) =>
                            update({ quantity: bulk ? event.target.value : event.target.value.replace(/[^\d-]/g, '') })
                          }
                        />
                      </td>
                      <td>
                        <input
                          aria-label={`Avisar si baja de, en ${line.branchName}`}
                          inputMode="decimal"
                          value={line.reorderPoint}
                          onChange={(event) => update({ reorderPoint: event.target.value })}
                        />
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
        </section>

        <section className="product-form__section">
          <h3>Proveedor</h3>
          <SupplierPicker value={state.supplierId} onChange={(supplierId) => set({ supplierId })} />
        </section>

        <section className="product-form__section">
          <h3>Atributos</h3>
          {state.attributes.length === 0 ? (
            <p className="inv-muted">
              Sin atributos. Suma material, color, tipo, talla… o deja que la IA los proponga al subir foto.
            </p>
          ) : (
            <ul className="product-form__attributes">
              {state.attributes.map((row, index) => {
                const update = (patch: Partial<typeof row>) =>
                  setState((now) => ({
                    ...now,
                    attributes: now.attributes.map((other, at) => (at === index ? { ...other, ...patch } : other)),
                  }));
                return (
                  // biome-ignore lint/suspicious/noArrayIndexKey: rows are edited in place and only removed by their own button
                  <li key={index} className="product-form__pair">
                    <input
                      aria-label={`Atributo ${index + 1}`}
                      placeholder="ej. material"
                      value={row.key}
                      onChange={(event) => update({ key: event.target.value })}
                    />
                    <input
                      aria-label={`Valor del atributo ${index + 1}`}
                      placeholder="ej. Plata 925"
                      value={row.value}
                      onChange={(event) => update({ value: event.target.value })}
                    />
                    <button
                      type="button"
                      className="inv-button inv-button--small"
                      onClick={() => set({ attributes: state.attributes.filter((_, at) => at !== index) })}
                    >
                      Quitar atributo
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
          <button
            type="button"
            className="inv-button"
            onClick={() => set({ attributes: [...state.attributes, { key: '', value: '' }] })}
          >
            Agregar atributo
          </button>
        </section>

        {webStore && (
          <p className="inv-notice">
            {product?.external_product_id
              ? 'Este producto ya está en tu tienda web. '
              : 'Este producto aún no está en tu tienda web. '}
            Publícalo o gestiónalo con el botón de tienda online (el globo) en la lista de inventario.
          </p>
        )}

        {failure && (
          <p className="inv-notice inv-notice--err" role="alert">
            {failure}
          </p>
        )}
        <div className="sales-dialog__actions">
          <button type="button" className="inv-button" disabled={saving} onClick={onClose}>
            Cancelar
          </button>
          <button type="submit" className="inv-button inv-button--primary" disabled={saving}>
            {saving ? 'Guardando…' : mode === 'edit' ? 'Guardar cambios' : 'Crear producto'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
