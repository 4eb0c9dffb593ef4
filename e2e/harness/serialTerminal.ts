// The USB card terminal in the browser tests: a stand-in of the page's `navigator.serial` whose one
// port has the simulated terminal of the user interface's tests behind it. That module imports
// nothing at run time, so it is compiled on its own and put into the page before any page script.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Page } from 'playwright-core';
import ts from 'typescript';

const SIMULATED_TERMINAL = resolve(
  import.meta.dirname,
  '..',
  '..',
  'ui',
  'selling',
  'terminals',
  'transbank',
  'simulatedTerminal.ts',
);

/** How the terminal behaves: the same fields as the simulated terminal's behaviours. */
export interface TerminalBehaviour {
  request?: string;
  responseCode?: number;
  intermediate?: number[];
  damagedAnswers?: number;
  refuseRequest?: number;
  silent?: boolean;
  noAnswer?: boolean;
  answer?: Record<string, string>;
}

export interface TerminalSetup {
  /** The browser already let this site use the port (the terminal was attached on an earlier day). */
  allowed: boolean;
  /** Milliseconds between the terminal's steps, so that its states can be seen on screen. */
  stepMs?: number;
  plan?: TerminalBehaviour[];
}

let compiled: string | undefined;

function terminalModule(): string {
  compiled ??= ts.transpileModule(readFileSync(SIMULATED_TERMINAL, 'utf8'), {
    compilerOptions: { module: ts.ModuleKind.CommonJS, target: ts.ScriptTarget.ES2022 },
  }).outputText;
  return compiled;
}

/** Puts the terminal on `page`'s serial ports; `window.__simulatedTerminal` lets the test read what it received. */
export async function plugInSimulatedTerminal(page: Page, setup: TerminalSetup): Promise<void> {
  const script = `(() => {
    const exports = {};
    const module = { exports };
    ${terminalModule()}
    const setup = ${JSON.stringify(setup)};
    const terminal = new exports.SimulatedTerminal();
    terminal.stepMs = setup.stepMs ?? 0;
    terminal.plan(...(setup.plan ?? []));
    const port = new exports.SimulatedSerialPort(terminal);
    const serial = exports.simulatedSerial([port], setup.allowed ? [port] : []);
    Object.defineProperty(navigator, 'serial', { value: serial, configurable: true });
    Object.defineProperty(window, '__simulatedTerminal', { value: terminal });
  })();`;
  await page.addInitScript({ content: script });
}

/** The requests the terminal received whole, in order. */
export function terminalRequests(page: Page): Promise<string[]> {
  return page.evaluate(
    () => (window as unknown as { __simulatedTerminal: { requests: string[] } }).__simulatedTerminal.requests,
  );
}
