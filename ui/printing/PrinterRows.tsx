// One row per branch naming its receipt or label printer: a selector of this computer's printers, or
// a text field for a printer that lives on another branch's computer.
import { useId, useState } from 'react';
import type { Branch } from '../core/api/auth';
import { failureText, normalizePrinterZpl, testLabelPrint } from './hostCommands';

export type PrinterKind = 'ticket' | 'label';

const MANUAL_OPTION = '\u0000manual';

const TEXTS: Record<PrinterKind, { empty: string; placeholder: string }> = {
  ticket: { empty: '— Preguntar cada vez —', placeholder: 'Ej: 80mm Series Printer / EPSON TM-T81 Receipt' },
  label: { empty: '— Usar diálogo PDF del navegador —', placeholder: 'Ej: ZDesigner GK888t / Godex GE300' },
};

export const OTHER_BRANCH_NOTE =
  'Esta impresora no está instalada en este computador (es de otra sucursal). Se guarda igual; debe coincidir EXACTO con el nombre en el PC de esa sucursal.';

export interface PrinterRowsProps {
  kind: PrinterKind;
  branches: readonly Branch[];
  selectedBranchId: number | null;
  hostPresent: boolean;
  printers: readonly string[];
  names: Record<number, string>;
  onChange: (branchId: number, name: string) => void;
}

export function PrinterRows({
  kind,
  branches,
  selectedBranchId,
  hostPresent,
  printers,
  names,
  onChange,
}: PrinterRowsProps) {
  const [manual, setManual] = useState<Record<number, boolean>>({});
  if (branches.length === 0) return <p className="printing-muted">No hay sucursales configuradas.</p>;
  return (
    <ul className="printer-rows">
      {branches.map((branch) => (
        <PrinterRow
          key={branch.id}
          kind={kind}
          branch={branch}
          thisComputer={branch.id === selectedBranchId}
          hostPresent={hostPresent}
          printers={printers}
          name={names[branch.id] ?? ''}
          manual={manual[branch.id] === true}
          setManual={(on) => setManual((current) => ({ ...current, [branch.id]: on }))}
          onChange={(name) => onChange(branch.id, name)}
        />
      ))}
    </ul>
  );
}

interface PrinterRowProps {
  kind: PrinterKind;
  branch: Branch;
  thisComputer: boolean;
  hostPresent: boolean;
  printers: readonly string[];
  name: string;
  manual: boolean;
  setManual: (on: boolean) => void;
  onChange: (name: string) => void;
}

function PrinterRow({
  kind,
  branch,
  thisComputer,
  hostPresent,
  printers,
  name,
  manual,
  setManual,
  onChange,
}: PrinterRowProps) {
  const id = useId();
  const listed = printers.includes(name);
  const asSelector = hostPresent && printers.length > 0 && !manual && (name === '' || listed);
  return (
    <li className="printer-row">
      <label className="printer-row__branch" htmlFor={id}>
        {branch.name}
        {thisComputer && <span className="printer-row__mark">Este computador</span>}
      </label>
      {asSelector ? (
        <select
          id={id}
          value={name}
          onChange={(event) => {
            if (event.target.value === MANUAL_OPTION) setManual(true);
            else onChange(event.target.value);
          }}
        >
          <option value="">{TEXTS[kind].empty}</option>
          {printers.map((printer) => (
            <option key={printer} value={printer}>
              {printer}
            </option>
          ))}
          <option value={MANUAL_OPTION}>✏️ Escribir nombre a mano (otra sucursal)…</option>
        </select>
      ) : (
        <div className="printer-row__manual">
          <input
            id={id}
            type="text"
            value={name}
            disabled={!hostPresent}
            placeholder={TEXTS[kind].placeholder}
            onChange={(event) => onChange(event.target.value)}
          />
          {hostPresent && printers.length > 0 && (
            <button
              type="button"
              className="printing-link"
              onClick={() => {
                setManual(false);
                // Back to the list: a name that is not on it cannot be shown there.
                if (!printers.includes(name)) onChange('');
              }}
            >
              ← Elegir de la lista de este computador
            </button>
          )}
          {name.trim() !== '' && !listed && <p className="printing-note">{OTHER_BRANCH_NOTE}</p>}
        </div>
      )}
      {kind === 'label' && hostPresent && name.trim() !== '' && <LabelTools printerName={name.trim()} />}
    </li>
  );
}

type ToolResult = { ok: boolean; text: string } | null;

function LabelTools({ printerName }: { printerName: string }) {
  const [running, setRunning] = useState<'test' | 'normalize' | null>(null);
  const [result, setResult] = useState<ToolResult>(null);

  const run = async (tool: 'test' | 'normalize') => {
    setRunning(tool);
    setResult(null);
    try {
      if (tool === 'test') {
        setResult({ ok: true, text: await testLabelPrint(printerName) });
      } else {
        await normalizePrinterZpl(printerName);
        setResult({ ok: true, text: 'Impresora puesta en modo ZPL. Prueba la etiqueta de nuevo.' });
      }
    } catch (error) {
      setResult({ ok: false, text: failureText(error) });
    } finally {
      setRunning(null);
    }
  };

  return (
    <div className="label-tools">
      <button type="button" className="printing-button" disabled={running !== null} onClick={() => run('test')}>
        {running === 'test' ? 'Probando…' : 'Probar etiqueta'}
      </button>
      <button
        type="button"
        className="printing-button"
        disabled={running !== null}
        title="Si la prueba sale en EPL (o no sale ZPL), pon la impresora en modo ZPL para que Quelmora imprima con 1 click."
        onClick={() => run('normalize')}
      >
        Normalizar a ZPL
      </button>
      <span className="printing-muted label-tools__hint">
        Si la prueba sale en EPL (o no sale ZPL), pon la impresora en modo ZPL para que Quelmora imprima con 1 click.
      </span>
      {result && (
        <p className={`printing-result printing-result--${result.ok ? 'ok' : 'err'}`} role="status">
          {result.text}
        </p>
      )}
    </div>
  );
}
