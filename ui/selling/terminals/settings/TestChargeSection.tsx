// "Cobro de prueba": one charge on the active terminal to prove the link works. It carries no
// branch and no attempt key: it belongs to no sale and is never registered.
import { useEffect, useRef, useState } from 'react';
import { PesoInput } from '../../../core/PesoInput';
import { currentProvider } from '../registry';
import type { ProviderInfo } from '../types';
import { failureText } from './failureText';
import {
  DEFAULT_TEST_AMOUNT,
  finalLine,
  progressLine,
  startingLine,
  testChargeAmount,
  testTicketNumber,
} from './testCharge';

export function TestChargeSection({ info }: { info: ProviderInfo | null }) {
  const [amount, setAmount] = useState<number | null>(DEFAULT_TEST_AMOUNT);
  const [running, setRunning] = useState(false);
  const [lines, setLines] = useState<string[]>([]);
  const stop = useRef<AbortController | null>(null);

  // Leaving the page stops following the charge; what arrives later is not shown.
  useEffect(
    () => () => {
      stop.current?.abort();
    },
    [],
  );

  const simulated = info?.id === 'mock';

  const charge = async () => {
    const provider = currentProvider();
    if (!provider) {
      setLines(['Error: No hay provider activo']);
      return;
    }
    const amountClp = testChargeAmount(amount);
    const controller = new AbortController();
    stop.current = controller;
    const say = (line: string) => {
      if (!controller.signal.aborted) setLines((shown) => [...shown, line]);
    };
    setLines([startingLine(amountClp)]);
    setRunning(true);
    try {
      const result = await provider.startSale(
        {
          amountClp,
          ticketNumber: testTicketNumber(Date.now()),
          branchId: null,
          attemptKey: null,
          signal: controller.signal,
        },
        (progress) => say(progressLine(progress)),
      );
      say(finalLine(result));
    } catch (error) {
      say(`Error: ${failureText(error)}`);
    } finally {
      if (!controller.signal.aborted) setRunning(false);
    }
  };

  return (
    <section className="paydev-section" aria-labelledby="paydev-test-title">
      <h3 id="paydev-test-title">Cobro de prueba</h3>
      <p className="paydev-muted">
        {simulated
          ? 'Cobro simulado: no usa hardware ni procesa pagos reales.'
          : 'Dispara un cobro en el terminal físico para validar la conexión. En Mercado Pago Point y TUU es un cobro real: usa un monto chico (TUU exige mínimo $100).'}
      </p>
      <div className="paydev-test">
        <PesoInput
          label="Monto de prueba"
          placeholder="Ej: 1.000"
          value={amount}
          onChange={setAmount}
          readOnly={running}
        />
        <button
          type="button"
          className="paydev-button paydev-button--primary"
          disabled={running || !info?.ready}
          onClick={() => void charge()}
        >
          {running ? 'Cobrando...' : 'Cobrar de prueba'}
        </button>
      </div>
      <ul className="paydev-log" aria-label="Resultado del cobro de prueba" aria-live="polite">
        {lines.map((line, index) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: lines are only ever appended
          <li key={index}>{line}</li>
        ))}
      </ul>
    </section>
  );
}
