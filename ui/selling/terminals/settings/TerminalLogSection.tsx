// "Log de pruebas": the USB terminal's messages, live, with copy and clear for the certification.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { clearTerminalLog, exportTerminalLog, subscribeToTerminalLog, terminalLog } from '../transbank/messageLog';

type CopyState = 'idle' | 'copied' | 'failed';

export function TerminalLogSection() {
  const entries = useSyncExternalStore(subscribeToTerminalLog, terminalLog);
  const [copy, setCopy] = useState<CopyState>('idle');

  // "Copiado" speaks of the log as it was copied; a new message makes it stale.
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new list of entries is the trigger
  useEffect(() => setCopy('idle'), [entries]);

  const copyAll = async () => {
    try {
      await navigator.clipboard.writeText(exportTerminalLog());
      setCopy('copied');
    } catch {
      setCopy('failed');
    }
  };

  return (
    <section className="paydev-section" aria-labelledby="paydev-terminal-log-title">
      <div className="paydev-section__head">
        <h3 id="paydev-terminal-log-title">Log de pruebas ({entries.length})</h3>
        <div className="paydev-actions">
          <button
            type="button"
            className="paydev-button"
            disabled={entries.length === 0}
            onClick={() => void copyAll()}
          >
            {copy === 'copied' ? 'Copiado' : 'Copiar'}
          </button>
          <button type="button" className="paydev-button" disabled={entries.length === 0} onClick={clearTerminalLog}>
            Limpiar
          </button>
        </div>
      </div>
      {copy === 'failed' && (
        <p className="paydev-notice paydev-notice--err" role="alert">
          No se pudo copiar el log. Selecciónalo y cópialo a mano.
        </p>
      )}
      {entries.length === 0 ? (
        <p className="paydev-muted">Aún no hay mensajes. Ejecuta una venta o una función para registrar el log.</p>
      ) : (
        // biome-ignore lint/a11y/noNoninteractiveTabindex: a scrolling region must be reachable by keyboard
        <pre className="paydev-terminal-log" role="log" tabIndex={0} aria-label="Mensajes del terminal">
          {entries.map((entry) => `${entry.ts}  ${entry.dir}  ${entry.message}`).join('\n')}
        </pre>
      )}
    </section>
  );
}
