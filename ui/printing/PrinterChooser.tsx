// Asked when a screen wants to print and this computer has no receipt printer yet. The caller keeps
// what it wanted to print, saves the chosen name and prints with it.
import { useEffect, useId, useState } from 'react';
import { Dialog } from '../selling/Dialog';
import { failureText, listPrinters, testPrint } from './hostCommands';
import './printing.css';

export interface PrinterChooserProps {
  onChoose: (printerName: string) => void;
  onCancel: () => void;
}

type Listing = { state: 'loading' } | { state: 'failed'; message: string } | { state: 'ready'; printers: string[] };

type TestResult = { ok: boolean; text: string } | null;

export const NO_PRINTERS_FOUND =
  'No se encontraron impresoras en Windows. Verifica que esté conectada por USB y aparece en Configuración → Impresoras.';

export function PrinterChooser({ onChoose, onCancel }: PrinterChooserProps) {
  const fieldId = useId();
  const [listing, setListing] = useState<Listing>({ state: 'loading' });
  const [choice, setChoice] = useState('');
  const [testing, setTesting] = useState(false);
  const [result, setResult] = useState<TestResult>(null);

  useEffect(() => {
    let live = true;
    listPrinters().then(
      (printers) => {
        if (!live) return;
        setListing({ state: 'ready', printers });
        setChoice(printers[0] ?? '');
      },
      (error: unknown) => {
        if (live) setListing({ state: 'failed', message: failureText(error) });
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const runTest = async () => {
    const printer = choice;
    setTesting(true);
    setResult(null);
    try {
      setResult({ ok: true, text: await testPrint(printer) });
    } catch (error) {
      setResult({ ok: false, text: failureText(error) });
    } finally {
      setTesting(false);
    }
  };

  const printers = listing.state === 'ready' ? listing.printers : [];
  const count = printers.length;

  return (
    <Dialog title="Elige la impresora térmica" onClose={onCancel} className="printer-chooser">
      {listing.state === 'loading' && <p className="printing-muted">Buscando impresoras del sistema…</p>}
      {listing.state === 'failed' && (
        <p className="printing-result printing-result--err" role="alert">
          {listing.message}
        </p>
      )}
      {listing.state === 'ready' && count === 0 && (
        <p className="printing-result printing-result--err" role="alert">
          {NO_PRINTERS_FOUND}
        </p>
      )}
      {count > 0 && (
        <>
          <p>Va a quedar guardada como tu impresora para las próximas ventas. Puedes cambiarla después.</p>
          <label className="printing-field" htmlFor={fieldId}>
            {count === 1 ? `Impresora (${count} encontrada)` : `Impresora (${count} encontradas)`}
          </label>
          <select
            id={fieldId}
            value={choice}
            onChange={(event) => {
              setChoice(event.target.value);
              setResult(null);
            }}
          >
            {printers.map((name) => (
              <option key={name} value={name}>
                {name}
              </option>
            ))}
          </select>
          <p className="printing-muted">
            <strong>Recomendación:</strong> aprieta "Probar" primero para confirmar que la impresora elegida es la
            térmica correcta y responde a comandos ESC/POS. Si sale un papelito con "QUELMORA Prueba de impresora OK
            :)", está bien configurada.
          </p>
          {result && (
            <p className={`printing-result printing-result--${result.ok ? 'ok' : 'err'}`} role="status">
              {result.text}
            </p>
          )}
        </>
      )}
      <div className="sales-dialog__actions">
        <button type="button" className="printing-button" onClick={onCancel}>
          Cancelar
        </button>
        <button type="button" className="printing-button" disabled={choice === '' || testing} onClick={runTest}>
          {testing ? 'Probando…' : 'Probar'}
        </button>
        <button
          type="button"
          className="sales-button--primary"
          disabled={choice === ''}
          onClick={() => onChoose(choice)}
        >
          Usar y guardar
        </button>
      </div>
    </Dialog>
  );
}
