import { act, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { cashierAccount, renderSignedIn, withSalesService } from '../../test-render';
import { chooseProviderOnThisDevice, clearActiveProvider } from '../registry';
import { replaceTerminalLibrary } from '../transbank/integrado';
import { clearTerminalLog } from '../transbank/messageLog';
import {
  type Behaviour,
  SimulatedSerialPort,
  SimulatedTerminal,
  simulatedSerial,
} from '../transbank/simulatedTerminal';
import { TransbankFunctionsSection, VOID_DONE_NOTE } from './TransbankFunctionsSection';
import { NOT_CONNECTED } from './TransbankUsbSection';
import { openPage, shop } from './test-support';

// A whole page drawn under strict mode in this document model is slow on a busy two-core machine.
vi.setConfig({ testTimeout: 20_000 });
const WAIT = { timeout: 5_000 };

const ctx = withSalesService();

/**
 * The browser's Web Serial with one simulated terminal: already allowed for this page, or waiting
 * to be picked in the chooser. `picks: false` is a person who closes the chooser.
 */
function plugInTerminal(options: { allowed: boolean; picks?: boolean; plan?: Behaviour[] }) {
  const terminal = new SimulatedTerminal();
  terminal.plan(...(options.plan ?? []));
  const port = new SimulatedSerialPort(terminal);
  const serial = simulatedSerial(options.picks === false ? [] : [port], options.allowed ? [port] : []);
  // The real navigator with one more property: the rest of the page still reads it as usual.
  Object.defineProperty(navigator, 'serial', { value: serial, configurable: true });
  onTestFinished(() => {
    delete (navigator as { serial?: unknown }).serial;
  });
  return terminal;
}

afterEach(async () => {
  await act(() => clearActiveProvider());
  replaceTerminalLibrary(undefined);
  clearTerminalLog();
});

const USB_COMPANY = { company: { pos_provider: 'transbank', transbank_pos_enabled: true } } as const;

/** The log as shown, blanks and line breaks kept. */
function logText(): string {
  return screen.getByRole('log', { name: 'Mensajes del terminal' }).textContent ?? '';
}

function region(name: string): HTMLElement {
  return screen.getByRole('region', { name });
}

async function openWithTerminal(terminal: { allowed: boolean; plan?: Behaviour[] }) {
  const plugged = plugInTerminal(terminal);
  // As the start-up does for a company that charges with the USB terminal.
  await act(() => chooseProviderOnThisDevice('transbank'));
  const view = await openPage(ctx.server, shop(USB_COMPANY));
  return { ...view, terminal: plugged };
}

describe('attaching the USB terminal', () => {
  it('says how to fix it when no port was chosen', async () => {
    plugInTerminal({ allowed: false, picks: false });
    const { user } = await openPage(ctx.server, shop(USB_COMPANY));
    const usb = region('Cómo conectar el terminal Transbank en este PC');
    expect(within(usb).queryByText(/no soporta la conexión directa/)).toBeNull();
    await user.click(within(usb).getByRole('button', { name: 'Conectar terminal' }));
    expect(await within(usb).findByText(NOT_CONNECTED, {}, WAIT)).toBeVisible();
    expect(NOT_CONNECTED).toBe(
      'No se pudo conectar al terminal. Revisa que esté encendido, conectado por USB y en "modo integrado", y elige el puerto "Ingenico" en el selector del navegador.',
    );
    expect(screen.queryByRole('region', { name: 'Funciones del terminal' })).toBeNull();
  });

  it('opens the chosen port, becomes ready and only then offers the functions and the log', async () => {
    const { user, terminal } = await openWithTerminal({ allowed: false });
    const active = region('Activo ahora');
    expect(
      await within(active).findByText(/versión web-serial 1\.0\.0 · No hay terminal conectado/, {}, WAIT),
    ).toBeVisible();
    expect(screen.queryByRole('region', { name: 'Funciones del terminal' })).toBeNull();
    expect(screen.queryByRole('region', { name: /Log de pruebas/ })).toBeNull();

    const usb = region('Cómo conectar el terminal Transbank en este PC');
    await user.click(within(usb).getByRole('button', { name: 'Conectar terminal' }));
    expect(await within(active).findByText('Transbank POS Integrado (ingenico-desk-3500)', {}, WAIT)).toBeVisible();
    expect(await within(active).findByText('versión web-serial 1.0.0 · Listo', {}, WAIT)).toBeVisible();
    expect(await screen.findByRole('region', { name: 'Funciones del terminal' }, WAIT)).toBeVisible();
    expect(region('Log de pruebas (0)')).toHaveTextContent(
      'Aún no hay mensajes. Ejecuta una venta o una función para registrar el log.',
    );
    expect(terminal.requests).toEqual([]);
  });
});

describe('the terminal functions', () => {
  it('run from the keyboard, report code and message, and write both directions to the log', async () => {
    const { user, terminal } = await openWithTerminal({ allowed: true });
    const functions = await screen.findByRole('region', { name: 'Funciones del terminal' }, WAIT);
    within(functions).getByRole('button', { name: 'Polling' }).focus();
    await user.keyboard('{Enter}');
    expect(await within(functions).findByText('Polling: código 0 · OK', {}, WAIT)).toBeVisible();

    await user.click(within(functions).getByRole('button', { name: 'Total de ventas' }));
    expect(await within(functions).findByText('Total de ventas: código 0 · Aprobado', {}, WAIT)).toBeVisible();
    await user.click(within(functions).getByRole('button', { name: 'Detalle de ventas' }));
    expect(await within(functions).findByText('Detalle de ventas: código 0 · OK', {}, WAIT)).toBeVisible();

    // Polls of the start-up connection included.
    expect(terminal.requests.slice(-3)).toEqual(['0100', '0700||', '0260|0|']);
    const log = region('Log de pruebas (6)');
    expect(log).toContainElement(screen.getByRole('log', { name: 'Mensajes del terminal' }));
    const lines = logText().split('\n');
    expect(lines.map((line) => line.replace(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} {2}/, ''))).toEqual([
      'caja→pos  0100',
      'pos→caja  Polling: 0 OK',
      'caja→pos  0700||',
      'pos→caja  Total de ventas: 0 Aprobado',
      'caja→pos  0260|0|',
      'pos→caja  Detalle de ventas: 0 OK',
    ]);
  });

  it('disable every button while one runs, the running one saying so', async () => {
    let finish: () => void = () => undefined;
    const { user } = await openWithTerminal({
      allowed: true,
      plan: [{ request: '0800', until: new Promise<void>((resolve) => (finish = resolve)) }],
    });
    const functions = await screen.findByRole('region', { name: 'Funciones del terminal' }, WAIT);
    await user.click(within(functions).getByRole('button', { name: 'Carga de llaves' }));
    const running = await within(functions).findByRole('button', { name: 'Ejecutando…' }, WAIT);
    expect(running).toBeDisabled();
    for (const button of within(functions).getAllByRole('button')) expect(button).toBeDisabled();
    finish();
    expect(await within(functions).findByText('Carga de llaves: código 0 · Aprobado', {}, WAIT)).toBeVisible();
    expect(within(functions).getByRole('button', { name: 'Modo normal' })).toBeEnabled();
  });

  it('show a failure of the terminal and log it as an error', async () => {
    const { user } = await openWithTerminal({ allowed: true, plan: [{ request: '0500', refuseRequest: 3 }] });
    const functions = await screen.findByRole('region', { name: 'Funciones del terminal' }, WAIT);
    await user.click(within(functions).getByRole('button', { name: 'Cierre' }));
    const refused =
      'El terminal rechazó el mensaje varias veces por un error de transmisión. Revisa el cable USB y vuelve a intentar.';
    expect(await within(functions).findByText(`Cierre: código - · ${refused}`, {}, WAIT)).toBeVisible();
    expect(logText()).toContain(`pos→caja  Cierre: ERROR ${refused}`);
  });
});

describe('a test charge and its void on the USB terminal', () => {
  it('charges through the terminal, and the owner voids it on the terminal and is told to void the sale too', async () => {
    const { user } = await openWithTerminal({ allowed: true, plan: [{ intermediate: [78] }] });
    const test = region('Cobro de prueba');
    const charge = await within(test).findByRole('button', { name: 'Cobrar de prueba' });
    await vi.waitFor(() => expect(charge).toBeEnabled(), WAIT);
    await user.click(charge);
    expect(
      await within(test).findByText('✓ Aprobado · RD •••• 6623 · op 000101 · auth 480102', {}, WAIT),
    ).toBeVisible();
    expect(within(test).getAllByText('Estado: in_progress')).toHaveLength(1);
    expect(logText()).toMatch(/caja→pos {2}0200\|1000\|TEST-\d{6}\|\|\|1\n/);

    const functions = region('Funciones del terminal');
    const operation = within(functions).getByRole('textbox', { name: 'Anulación — N° de operación' });
    expect(operation).toHaveAttribute('placeholder', 'ej. 000123');
    expect(within(functions).getByRole('button', { name: 'Anular' })).toBeDisabled();

    await user.type(operation, '000999{Enter}');
    expect(
      await within(functions).findByText('Anulación: código 5 · No existe transacción para anular', {}, WAIT),
    ).toBeVisible();
    expect(operation).toHaveValue('000999');
    expect(within(functions).queryByText(VOID_DONE_NOTE)).toBeNull();

    await user.clear(operation);
    await user.type(operation, ' 000101 ');
    await user.click(within(functions).getByRole('button', { name: 'Anular' }));
    expect(await within(functions).findByText('Anulación: código 0 · Aprobado', {}, WAIT)).toBeVisible();
    expect(within(functions).getByText(VOID_DONE_NOTE)).toBeVisible();
    expect(operation).toHaveValue('');
    expect(logText()).toContain('caja→pos  1200|000101|');
  });

  it('is not offered to a cashier', async () => {
    plugInTerminal({ allowed: true });
    await renderSignedIn(ctx.server, cashierAccount(), <TransbankFunctionsSection />);
    const functions = await screen.findByRole('region', { name: 'Funciones del terminal' }, WAIT);
    expect(within(functions).getByRole('button', { name: 'Polling' })).toBeVisible();
    expect(within(functions).queryByRole('textbox', { name: /Anulación/ })).toBeNull();
    expect(within(functions).queryByRole('button', { name: 'Anular' })).toBeNull();
  });
});

describe('the message log', () => {
  it('copies every entry as time, tab, direction, tab, message, and clears', async () => {
    const { user } = await openWithTerminal({ allowed: true });
    const functions = await screen.findByRole('region', { name: 'Funciones del terminal' }, WAIT);
    await user.click(within(functions).getByRole('button', { name: 'Modo normal' }));
    await within(functions).findByText('Modo normal: código 0 · OK', {}, WAIT);
    const log = region('Log de pruebas (2)');
    await user.click(within(log).getByRole('button', { name: 'Copiar' }));
    expect(await within(log).findByRole('button', { name: 'Copiado' }, WAIT)).toBeVisible();
    const copied = await navigator.clipboard.readText();
    expect(copied.split('\n').map((line) => line.split('\t').slice(1))).toEqual([
      ['caja→pos', '0300'],
      ['pos→caja', 'Modo normal: 0 OK'],
    ]);
    expect(copied).toMatch(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t/);

    await user.click(within(log).getByRole('button', { name: 'Limpiar' }));
    expect(region('Log de pruebas (0)')).toHaveTextContent('Aún no hay mensajes.');
  });
});
