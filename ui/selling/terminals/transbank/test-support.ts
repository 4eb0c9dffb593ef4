// The USB terminal of the tests: a simulated terminal on an allowed port, put in place of the
// browser's link for one test.
import { onTestFinished } from 'vitest';
import { Integrado, replaceTerminalLibrary } from './integrado';
import { clearTerminalLog } from './messageLog';
import type { PortSource } from './port';
import { type Behaviour, SimulatedTerminal, simulatedPort } from './simulatedTerminal';

export interface AttachedTerminal {
  terminal: SimulatedTerminal;
  link: Integrado;
  /** Whether the page has Web Serial at all. */
  serial: { supported: boolean; allowed: boolean };
}

/**
 * A terminal the browser already allowed (`allowed`), or one the person must still pick in the
 * chooser; `supported: false` is a browser without Web Serial.
 */
export function attachSimulatedTerminal(
  options: { supported?: boolean; allowed?: boolean; plan?: Behaviour[] } = {},
): AttachedTerminal {
  const terminal = new SimulatedTerminal();
  terminal.plan(...(options.plan ?? []));
  const port = simulatedPort(terminal);
  const serial = { supported: options.supported ?? true, allowed: options.allowed ?? true };
  const source: PortSource = {
    requestPort: async () => {
      serial.allowed = true;
      return port;
    },
    grantedPorts: async () => (serial.allowed ? [port] : []),
  };
  const link = new Integrado(() => (serial.supported ? source : null));
  replaceTerminalLibrary(link);
  clearTerminalLog();
  onTestFinished(async () => {
    await link.disconnect();
    replaceTerminalLibrary(undefined);
    clearTerminalLog();
  });
  return { terminal, link, serial };
}
