// "/configuracion/seguridad/revisar-huella": checks to run on the device where fingerprint approval
// fails, one at a time, each leaving its result on the page so the owner can read it to support.
import { useEffect, useRef, useState } from 'react';
import { Link } from 'react-router';
import { useMounted } from '../auth/useMounted';
import { cancelCeremony, isCeremonyRunning } from '../session/webauthn';
import {
  checkAnyKey,
  checkBrowser,
  checkRegisteredKey,
  checkRegistration,
  type DiagnosticResult,
} from './fingerprintDiagnostics';
import './security.css';

interface Check {
  key: string;
  label: string;
  run: () => Promise<DiagnosticResult>;
}

const CHECKS: Check[] = [
  { key: 'registered', label: '1. Probar mi huella registrada', run: checkRegisteredKey },
  { key: 'any', label: '2. Probar cualquier llave de este equipo', run: checkAnyKey },
  { key: 'passkey', label: '3. Registrar huella (modo passkey)', run: () => checkRegistration('passkey') },
  { key: 'compatible', label: '4. Registrar huella (modo compatible)', run: () => checkRegistration('compatible') },
  { key: 'browser', label: '5. Ver qué dice este navegador', run: checkBrowser },
];

export function FingerprintReviewPage() {
  const mounted = useMounted();
  const [running, setRunning] = useState<string | null>(null);
  const [results, setResults] = useState<Record<string, DiagnosticResult>>({});
  const busy = useRef(false);

  // Leaving the page stops a ceremony still waiting for the device.
  useEffect(
    () => () => {
      if (busy.current && isCeremonyRunning()) cancelCeremony();
    },
    [],
  );

  async function run(check: Check) {
    if (busy.current) return;
    busy.current = true;
    setRunning(check.key);
    let result: DiagnosticResult;
    try {
      result = await check.run();
    } catch (error) {
      result = { ok: false, title: 'La prueba no pudo terminar', lines: [String(error)] };
    }
    busy.current = false;
    if (!mounted.current) return;
    setRunning(null);
    setResults((earlier) => ({ ...earlier, [check.key]: result }));
  }

  return (
    <div className="security-page">
      <header className="security-header">
        <h2>Revisar la huella</h2>
        <p>Corre estas pruebas en el dispositivo donde la huella no funciona.</p>
      </header>
      <p className="security-hint">
        Las pruebas 1 y 2 solo piden al dispositivo que firme. Las pruebas 3 y 4 registran de verdad una huella en tu
        cuenta.
      </p>
      {running !== null && (
        <p className="security-note security-note--info" role="status">
          Si no aparece ningún aviso de huella, espera sin tocar nada: la prueba se corta sola y va a decir qué pasó.
        </p>
      )}
      <ol className="security-checks">
        {CHECKS.map((check) => {
          const result = results[check.key];
          return (
            <li key={check.key} className="security-section" data-check={check.key}>
              <div className="security-actions">
                <button
                  type="button"
                  className="security-button security-button--secondary"
                  disabled={running !== null}
                  onClick={() => void run(check)}
                >
                  {check.label}
                </button>
              </div>
              {result && (
                <div className={`security-note security-note--${result.ok ? 'ok' : 'err'}`} data-testid="check-result">
                  <p>
                    <span aria-hidden="true">{result.ok ? '✓' : '✕'}</span>{' '}
                    <span className="security-visually-hidden">{result.ok ? 'Resultado correcto: ' : 'Falló: '}</span>
                    <strong>{result.title}</strong>
                  </p>
                  <ul className="security-check__lines">
                    {result.lines.map((line) => (
                      <li key={line}>{line}</li>
                    ))}
                  </ul>
                </div>
              )}
            </li>
          );
        })}
      </ol>
      <p>
        Si la prueba 2 abre el selector de llaves y la prueba 1 no, lo más probable es que la llave de tu cuenta ya no
        esté en este dispositivo: registra tu huella de nuevo y aprueba una vez. Si con dos llaves sigue fallando, deja
        solo la nueva.
      </p>
      <p>
        <Link to="/configuracion/seguridad#huella">Volver a tus credenciales</Link>
      </p>
    </div>
  );
}
