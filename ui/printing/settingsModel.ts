// The printing settings as the page edits them: read from the company and its branches with the
// defaults applied, compared with what is stored, and turned into what is sent back.
import type { Branch, Company } from '../core/api/auth';
import { trimmedOrNull } from '../core/text';

export type LabelField = 'name' | 'price' | 'measurement' | 'size' | 'material' | 'brand' | 'category';
export type BarcodeTextPosition = 'above' | 'below' | 'hidden';
export type PolicyAlign = 'left' | 'center';

export interface BranchPrinters {
  ticket: string;
  label: string;
}

export interface PrintingForm {
  ticket_line_spacing: number;
  ticket_paper_width: number;
  ticket_logo_scale: number;
  ticket_show_business_name: boolean;
  ticket_show_giro: boolean;
  ticket_bottom_feed: number;
  auto_print_ticket: boolean;
  ticket_copies: 1 | 2;
  ticket_footer_text: string;
  exchange_show_items: boolean;
  exchange_policy_text: string;
  exchange_policy_align: PolicyAlign;
  exchange_bottom_feed: number;
  exchange_validity_days: number;
  exchange_allow_cash_refund: boolean;
  work_order_footer_text: string;
  work_order_bottom_feed: number;
  label_size: string;
  label_custom_width_mm: number;
  label_custom_height_mm: number;
  label_default_fields: LabelField[];
  /** Category name → its own fields; an empty object stands for none. */
  label_category_overrides: Record<string, LabelField[]>;
  label_margin_top_mm: number;
  label_margin_bottom_mm: number;
  label_margin_left_mm: number;
  label_margin_right_mm: number;
  label_face_a_scale: number;
  label_face_b_scale: number;
  label_barcode_text_position: BarcodeTextPosition;
  /** Branch id → its printer names as typed. */
  printers: Record<number, BranchPrinters>;
}

export const TEXT_LIMIT = 1000;

export const DENSITY_LINE_SPACING: Record<string, number> = { saving: 24, compact: 28, normal: 34 };
const OTHER_DENSITY_LINE_SPACING = 30;

export const PAPER_PRESETS = [
  { label: '80 mm — estándar retail', mm: 80, columns: 42 },
  { label: '58 mm — POS chico / móvil', mm: 58, columns: 32 },
  { label: '76 mm — impresora de impacto', mm: 76, columns: 40 },
  { label: '112 mm — formato ancho', mm: 112, columns: 59 },
] as const;

export const LABEL_SIZES = [
  {
    value: 'medium_50x30',
    label: '50 × 30 mm rectangular',
    hint: 'Retail general. Tamaño estándar para ropa, almacén, ferretería, etc.',
  },
  { value: 'rectangular_40x25', label: '40 × 25 mm rectangular', hint: 'Retail compacto. Góndola, almacén, farmacia.' },
  { value: 'small_38x25', label: '38 × 25 mm rectangular', hint: 'Etiqueta chica genérica.' },
  { value: 'small_30x20', label: '30 × 20 mm rectangular', hint: 'Productos chicos / cosmética / accesorios.' },
  {
    value: 'square_25x25',
    label: '25 × 25 mm cuadrada',
    hint: 'Etiqueta cuadrada para frascos, tapas, productos pequeños.',
  },
  {
    value: 'rectangular_60x30',
    label: '60 × 30 mm rectangular',
    hint: 'Etiqueta amplia sin recortes. Buena para productos grandes o cajas.',
  },
  { value: 'large_100x50', label: '100 × 50 mm rectangular', hint: 'Pickup / cajas grandes / envío.' },
  {
    value: 'shipping_100x150',
    label: '100 × 150 mm envío',
    hint: 'Etiqueta grande tipo guía de despacho / paquetería.',
  },
  { value: 'a4_avery', label: 'A4 (hoja completa)', hint: 'Impresora láser/inkjet sin térmica dedicada.' },
  {
    value: 'custom',
    label: 'Personalizado (medida exacta)',
    hint: 'Define ancho y alto en mm si ningún preset calza con tu rollo.',
  },
  {
    value: 'jewelry_butterfly_55x12',
    label: '55 × 12 mm "Mariposa con aletas" (joyería)',
    hint: 'Etiqueta para joyería con doble cara y aletas adhesivas. Caras de 20×12mm c/u. Rollo comercial estándar Chile (Fenway).',
  },
  {
    value: 'jewelry_barbell_60x10',
    label: '60 × 10 mm joyero doble cara (joyería)',
    hint: 'Variante de etiqueta joyería con dimensiones distintas. Si tu rollo no es el Fenway, mide y ajusta.',
  },
] as const;

export const LABEL_FIELDS: ReadonlyArray<{ value: LabelField; label: string; hint: string }> = [
  { value: 'name', label: 'Nombre', hint: 'Recomendado siempre.' },
  { value: 'price', label: 'Precio', hint: 'Apagar para productos cuyo precio cambia frecuente (oro, plata, dólar).' },
  { value: 'measurement', label: 'Peso / cantidad', hint: 'Aparece la unidad del producto (g, ml, kg, etc.).' },
  { value: 'size', label: 'Talla / Medida', hint: 'Talla, calibre del anillo, largo de cadena, etc.' },
  { value: 'material', label: 'Material', hint: 'Del atributo "material" del producto.' },
  { value: 'brand', label: 'Marca', hint: 'Útil en retail con marcas relevantes.' },
  { value: 'category', label: 'Categoría', hint: 'Generalmente innecesario, ocupa espacio.' },
];

const LABEL_FIELD_VALUES = new Set<string>(LABEL_FIELDS.map((field) => field.value));
const DEFAULT_LABEL_FIELDS: LabelField[] = ['name', 'price', 'size'];

// ---- Reading what is stored ----------------------------------------------------------------------

function num(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function bool(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

function str(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function labelFields(value: unknown, fallback: LabelField[]): LabelField[] {
  if (!Array.isArray(value)) return [...fallback];
  return value.filter((field): field is LabelField => typeof field === 'string' && LABEL_FIELD_VALUES.has(field));
}

function overrides(value: unknown): Record<string, LabelField[]> {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return {};
  const result: Record<string, LabelField[]> = {};
  for (const [category, fields] of Object.entries(value as Record<string, unknown>)) {
    result[category] = labelFields(fields, []);
  }
  return result;
}

/** The line spacing shown: the stored one when set, else the one of the company's density. */
export function lineSpacingOf(company: Company): number {
  const stored = num(company.ticket_line_spacing, 0);
  if (stored > 0) return stored;
  const density = str(company.ticket_density) || 'saving';
  return DENSITY_LINE_SPACING[density] ?? OTHER_DENSITY_LINE_SPACING;
}

export function formFromStored(company: Company, branches: readonly Branch[]): PrintingForm {
  const printers: Record<number, BranchPrinters> = {};
  for (const branch of branches) {
    printers[branch.id] = { ticket: str(branch.ticket_printer_name), label: str(branch.label_printer_name) };
  }
  return {
    ticket_line_spacing: lineSpacingOf(company),
    ticket_paper_width: num(company.ticket_paper_width, 42),
    ticket_logo_scale: num(company.ticket_logo_scale, 100),
    ticket_show_business_name: bool(company.ticket_show_business_name, true),
    ticket_show_giro: bool(company.ticket_show_giro, true),
    ticket_bottom_feed: num(company.ticket_bottom_feed, 4),
    auto_print_ticket: company.auto_print_ticket !== false,
    ticket_copies: num(company.ticket_copies, 2) <= 1 ? 1 : 2,
    ticket_footer_text: str(company.ticket_footer_text),
    exchange_show_items: bool(company.exchange_show_items, true),
    exchange_policy_text: str(company.exchange_policy_text),
    exchange_policy_align: company.exchange_policy_align === 'center' ? 'center' : 'left',
    exchange_bottom_feed: num(company.exchange_bottom_feed, 4),
    exchange_validity_days: num(company.exchange_validity_days, 15),
    exchange_allow_cash_refund: bool(company.exchange_allow_cash_refund, false),
    work_order_footer_text: str(company.work_order_footer_text),
    work_order_bottom_feed: num(company.work_order_bottom_feed, 4),
    label_size: str(company.label_size) || 'small_38x25',
    label_custom_width_mm: num(company.label_custom_width_mm, 40),
    label_custom_height_mm: num(company.label_custom_height_mm, 25),
    label_default_fields: labelFields(company.label_default_fields, DEFAULT_LABEL_FIELDS),
    label_category_overrides: overrides(company.label_category_overrides),
    label_margin_top_mm: num(company.label_margin_top_mm, 0),
    label_margin_bottom_mm: num(company.label_margin_bottom_mm, 0),
    label_margin_left_mm: num(company.label_margin_left_mm, 0),
    label_margin_right_mm: num(company.label_margin_right_mm, 0),
    label_face_a_scale: num(company.label_face_a_scale, 1),
    label_face_b_scale: num(company.label_face_b_scale, 1),
    label_barcode_text_position:
      company.label_barcode_text_position === 'below' || company.label_barcode_text_position === 'hidden'
        ? company.label_barcode_text_position
        : 'above',
    printers,
  };
}

// ---- Entry rules ---------------------------------------------------------------------------------

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/**
 * A whole-number entry clamped to its range; an empty, zero or unreadable entry gives the fallback.
 */
export function wholeEntry(text: string, low: number, high: number, fallback: number): number {
  const n = Number(text.trim().replace(',', '.'));
  if (text.trim() === '' || !Number.isFinite(n) || n === 0) return fallback;
  return clamp(Math.round(n), low, high);
}

/** A number entry on a step, clamped; null for something that is not a number, which is ignored. */
export function steppedEntry(text: string, low: number, high: number, step: number): number | null {
  const trimmed = text.trim().replace(',', '.');
  if (trimmed === '' || trimmed === '-') return null;
  const n = Number(trimmed);
  if (!Number.isFinite(n)) return null;
  return clamp(Math.round(n / step) * step, low, high);
}

/** A label size in millimetres: 5–200 on half millimetres; an empty or zero entry gives 5. */
export function labelMillimetres(text: string): number {
  const n = Number(text.trim().replace(',', '.'));
  if (text.trim() === '' || !Number.isFinite(n) || n === 0) return 5;
  return clamp(Math.round(n * 2) / 2, 5, 200);
}

export function paperPresetOf(columns: number) {
  return PAPER_PRESETS.find((preset) => preset.columns === columns) ?? null;
}

export function toggleField(fields: readonly LabelField[], field: LabelField, on: boolean): LabelField[] {
  const without = fields.filter((f) => f !== field);
  return on ? [...without, field] : without;
}

// ---- What is sent --------------------------------------------------------------------------------

/** Every company field of the page, as `updateMyCompany` takes them. */
export function companyChanges(form: PrintingForm, company: Company): Record<string, unknown> {
  const custom = form.label_size === 'custom';
  const overridesSent = Object.keys(form.label_category_overrides).length > 0 ? form.label_category_overrides : null;
  return {
    // The density is the service's; it goes back as it came.
    ticket_density: str(company.ticket_density) || 'saving',
    ticket_line_spacing: form.ticket_line_spacing,
    ticket_paper_width: form.ticket_paper_width,
    ticket_logo_scale: form.ticket_logo_scale,
    ticket_show_business_name: form.ticket_show_business_name,
    ticket_show_giro: form.ticket_show_giro,
    ticket_bottom_feed: form.ticket_bottom_feed,
    auto_print_ticket: form.auto_print_ticket,
    ticket_copies: form.ticket_copies,
    ticket_footer_text: trimmedOrNull(form.ticket_footer_text),
    exchange_show_items: form.exchange_show_items,
    exchange_policy_text: trimmedOrNull(form.exchange_policy_text),
    exchange_policy_align: form.exchange_policy_align,
    exchange_bottom_feed: form.exchange_bottom_feed,
    exchange_validity_days: form.exchange_validity_days,
    exchange_allow_cash_refund: form.exchange_allow_cash_refund,
    work_order_footer_text: trimmedOrNull(form.work_order_footer_text),
    work_order_bottom_feed: form.work_order_bottom_feed,
    label_size: form.label_size,
    label_custom_width_mm: custom ? form.label_custom_width_mm : null,
    label_custom_height_mm: custom ? form.label_custom_height_mm : null,
    label_default_fields: form.label_default_fields,
    label_category_overrides: overridesSent,
    label_margin_top_mm: form.label_margin_top_mm,
    label_margin_bottom_mm: form.label_margin_bottom_mm,
    label_margin_left_mm: form.label_margin_left_mm,
    label_margin_right_mm: form.label_margin_right_mm,
    label_face_a_scale: form.label_face_a_scale,
    label_face_b_scale: form.label_face_b_scale,
    label_barcode_text_position: form.label_barcode_text_position,
  };
}

export interface BranchChange {
  branchId: number;
  changes: { ticket_printer_name?: string | null; label_printer_name?: string | null };
}

/** The branches whose printer names differ from what is stored, with only the names that changed. */
export function branchChanges(form: PrintingForm, stored: PrintingForm): BranchChange[] {
  const result: BranchChange[] = [];
  for (const [id, printers] of Object.entries(form.printers)) {
    const before = stored.printers[Number(id)] ?? { ticket: '', label: '' };
    const changes: BranchChange['changes'] = {};
    if (printers.ticket.trim() !== before.ticket.trim()) changes.ticket_printer_name = trimmedOrNull(printers.ticket);
    if (printers.label.trim() !== before.label.trim()) changes.label_printer_name = trimmedOrNull(printers.label);
    if (Object.keys(changes).length > 0) result.push({ branchId: Number(id), changes });
  }
  return result;
}

/** True when anything on the page differs from what is stored. */
export function hasChanges(form: PrintingForm, stored: PrintingForm, company: Company): boolean {
  return (
    branchChanges(form, stored).length > 0 ||
    JSON.stringify(companyChanges(form, company)) !== JSON.stringify(companyChanges(stored, company))
  );
}
