// The printer's diagnosis: what Windows reports, a test page, and the repair that clears the queue
// and, when that is not enough, restarts the print system with administrator rights.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Dialog } from '../selling/Dialog';
import {
  clearPrintQueue,
  failureText,
  getPrinterHealth,
  type PrinterHealth,
  repairPrinterElevated,
  testPrint,
} from './hostCommands';
import './printing.css';

export interface DiagnosisDialogProps {
  printerName: string;
  report: PrinterHealth | null;
  onClose: () => void;
}

type Result = { ok: boolean; text: string } | null;
type Action = 'test' | 'repair' | null;

export const TEST_SENT =
  'Prueba enviada. ¿Salió el papelito con "QUELMORA"? Entonces todo está bien. Si no salió nada, sigue con los pasos de abajo.';
export const NOT_FOUND_ADVICE =
  ' Revisa que esté encendida y el cable USB bien puesto — ninguna reparación de software arregla eso.';

export function DiagnosisDialog({ printerName, report: initialReport, onClose }: DiagnosisDialogProps) {
  const [report, setReport] = useState<PrinterHealth | null>(initialReport);
  const [refreshing, setRefreshing] = useState(false);
  const [action, setAction] = useState<Action>(null);
  const [result, setResult] = useState<Result>(null);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  /** Reads the report again; answers it, or null when the host could not tell. */
  const refresh = useCallback(
    async (showFailure = true): Promise<PrinterHealth | null> => {
      setRefreshing(true);
      try {
        const next = await getPrinterHealth(printerName);
        if (live.current && next) setReport(next);
        return next;
      } catch (error) {
        if (live.current && showFailure) setResult({ ok: false, text: failureText(error) });
        return null;
      } finally {
        if (live.current) setRefreshing(false);
      }
    },
    [printerName],
  );

  useEffect(() => {
    void refresh();
  }, [refresh]);

  const runTest = async () => {
    setAction('test');
    setResult(null);
    try {
      await testPrint(printerName);
      if (live.current) setResult({ ok: true, text: TEST_SENT });
    } catch (error) {
      if (live.current) setResult({ ok: false, text: failureText(error) });
    }
    if (!live.current) return;
    setAction(null);
    void refresh();
  };

  const runRepair = async () => {
    setAction('repair');
    setResult(null);
    let cleared = '';
    try {
      cleared = await clearPrintQueue(printerName);
    } catch {
      // A queue that could not be cleared is left to the repair below.
    }
    let next: PrinterHealth | null = null;
    try {
      next = await getPrinterHealth(printerName);
      if (live.current && next) setReport(next);
    } catch {
      next = null;
    }
    let outcome: Result;
    if (next?.ok) {
      outcome = { ok: true, text: `Listo, la impresora quedó bien. ${cleared}`.trim() };
    } else if (next && !next.found) {
      outcome = { ok: false, text: (next.problem ?? 'La impresora no aparece en este computador.') + NOT_FOUND_ADVICE };
    } else {
      try {
        outcome = { ok: true, text: await repairPrinterElevated(printerName) };
      } catch (error) {
        outcome = { ok: false, text: failureText(error) };
      }
    }
    if (!live.current) return;
    setResult(outcome);
    setAction(null);
    void refresh();
  };

  const busy = action !== null;
  const jobs = report?.jobs_count ?? 0;

  return (
    <Dialog title="Diagnóstico de impresora" onClose={onClose} className="printer-diagnosis">
      <p className="printing-muted">{report?.effective_name || printerName}</p>
      <div className="printer-diagnosis__status" role="status">
        {refreshing ? (
          <p>Revisando…</p>
        ) : report?.ok ? (
          <>
            <p className="printer-diagnosis__headline printer-diagnosis__headline--ok">Todo se ve bien.</p>
            <p>
              Windows ve la impresora conectada y la cola está limpia. Si aun así no imprime, usa "Imprimir prueba".
            </p>
          </>
        ) : (
          <>
            <p className="printer-diagnosis__headline printer-diagnosis__headline--err">Hay un problema.</p>
            {report?.problem && <p>{report.problem}</p>}
          </>
        )}
        {!refreshing && jobs > 0 && (
          <p>
            {jobs}
            {jobs === 1 ? ' trabajo' : ' trabajos'}
            {' en la cola de impresión.'}
          </p>
        )}
      </div>
      <div className="printer-diagnosis__actions">
        <button type="button" className="printing-button" disabled={busy} onClick={runTest}>
          {action === 'test' ? 'Imprimiendo…' : 'Imprimir prueba'}
        </button>
        <button type="button" className="sales-button--primary" disabled={busy} onClick={runRepair}>
          {action === 'repair' ? 'Reparando…' : 'Reparar impresora'}
        </button>
      </div>
      <p className="printing-muted">
        <strong>Reparar impresora</strong> intenta arreglar el problema solo: limpia la cola y, si hace falta, reinicia
        el sistema de impresión de Windows. Si aparece un cartel de Windows pidiendo permiso, aprieta{' '}
        <strong>Sí</strong>.
      </p>
      {result && (
        <p className={`printing-result printing-result--${result.ok ? 'ok' : 'err'}`} role="alert">
          {result.text}
        </p>
      )}
      <h3 className="printer-diagnosis__guide-title">Si la prueba no salió en papel</h3>
      <ol className="printer-diagnosis__guide">
        <li>Revisa que tenga papel y la tapa bien cerrada.</li>
        <li>Mira el cable USB: firme, y siempre en el mismo puerto de siempre.</li>
        <li>Apaga la impresora, espera 10 segundos y enciéndela de nuevo.</li>
        <li>Aprieta "Reparar impresora" e intenta imprimir de nuevo.</li>
        <li>Si nada funciona, reinicia el computador — arregla la mayoría de los casos.</li>
      </ol>
      <p className="printing-muted">
        <strong>Importante:</strong> las ventas y boletas no se pierden por un problema de impresora. Cuando vuelva a
        funcionar, puedes reimprimir cualquier ticket desde <strong>Ventas</strong>.
      </p>
      <div className="sales-dialog__actions">
        <button type="button" className="printing-button" disabled={refreshing} onClick={() => void refresh()}>
          Volver a revisar
        </button>
        <button type="button" className="printing-button" onClick={onClose}>
          Cerrar
        </button>
      </div>
    </Dialog>
  );
}
