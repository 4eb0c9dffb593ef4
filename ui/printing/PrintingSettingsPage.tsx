// "/configuracion/impresion": this shop's receipt and label printers per branch and the layout
// settings the service applies when it lays out tickets and labels.
import { type ReactNode, useCallback, useEffect, useId, useMemo, useRef, useState } from 'react';
import type { Branch, Company } from '../core/api/auth';
import { listCategories, updateBranch, updateMyCompany } from '../core/api/companies';
import { useSession } from '../core/session';
import { isDesktopApp } from '../host/bridge';
import { DOWNLOAD_PAGE_URL } from '../host/config';
import { failureText, listPrinters } from './hostCommands';
import { LabelSettings } from './LabelSettings';
import { PrinterRows } from './PrinterRows';
import {
  branchChanges,
  companyChanges,
  formFromStored,
  hasChanges,
  PAPER_PRESETS,
  type PrintingForm,
  paperPresetOf,
  wholeEntry,
} from './settingsModel';
import { Check, cutSpaceLabel, FooterText, NumberEntry, Section, Slider } from './settingsParts';
import './printing.css';

const SAVED_NOTICE_MS = 3000;
const CUSTOM_WIDTH = 'custom';

type PrinterListing =
  { state: 'loading' } | { state: 'ready'; printers: string[] } | { state: 'failed'; message: string };

const EMPTY_COMPANY: Company = { name: '' };

export function PrintingSettingsPage() {
  const { company, branches, selectedBranchId, refresh } = useSession();
  const currentCompany = company ?? EMPTY_COMPANY;
  const storedNow = useMemo(() => formFromStored(currentCompany, branches), [currentCompany, branches]);
  const [stored, setStored] = useState<PrintingForm>(storedNow);
  const [form, setForm] = useState<PrintingForm>(storedNow);
  const [generation, setGeneration] = useState(0);
  const [listing, setListing] = useState<PrinterListing>(
    isDesktopApp ? { state: 'loading' } : { state: 'ready', printers: [] },
  );
  const [categories, setCategories] = useState<string[] | null>(null);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const live = useRef(true);

  const dirty = hasChanges(form, stored, currentCompany);

  // What is stored changed under the page (a save here, a refresh of the session): an untouched page
  // follows it; edits in progress are kept.
  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;
  useEffect(() => {
    if (dirtyRef.current) return;
    setStored(storedNow);
    setForm(storedNow);
  }, [storedNow]);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
      clearTimeout(savedTimer.current);
    };
  }, []);

  const readPrinters = useCallback(async () => {
    if (!isDesktopApp) return;
    setListing({ state: 'loading' });
    try {
      const printers = await listPrinters();
      if (live.current) setListing({ state: 'ready', printers });
    } catch (error) {
      if (live.current) setListing({ state: 'failed', message: failureText(error) });
    }
  }, []);

  useEffect(() => {
    void readPrinters();
    listCategories().then(
      (names) => live.current && setCategories(Array.isArray(names) ? names : []),
      () => live.current && setCategories([]),
    );
  }, [readPrinters]);

  const update = useCallback((patch: Partial<PrintingForm>) => setForm((current) => ({ ...current, ...patch })), []);
  const setPrinter = (kind: 'ticket' | 'label') => (branchId: number, name: string) =>
    setForm((current) => ({
      ...current,
      printers: {
        ...current.printers,
        [branchId]: { ...(current.printers[branchId] ?? { ticket: '', label: '' }), [kind]: name },
      },
    }));

  const discard = () => {
    setForm(stored);
    setSaveError(null);
    setGeneration((n) => n + 1);
  };

  const save = async () => {
    setSaving(true);
    setSaveError(null);
    try {
      await Promise.all(branchChanges(form, stored).map(({ branchId, changes }) => updateBranch(branchId, changes)));
      await updateMyCompany(companyChanges(form, currentCompany));
      // What was just stored is the new reference; the session's fresh copy follows below.
      setStored(form);
      await refresh();
      if (!live.current) return;
      setSaved(true);
      clearTimeout(savedTimer.current);
      savedTimer.current = setTimeout(() => setSaved(false), SAVED_NOTICE_MS);
    } catch (error) {
      if (live.current) setSaveError(`No se pudo guardar: ${failureText(error)}`);
    } finally {
      if (live.current) setSaving(false);
    }
  };

  const printers = listing.state === 'ready' ? listing.printers : [];
  const refreshButton = isDesktopApp ? (
    <button
      type="button"
      className="printing-button printing-refresh"
      title="Refrescar lista de impresoras de este computador"
      aria-label="Refrescar lista de impresoras de este computador"
      disabled={listing.state === 'loading'}
      onClick={() => void readPrinters()}
    >
      ↻
    </button>
  ) : null;

  return (
    <div className="printing-settings" key={generation}>
      <header className="printing-settings__head">
        <h1>Impresión</h1>
      </header>
      {isDesktopApp && listing.state === 'ready' && printers.length === 0 && (
        <p className="printing-notice">
          El sistema no devolvió impresoras. Puedes escribir el nombre exacto a mano abajo.
        </p>
      )}
      {listing.state === 'failed' && (
        <p className="printing-notice printing-notice--err" role="alert">
          {`No se pudieron listar las impresoras del sistema. Detalle: ${listing.message}. Puedes escribir el nombre exacto a mano abajo (como aparece en Configuración → Impresoras de Windows).`}
        </p>
      )}

      <section className="printing-half" aria-labelledby="printing-thermal-heading">
        <h2 id="printing-thermal-heading">Comprobantes térmicos</h2>
        <p className="printing-muted">
          La boleta de venta, el ticket de cambio y el comprobante de taller. Todos salen de la misma impresora térmica
          y comparten el interlineado.
        </p>
        <TicketPrinterSection
          form={form}
          branches={branches}
          selectedBranchId={selectedBranchId}
          printers={printers}
          refreshButton={refreshButton}
          setPrinter={setPrinter('ticket')}
        />
        <BaseFormatSection form={form} update={update} />
        <SaleTicketSection form={form} update={update} />
        <ExchangeTicketSection form={form} update={update} />
        <WorkOrderSection form={form} update={update} />
      </section>

      <LabelSettings
        form={form}
        update={update}
        setPrinter={setPrinter('label')}
        branches={branches}
        selectedBranchId={selectedBranchId}
        hostPresent={isDesktopApp}
        printers={printers}
        refreshButton={refreshButton}
        categories={categories}
      />

      {(dirty || saving || saved || saveError) && (
        <section className="printing-savebar" aria-label="Guardar configuración">
          {dirty && <span>Tienes cambios sin guardar.</span>}
          {saved && !dirty && <span className="printing-result--ok">Guardado</span>}
          {saveError && (
            <span className="printing-result--err" role="alert">
              {saveError}
            </span>
          )}
          {dirty && (
            <span className="printing-savebar__buttons">
              <button type="button" className="printing-button" disabled={saving} onClick={discard}>
                Descartar
              </button>
              <button type="button" className="sales-button--primary" disabled={saving} onClick={save}>
                {saving ? 'Guardando…' : 'Guardar configuración'}
              </button>
            </span>
          )}
        </section>
      )}
    </div>
  );
}

interface SectionProps {
  form: PrintingForm;
  update: (patch: Partial<PrintingForm>) => void;
}

function TicketPrinterSection({
  form,
  branches,
  selectedBranchId,
  printers,
  refreshButton,
  setPrinter,
}: {
  form: PrintingForm;
  branches: readonly Branch[];
  selectedBranchId: number | null;
  printers: readonly string[];
  refreshButton: ReactNode;
  setPrinter: (branchId: number, name: string) => void;
}) {
  const names: Record<number, string> = {};
  for (const [id, value] of Object.entries(form.printers)) names[Number(id)] = value.ticket;
  return (
    <Section title="Impresora de tickets por sucursal" defaultOpen>
      {refreshButton}
      <PrinterRows
        kind="ticket"
        branches={branches}
        selectedBranchId={selectedBranchId}
        hostPresent={isDesktopApp}
        printers={printers}
        names={names}
        onChange={setPrinter}
      />
      {branches.length > 0 && (
        <p className="printing-muted">
          {isDesktopApp && printers.length === 0
            ? 'Escribe el nombre EXACTO de la impresora como aparece en Configuración → Impresoras de Windows.'
            : 'La lista muestra las impresoras detectadas en ESTE computador. Para una sucursal cuya impresora está en otro PC, usa “Escribir nombre a mano” y pon el nombre EXACTO. Con una elegida, el ticket sale con 1 click; en blanco, se pregunta cada vez.'}
          {!isDesktopApp && (
            <>
              {' En el navegador no se puede listar — '}
              <a href={DOWNLOAD_PAGE_URL} target="_blank" rel="noopener noreferrer">
                descarga la app de escritorio
              </a>
            </>
          )}
        </p>
      )}
    </Section>
  );
}

function BaseFormatSection({ form, update }: SectionProps) {
  const widthId = useId();
  const preset = paperPresetOf(form.ticket_paper_width);
  return (
    <Section title="Formato base">
      <Slider
        label={`Interlineado (${form.ticket_line_spacing} pt)`}
        value={form.ticket_line_spacing}
        min={24}
        max={44}
        step={1}
        low="Apretado · ahorra papel"
        high="Suelto · más legible"
        onChange={(value) => update({ ticket_line_spacing: value })}
      />
      <label className="printing-field" htmlFor={widthId}>
        Ancho del papel
      </label>
      <select
        id={widthId}
        value={preset ? String(preset.columns) : CUSTOM_WIDTH}
        onChange={(event) => {
          if (event.target.value !== CUSTOM_WIDTH) update({ ticket_paper_width: Number(event.target.value) });
        }}
      >
        {PAPER_PRESETS.map((option) => (
          <option key={option.columns} value={String(option.columns)}>
            {`${option.label} (~${option.columns} columnas)`}
          </option>
        ))}
        <option value={CUSTOM_WIDTH}>Personalizado (columnas exactas)</option>
      </select>
      <NumberEntry
        label="Ajuste fino:"
        suffix="columnas"
        value={form.ticket_paper_width}
        min={24}
        max={64}
        step={1}
        apply={(text) => {
          const value = wholeEntry(text, 24, 64, 48);
          update({ ticket_paper_width: value });
          return value;
        }}
      />
      <Slider
        label={`Tamaño del logo (${form.ticket_logo_scale}%)`}
        value={form.ticket_logo_scale}
        min={30}
        max={100}
        step={5}
        low="Chico (30%)"
        high="Grande (100%)"
        onChange={(value) => update({ ticket_logo_scale: value })}
      />
      <Check
        label="Mostrar el nombre del negocio en texto"
        checked={form.ticket_show_business_name}
        onChange={(checked) => update({ ticket_show_business_name: checked })}
      />
      <Check
        label="Mostrar el giro"
        checked={form.ticket_show_giro}
        onChange={(checked) => update({ ticket_show_giro: checked })}
      />
    </Section>
  );
}

function SaleTicketSection({ form, update }: SectionProps) {
  return (
    <Section title="Ticket de venta">
      <Check
        label="Imprimir el ticket automáticamente al cobrar"
        checked={form.auto_print_ticket}
        onChange={(checked) => update({ auto_print_ticket: checked })}
      />
      <Check
        label="Imprimir dos copias del ticket"
        checked={form.ticket_copies === 2}
        onChange={(checked) => update({ ticket_copies: checked ? 2 : 1 })}
      />
      <FooterText
        label="Mensaje al pie de la boleta"
        value={form.ticket_footer_text}
        onChange={(value) => update({ ticket_footer_text: value })}
      />
      <Slider
        label={cutSpaceLabel(form.ticket_bottom_feed)}
        value={form.ticket_bottom_feed}
        min={0}
        max={12}
        step={1}
        onChange={(value) => update({ ticket_bottom_feed: value })}
      />
    </Section>
  );
}

function ExchangeTicketSection({ form, update }: SectionProps) {
  return (
    <Section title="Ticket de cambio">
      <Check
        label="Mostrar el detalle de productos"
        checked={form.exchange_show_items}
        onChange={(checked) => update({ exchange_show_items: checked })}
      />
      <FooterText
        label="Política de cambio"
        rows={4}
        value={form.exchange_policy_text}
        onChange={(value) => update({ exchange_policy_text: value })}
      />
      <fieldset className="printing-radios">
        <legend>Alineación:</legend>
        {(
          [
            ['left', 'Izquierda'],
            ['center', 'Centrada'],
          ] as const
        ).map(([value, label]) => (
          <label key={value} className="printing-check">
            <input
              type="radio"
              name="exchange-policy-align"
              checked={form.exchange_policy_align === value}
              onChange={() => update({ exchange_policy_align: value })}
            />
            <span>{label}</span>
          </label>
        ))}
      </fieldset>
      <Slider
        label={cutSpaceLabel(form.exchange_bottom_feed)}
        value={form.exchange_bottom_feed}
        min={0}
        max={12}
        step={1}
        onChange={(value) => update({ exchange_bottom_feed: value })}
      />
      <NumberEntry
        label="Días de validez del cambio"
        value={form.exchange_validity_days}
        min={1}
        max={365}
        step={1}
        apply={(text) => {
          const value = wholeEntry(text, 1, 365, 15);
          update({ exchange_validity_days: value });
          return value;
        }}
      />
      <Check
        label="Permitir devolver la diferencia en efectivo"
        checked={form.exchange_allow_cash_refund}
        onChange={(checked) => update({ exchange_allow_cash_refund: checked })}
      />
    </Section>
  );
}

function WorkOrderSection({ form, update }: SectionProps) {
  return (
    <Section title="Comprobante de taller">
      <FooterText
        label="Condiciones / texto al pie del comprobante"
        value={form.work_order_footer_text}
        onChange={(value) => update({ work_order_footer_text: value })}
      />
      <Slider
        label={cutSpaceLabel(form.work_order_bottom_feed)}
        value={form.work_order_bottom_feed}
        min={0}
        max={12}
        step={1}
        onChange={(value) => update({ work_order_bottom_feed: value })}
      />
    </Section>
  );
}
