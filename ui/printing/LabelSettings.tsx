// The label half of the printing settings: the label printer per branch, the label size, what the
// label shows (with exceptions per category), the font scales and the margins.
import { type ReactNode, useId } from 'react';
import type { Branch } from '../core/api/auth';
import { DOWNLOAD_PAGE_URL } from '../host/config';
import { PrinterRows } from './PrinterRows';
import {
  type BarcodeTextPosition,
  LABEL_FIELDS,
  LABEL_SIZES,
  type LabelField,
  labelMillimetres,
  type PrintingForm,
  steppedEntry,
  toggleField,
} from './settingsModel';
import { NumberEntry, Section } from './settingsParts';

export interface LabelSettingsProps {
  form: PrintingForm;
  update: (patch: Partial<PrintingForm>) => void;
  setPrinter: (branchId: number, name: string) => void;
  branches: readonly Branch[];
  selectedBranchId: number | null;
  hostPresent: boolean;
  printers: readonly string[];
  refreshButton: ReactNode;
  /** null while loading. */
  categories: string[] | null;
}

export function LabelSettings(props: LabelSettingsProps) {
  const { form, update, hostPresent } = props;
  return (
    <section className="printing-half" aria-labelledby="printing-labels-heading">
      <h2 id="printing-labels-heading">Etiquetas de productos</h2>
      <p className="printing-muted">Las etiquetas con código de barras que imprimes desde el inventario.</p>
      {!hostPresent && (
        <p className="printing-notice">
          <strong>Estás usando Quelmora en el navegador.</strong> En este modo no podemos listar las impresoras
          conectadas a tu PC — el botón "Imprimir" del inventario abrirá el diálogo de impresión del navegador para que
          elijas tu impresora cada vez. Si quieres impresión con un click,{' '}
          <a href={DOWNLOAD_PAGE_URL} target="_blank" rel="noopener noreferrer">
            descarga la app de escritorio
          </a>
          .
        </p>
      )}
      <LabelPrinterSection {...props} />
      <LabelContentSection form={form} update={update} categories={props.categories} />
      <LabelScaleSection form={form} update={update} />
      <LabelMarginSection form={form} update={update} />
    </section>
  );
}

function LabelPrinterSection({
  form,
  update,
  setPrinter,
  branches,
  selectedBranchId,
  hostPresent,
  printers,
  refreshButton,
}: LabelSettingsProps) {
  const sizeId = useId();
  const names: Record<number, string> = {};
  for (const [id, value] of Object.entries(form.printers)) names[Number(id)] = value.label;
  return (
    <Section
      title="Impresora y tamaño de etiqueta"
      description="Qué etiquetadora usar y qué tamaño físico de etiqueta tiene cargada."
    >
      <p>
        Cada sucursal imprime sus etiquetas en la etiquetadora de <strong>su propio computador</strong>. Configura la de
        cada sucursal desde el PC donde está instalada.
        {!hostPresent && (
          <>
            {' En el navegador no se puede listar — '}
            <a href={DOWNLOAD_PAGE_URL} target="_blank" rel="noopener noreferrer">
              descarga la app de escritorio
            </a>
          </>
        )}
      </p>
      {refreshButton}
      <PrinterRows
        kind="label"
        branches={branches}
        selectedBranchId={selectedBranchId}
        hostPresent={hostPresent}
        printers={printers}
        names={names}
        onChange={setPrinter}
      />
      <p className="printing-muted">
        Si la etiquetadora soporta ZPL (Zebra, GoDEX), la etiqueta sale con 1 click. En blanco, se abre el diálogo PDF
        del navegador. Para una sucursal cuya etiquetadora está en otro PC, usa “Escribir nombre a mano” con el nombre
        EXACTO. Usa “Probar etiqueta” para sacar una etiqueta de prueba: si sale “QUELMORA EPL OK” en vez de “ZPL OK”,
        aprieta “Normalizar a ZPL” y vuelve a probar.
      </p>
      <label className="printing-field" htmlFor={sizeId}>
        Tamaño de etiqueta
      </label>
      <select id={sizeId} value={form.label_size} onChange={(event) => update({ label_size: event.target.value })}>
        {LABEL_SIZES.map((size) => (
          <option key={size.value} value={size.value}>
            {`${size.label} — ${size.hint}`}
          </option>
        ))}
      </select>
      <p className="printing-muted">Tiene que coincidir con la etiqueta física que cargaste en la impresora.</p>
      {form.label_size === 'custom' && (
        <div className="printing-custom-size">
          <strong>Medida exacta de tu etiqueta</strong>
          <p className="printing-muted">
            Mide el rollo con una regla y pon ancho y alto en milímetros. Es una etiqueta rectangular simple (no joyera
            de doble cara). Rango 5–200 mm.
          </p>
          <NumberEntry
            label="ancho ×"
            value={form.label_custom_width_mm}
            step={0.5}
            min={5}
            max={200}
            apply={(text) => {
              const value = labelMillimetres(text);
              update({ label_custom_width_mm: value });
              return value;
            }}
          />
          <NumberEntry
            label="alto"
            suffix="mm"
            value={form.label_custom_height_mm}
            step={0.5}
            min={5}
            max={200}
            apply={(text) => {
              const value = labelMillimetres(text);
              update({ label_custom_height_mm: value });
              return value;
            }}
          />
        </div>
      )}
    </Section>
  );
}

function FieldChecks({
  fields,
  onChange,
  name,
}: {
  fields: readonly LabelField[];
  onChange: (fields: LabelField[]) => void;
  name: string;
}) {
  return (
    <fieldset className="label-fields">
      <legend className="visually-hidden">{name}</legend>
      {LABEL_FIELDS.map((field) => (
        <label key={field.value} className="printing-check">
          <input
            type="checkbox"
            checked={fields.includes(field.value)}
            onChange={(event) => onChange(toggleField(fields, field.value, event.target.checked))}
          />
          <span>
            {field.label}
            <span className="printing-check__hint">{field.hint}</span>
          </span>
        </label>
      ))}
    </fieldset>
  );
}

function LabelContentSection({ form, update, categories }: Pick<LabelSettingsProps, 'form' | 'update' | 'categories'>) {
  const addId = useId();
  const exceptions = Object.entries(form.label_category_overrides);
  const available = (categories ?? []).filter((category) => !(category in form.label_category_overrides));
  const setException = (category: string, fields: LabelField[]) =>
    update({ label_category_overrides: { ...form.label_category_overrides, [category]: fields } });
  const removeException = (category: string) => {
    const next = { ...form.label_category_overrides };
    delete next[category];
    update({ label_category_overrides: next });
  };
  return (
    <Section
      title="Contenido de la etiqueta"
      description="Qué información aparece en la cara A, con excepciones por categoría."
    >
      <p className="printing-muted">
        El código de barras y su número siempre van en la cara B. Acá eliges qué información aparece en la cara A (la
        que el cliente ve al mirar el producto). Si una categoría necesita algo distinto, agregas una excepción más
        abajo.
      </p>
      <h4>Por default para todos los productos</h4>
      <FieldChecks
        name="Por default para todos los productos"
        fields={form.label_default_fields}
        onChange={(fields) => update({ label_default_fields: fields })}
      />
      <h4>Excepciones por categoría</h4>
      {available.length > 0 && (
        <select
          id={addId}
          aria-label="+ Agregar excepción para…"
          value=""
          onChange={(event) => {
            if (event.target.value !== '') setException(event.target.value, [...form.label_default_fields]);
          }}
        >
          <option value="">+ Agregar excepción para…</option>
          {available.map((category) => (
            <option key={category} value={category}>
              {category}
            </option>
          ))}
        </select>
      )}
      {exceptions.map(([category, fields]) => (
        <div key={category} className="label-exception">
          <div className="label-exception__head">
            <strong>{category}</strong>
            <button type="button" className="printing-link" onClick={() => removeException(category)}>
              Quitar excepción
            </button>
          </div>
          <FieldChecks name={category} fields={fields} onChange={(next) => setException(category, next)} />
        </div>
      ))}
      <p className="printing-muted">
        Útil cuando una categoría necesita campos distintos al default. Ej: los productos de oro suelen mostrar el peso
        en gramos en lugar del precio (que fluctúa).
      </p>
      {exceptions.length === 0 && (
        <p className="printing-muted">
          {categories === null
            ? 'Cargando categorías…'
            : categories.length === 0
              ? 'No hay categorías cargadas todavía. Cuando crees productos con categoría, podrás definir excepciones acá.'
              : 'Sin excepciones: todas las categorías usan el default.'}
        </p>
      )}
    </Section>
  );
}

function ScaleField({ label, value, onChange }: { label: string; value: number; onChange: (value: number) => void }) {
  const id = useId();
  const percent = Math.round(value * 100);
  return (
    <div className="printing-scale">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type="range"
        min={20}
        max={200}
        step={5}
        value={percent}
        onChange={(event) => onChange(Number(event.target.value) / 100)}
      />
      <NumberEntry
        label={`${label} (%)`}
        value={percent}
        step={5}
        min={20}
        max={200}
        suffix="%"
        apply={(text) => {
          const next = steppedEntry(text, 20, 200, 5);
          if (next !== null) onChange(next / 100);
          return next;
        }}
      />
    </div>
  );
}

const BARCODE_POSITIONS: ReadonlyArray<{ value: BarcodeTextPosition; label: string }> = [
  { value: 'above', label: 'Arriba del código (default)' },
  { value: 'below', label: 'Abajo del código' },
  { value: 'hidden', label: 'No mostrar (confiar en la impresora)' },
];

function LabelScaleSection({ form, update }: Pick<LabelSettingsProps, 'form' | 'update'>) {
  return (
    <Section
      title="Tamaño del texto y código de barras"
      description="Escala de fuentes por cara y dónde va el número del código."
    >
      <p className="printing-muted">
        Multiplicador del tamaño de fuentes en cada cara. <strong>100%</strong> es el default — queda perfecto en una
        Zebra GK888t. Si tu impresora renderiza fuentes más finitas (GoDEX, TSC, etc.) sube a <strong>115–125%</strong>{' '}
        para que el texto se vea más grueso y respire mejor. El contenido se centra dentro de cada cara, así escalar no
        descalibra el layout.
      </p>
      <ScaleField
        label="Cara A (nombre, precio, etc.)"
        value={form.label_face_a_scale}
        onChange={(value) => update({ label_face_a_scale: value })}
      />
      <ScaleField
        label="Cara B (código de barras)"
        value={form.label_face_b_scale}
        onChange={(value) => update({ label_face_b_scale: value })}
      />
      <fieldset className="printing-radios">
        <legend>Número del código de barras</legend>
        {BARCODE_POSITIONS.map((position) => (
          <label key={position.value} className="printing-check">
            <input
              type="radio"
              name="label-barcode-text-position"
              checked={form.label_barcode_text_position === position.value}
              onChange={() => update({ label_barcode_text_position: position.value })}
            />
            <span>{position.label}</span>
          </label>
        ))}
      </fieldset>
      <p className="printing-muted">
        Si tu impresora dibuja el número por sí sola dentro del código de barras (cosa común en GoDEX y TSC) elige{' '}
        <strong>No mostrar</strong> para evitar que se superponga con el que dibuja Quelmora.
      </p>
    </Section>
  );
}

const MARGINS = [
  ['label_margin_top_mm', 'Margen superior'],
  ['label_margin_bottom_mm', 'Margen inferior'],
  ['label_margin_left_mm', 'Margen izquierdo'],
  ['label_margin_right_mm', 'Margen derecho'],
] as const;

function LabelMarginSection({ form, update }: Pick<LabelSettingsProps, 'form' | 'update'>) {
  return (
    <Section title="Ajuste físico (márgenes)" description="Corrige la impresión corrida hacia un lado, en milímetros.">
      <p className="printing-muted">
        Cada impresora térmica calibra distinto el cero. Si tu impresión sale corrida hacia un lado, ajusta los márgenes
        en milímetros. Valores positivos empujan hacia adentro; negativos hacia el borde. Rango ±10 mm.
      </p>
      <div className="printing-margins">
        {MARGINS.map(([field, label]) => (
          <NumberEntry
            key={field}
            label={label}
            suffix="mm"
            value={form[field]}
            step={0.5}
            min={-10}
            max={10}
            apply={(text) => {
              const next = steppedEntry(text, -10, 10, 0.5);
              if (next !== null) update({ [field]: next });
              return next;
            }}
          />
        ))}
      </div>
      <p className="printing-muted">
        Si tu impresión queda <strong>muy arriba</strong>, sube el margen superior (ej. 1 mm). Si queda{' '}
        <strong>muy a la derecha</strong>, sube el margen derecho. Haz pruebas de a 0.5 mm hasta calzar.
      </p>
    </Section>
  );
}
