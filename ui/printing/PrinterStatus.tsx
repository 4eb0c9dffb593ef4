// The receipt printer's state beside "Venta nueva", inside the desktop host only: green when Windows
// sees it ready, red with the problem otherwise; a click opens the diagnosis.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useSession } from '../core/session';
import { isDesktopApp } from '../host/bridge';
import { DiagnosisDialog } from './DiagnosisDialog';
import { PRINTER_HEALTH_EVENT } from './healthEvent';
import { failureText, getPrinterHealth, type PrinterHealth } from './hostCommands';
import { currentTicketPrinter } from './receiptPrinter';
import './printing.css';

export const STATUS_REFRESH_MS = 40_000;

interface Shown {
  printer: string;
  report: PrinterHealth;
}

function failedReport(message: string): PrinterHealth {
  return {
    ok: false,
    problem: message,
    found: false,
    effective_name: null,
    work_offline: false,
    status_labels: [],
    jobs_count: 0,
    oldest_job_age_secs: null,
    installed: [],
  };
}

export function PrinterStatus() {
  if (!isDesktopApp) return null;
  return <PrinterStatusIndicator />;
}

function PrinterStatusIndicator() {
  const { selectedBranchId, branches } = useSession();
  const [shown, setShown] = useState<Shown | null>(null);
  const [tooOld, setTooOld] = useState(false);
  const [diagnosing, setDiagnosing] = useState(false);
  const live = useRef(true);
  const tooOldRef = useRef(false);

  const refresh = useCallback(async () => {
    if (tooOldRef.current) return;
    const printer = currentTicketPrinter();
    if (!printer) {
      setShown(null);
      return;
    }
    let report: PrinterHealth | null;
    try {
      report = await getPrinterHealth(printer);
    } catch (error) {
      report = failedReport(failureText(error));
    }
    if (!live.current) return;
    if (report === null) {
      tooOldRef.current = true;
      setTooOld(true);
      return;
    }
    setShown({ printer, report });
  }, []);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  // Starts again from the beginning whenever the branch, and so perhaps its printer, changes.
  // biome-ignore lint/correctness/useExhaustiveDependencies: the branch is the reason to start again
  useEffect(() => {
    setShown(null);
    void refresh();
    const timer = setInterval(() => void refresh(), STATUS_REFRESH_MS);
    const onSignal = () => void refresh();
    window.addEventListener('focus', onSignal);
    window.addEventListener(PRINTER_HEALTH_EVENT, onSignal);
    return () => {
      clearInterval(timer);
      window.removeEventListener('focus', onSignal);
      window.removeEventListener(PRINTER_HEALTH_EVENT, onSignal);
    };
  }, [refresh, selectedBranchId, branches]);

  if (tooOld || !shown) return null;
  const { printer, report } = shown;
  const title = report.ok
    ? `Impresora lista (${report.effective_name || printer}). Click para diagnóstico.`
    : report.problem || 'Problema con la impresora. Click para diagnóstico.';

  return (
    <>
      <button
        type="button"
        className={`printer-status printer-status--${report.ok ? 'ok' : 'err'}`}
        title={title}
        aria-label={title}
        onClick={() => setDiagnosing(true)}
      >
        <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true">
          <path
            d="M6 9V3h12v6M6 18H4a1 1 0 0 1-1-1v-6a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2v6a1 1 0 0 1-1 1h-2M6 14h12v7H6z"
            fill="none"
            stroke="currentColor"
            strokeWidth="1.8"
            strokeLinejoin="round"
          />
        </svg>
        <span className="printer-status__dot" />
        {!report.ok && (
          <span className="printer-status__warning" aria-hidden="true">
            !
          </span>
        )}
      </button>
      {diagnosing && (
        <DiagnosisDialog
          printerName={printer}
          report={report}
          onClose={() => {
            setDiagnosing(false);
            void refresh();
          }}
        />
      )}
    </>
  );
}
