import { act, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { withSalesService } from '../../test-render';
import { MockProvider } from '../mockProvider';
import { chooseProviderOnThisDevice, clearActiveProvider, currentProviderId } from '../registry';
import type { ChargeRequest } from '../types';
import { TUU_KEY_MISSING } from './TuuSection';
import { card, count, expectStoredProvider, MALL, MATRIZ, openPage, sent, shop } from './test-support';

// A whole page drawn under strict mode in this document model is slow on a busy two-core machine.
vi.setConfig({ testTimeout: 20_000 });

// The simulator answers at once and always approves, and every charge it is asked for is kept.
const charges = vi.hoisted(() => [] as ChargeRequest[]);
vi.mock('../providerFactory', async (importOriginal) => {
  const original = await importOriginal<typeof import('../providerFactory')>();
  return {
    ...original,
    createProvider: (id: Parameters<typeof original.createProvider>[0]) => {
      if (id !== 'mock') return original.createProvider(id);
      const simulator = new MockProvider({ latencyMs: 0, rejectRate: 0, random: () => 0.5 });
      const startSale = simulator.startSale.bind(simulator);
      simulator.startSale = (request, onProgress) => {
        charges.push(request);
        return startSale(request, onProgress);
      };
      return simulator;
    },
  };
});

const ctx = withSalesService();

afterEach(async () => {
  charges.length = 0;
  await act(() => clearActiveProvider());
});

describe('the machines of each branch', () => {
  it('say what each branch has and whether the close can ask it, and open a provider without choosing it', async () => {
    const state = shop({
      machines: [
        {
          branch_id: MATRIZ,
          branch_name: 'Casa Matriz',
          provider: 'tuu',
          provider_label: 'TUU',
          identifier: 'TJ44019876',
          can_query: true,
        },
        {
          branch_id: MALL,
          branch_name: 'Mall',
          provider: null,
          provider_label: null,
          identifier: null,
          can_query: false,
        },
      ],
    });
    const { user } = await openPage(ctx.server, state);
    const machines = screen.getByRole('region', { name: 'Tus máquinas de tarjeta' });
    expect(await within(machines).findByText('TUU ···9876 · Quelmora la consulta al cerrar la caja')).toBeVisible();
    expect(within(machines).getByText('Sin máquina conectada · el cierre pide el total del papel')).toBeVisible();
    expect(within(machines).getByText(/le pregunta a esa máquina cuánto cobró/)).toBeVisible();

    expect(screen.queryByRole('region', { name: 'Conectar TUU (Haulmer)' })).toBeNull();
    await user.click(within(machines).getByRole('button', { name: 'Configurar TUU' }));
    expect(await screen.findByRole('region', { name: 'Conectar TUU (Haulmer)' })).toBeVisible();
    expect(card('Manual (sin integración)')).toHaveAttribute('aria-pressed', 'true');
    await user.click(within(machines).getByRole('button', { name: 'Ocultar TUU' }));
    expect(screen.queryByRole('region', { name: 'Conectar TUU (Haulmer)' })).toBeNull();
    expect(sent(ctx.server, 'PATCH', '/api/companies/me')).toEqual([]);
  });
});

describe('choosing how the counter charges', () => {
  it('saves the USB terminal in the company, keeps it on this device and shows how to attach it', async () => {
    const { user } = await openPage(ctx.server, shop());
    const meBefore = count(ctx.server, 'GET', '/api/auth/me');
    await user.click(card('Transbank POS Integrado'));

    await waitFor(() => expect(card('Transbank POS Integrado')).toHaveAttribute('aria-pressed', 'true'));
    expect(sent(ctx.server, 'PATCH', '/api/companies/me')).toEqual([
      { transbank_pos_enabled: true, pos_provider: 'transbank' },
    ]);
    expect(count(ctx.server, 'GET', '/api/auth/me')).toBeGreaterThan(meBefore);
    await expectStoredProvider('transbank');
    expect(currentProviderId()).toBe('transbank');

    const usb = screen.getByRole('region', { name: 'Cómo conectar el terminal Transbank en este PC' });
    expect(
      within(usb).getByText(/Este navegador no soporta la conexión directa con el terminal\. Abre Quelmora en/),
    ).toHaveTextContent(
      'Este navegador no soporta la conexión directa con el terminal. Abre Quelmora en Chrome o Edge para cobrar con la máquina.',
    );
    expect(within(usb).getByRole('button', { name: 'Conectar terminal' })).toBeDisabled();
    const active = screen.getByRole('region', { name: 'Activo ahora' });
    expect(
      await within(active).findByText(
        'versión web-serial 1.0.0 · Este navegador no soporta Web Serial. Abre Quelmora en Chrome o Edge para cobrar con el terminal.',
      ),
    ).toBeVisible();
    // Not ready: nothing to test-charge with.
    expect(
      within(screen.getByRole('region', { name: 'Cobro de prueba' })).getByRole('button', { name: 'Cobrar de prueba' }),
    ).toBeDisabled();
  });

  it('turns the USB switch off for Mercado Pago and leaves the provider name alone', async () => {
    const { user } = await openPage(
      ctx.server,
      shop({ company: { pos_provider: 'tuu', transbank_pos_enabled: true } }),
    );
    // A cloud provider named by the company wins over the USB switch.
    expect(card('TUU (Haulmer)')).toHaveAttribute('aria-pressed', 'true');
    await user.click(card('Mercado Pago Point'));
    await waitFor(() => expect(card('Mercado Pago Point')).toHaveAttribute('aria-pressed', 'true'));
    expect(sent(ctx.server, 'PATCH', '/api/companies/me')).toEqual([{ transbank_pos_enabled: false }]);
    await expectStoredProvider('mercado_pago_point');
    expect(await screen.findByRole('region', { name: 'Conectar Mercado Pago Point' })).toBeVisible();
  });

  it('keeps the choice on this device when the company cannot be saved', async () => {
    const { user } = await openPage(ctx.server, shop());
    ctx.server.route('PATCH', '/api/companies/me', { status: 500, body: {} });
    await user.click(card('Transbank POS Integrado'));
    expect(
      await screen.findByText(
        'No se pudo guardar la elección en la empresa: El servidor tuvo un problema (código 500). Intenta de nuevo en un momento.. La selección queda solo en este dispositivo.',
      ),
    ).toBeVisible();
    expect(card('Transbank POS Integrado')).toHaveAttribute('aria-pressed', 'true');
    await expectStoredProvider('transbank');
  });

  it('lists getnet as coming soon, not choosable', async () => {
    await openPage(ctx.server, shop());
    expect(card('Getnet POS Integrado')).toBeDisabled();
    expect(within(card('Getnet POS Integrado').closest('li') as HTMLElement).getByText('Próximamente')).toBeVisible();
  });

  it('clears the provider of this device for manual', async () => {
    localStorage.setItem('quelmora.pos.providerId', 'mock');
    const { user } = await openPage(ctx.server, shop());
    // The company names none: the card comes from this device.
    expect(card('Simulador de pruebas')).toHaveAttribute('aria-pressed', 'true');
    await user.click(card('Manual (sin integración)'));
    await expectStoredProvider(null);
    expect(currentProviderId()).toBe('none');
    expect(sent(ctx.server, 'PATCH', '/api/companies/me')).toEqual([]);
  });
});

describe('the simulator and the test charge', () => {
  it('stores and runs the simulator, saved in the company as manual, and charges 1 peso for a test of 0', async () => {
    const { user } = await openPage(
      ctx.server,
      shop({ company: { pos_provider: 'tuu', transbank_pos_enabled: false } }),
    );
    await user.click(card('Simulador de pruebas'));
    await expectStoredProvider('mock');
    expect(currentProviderId()).toBe('mock');
    expect(sent(ctx.server, 'PATCH', '/api/companies/me')).toEqual([{ pos_provider: 'none' }]);

    const active = await screen.findByRole('region', { name: 'Activo ahora' });
    expect(await within(active).findByText('POS Mock (simulado)')).toBeVisible();
    expect(within(active).getByText('versión 0.1.0 · Listo')).toBeVisible();

    const test = screen.getByRole('region', { name: 'Cobro de prueba' });
    expect(within(test).getByText('Cobro simulado: no usa hardware ni procesa pagos reales.')).toBeVisible();
    const amount = within(test).getByRole('textbox', { name: 'Monto de prueba' });
    expect(amount).toHaveValue('1.000');
    expect(amount).toHaveAttribute('placeholder', 'Ej: 1.000');
    await user.clear(amount);
    await user.type(amount, '0');
    await user.click(within(test).getByRole('button', { name: 'Cobrar de prueba' }));

    const log = within(test).getByRole('list', { name: 'Resultado del cobro de prueba' });
    await within(log).findByText(/^✓ Aprobado · /);
    expect(charges).toHaveLength(1);
    expect(charges[0]).toMatchObject({ amountClp: 1, branchId: null, attemptKey: null });
    expect(charges[0].ticketNumber).toMatch(/^TEST-\d{6}$/);
    const lines = within(log)
      .getAllByRole('listitem')
      .map((item) => item.textContent);
    expect(lines.slice(0, 3)).toEqual(['Iniciando cobro de prueba ($1)...', 'Estado: pending', 'Estado: in_progress']);
    expect(lines.at(-1)).toMatch(
      /^✓ Aprobado · (Visa|MasterCard|American Express|Redcompra) •••• \d{4} · op \d{6} · auth \d{6}$/,
    );
  });
});

describe('TUU', () => {
  const connectedTuu = () =>
    shop({
      tuu: { connected: true, active: true, branch_devices: [] },
      tuuDevices: [
        { serial_number: 'TJ0001', label: 'Caja principal' },
        { serial_number: 'TJ0002', label: null },
      ],
    });

  it('asks for the key, shows a refusal keeping it, and empties it once connected; the key travels only in the body', async () => {
    const { user } = await openPage(ctx.server, shop({ company: { pos_provider: 'tuu' } }));
    const tuu = await screen.findByRole('region', { name: 'Conectar TUU (Haulmer)' });
    const key = await within(tuu).findByLabelText('API Key de TUU');
    expect(key).toHaveAttribute('type', 'password');

    await user.click(within(tuu).getByRole('button', { name: 'Conectar TUU' }));
    expect(within(tuu).getByText(TUU_KEY_MISSING)).toBeVisible();
    expect(sent(ctx.server, 'POST', '/api/tuu/connect')).toEqual([]);

    ctx.server.route('POST', '/api/tuu/connect', { status: 400, body: { detail: 'La API Key no es válida.' } });
    await user.type(key, 'tuu-secreta-123');
    await user.click(within(tuu).getByRole('button', { name: 'Conectar TUU' }));
    expect(await within(tuu).findByText('No se pudo conectar TUU: La API Key no es válida.')).toBeVisible();
    expect(key).toHaveValue('tuu-secreta-123');

    ctx.server.route('POST', '/api/tuu/connect', { body: { connected: true, active: true, branch_devices: [] } });
    const machinesBefore = count(ctx.server, 'GET', '/api/pos-machines');
    await user.click(within(tuu).getByRole('button', { name: 'Conectar TUU' }));
    expect(await within(tuu).findByText('Cuenta TUU conectada. Ahora elige la maquinita.')).toBeVisible();
    expect(within(tuu).queryByLabelText('API Key de TUU')).toBeNull();
    expect(sent(ctx.server, 'POST', '/api/tuu/connect')).toEqual([
      { api_key: 'tuu-secreta-123' },
      { api_key: 'tuu-secreta-123' },
    ]);
    expect(ctx.server.requests.some((request) => request.url.includes('tuu-secreta-123'))).toBe(false);
    expect(document.body.textContent).not.toContain('tuu-secreta-123');
    await waitFor(() => expect(count(ctx.server, 'GET', '/api/pos-machines')).toBeGreaterThan(machinesBefore));
  });

  it('assigning a device while the counter charges by hand leaves this device without a provider', async () => {
    const { user } = await openPage(ctx.server, connectedTuu());
    await user.click(screen.getByRole('button', { name: 'Configurar TUU' }));
    const tuu = await screen.findByRole('region', { name: 'Conectar TUU (Haulmer)' });
    const matriz = await within(tuu).findByRole('combobox', { name: 'Maquinita de Casa Matriz' });
    expect(
      within(matriz)
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['Sin maquinita', 'Caja principal', 'TUU TJ0002']);
    await user.selectOptions(matriz, 'TJ0001');

    expect(
      await within(tuu).findByText(
        'Maquinita asignada. Quelmora la consultará al cerrar la caja. El cobro sigue como lo tienes configurado abajo.',
      ),
    ).toBeVisible();
    expect(sent(ctx.server, 'POST', '/api/tuu/devices/select')).toEqual([
      { serial_number: 'TJ0001', branch_id: MATRIZ },
    ]);
    expect(await within(tuu).findByText(' serial TJ0001', { normalizer: (t) => t })).toBeVisible();
    expect(currentProviderId()).toBe('none');
    expect(localStorage.getItem('quelmora.pos.providerId')).toBeNull();
    expect(card('Manual (sin integración)')).toHaveAttribute('aria-pressed', 'true');

    await user.selectOptions(matriz, '');
    expect(await within(tuu).findByText('Maquinita quitada de la sucursal.')).toBeVisible();
    expect(sent(ctx.server, 'POST', '/api/tuu/devices/unassign')).toEqual([{ branch_id: MATRIZ }]);
  });

  it('assigning a device with the TUU card chosen runs TUU on this device', async () => {
    const state = connectedTuu();
    state.company = { pos_provider: 'tuu', transbank_pos_enabled: false };
    const { user } = await openPage(ctx.server, state);
    const tuu = await screen.findByRole('region', { name: 'Conectar TUU (Haulmer)' });
    await user.selectOptions(await within(tuu).findByRole('combobox', { name: 'Maquinita de Mall' }), 'TJ0002');
    expect(
      await within(tuu).findByText('Maquinita asignada. Déjala en Modo Integración para recibir los cobros.'),
    ).toBeVisible();
    await expectStoredProvider('tuu');
    expect(currentProviderId()).toBe('tuu');
    const active = screen.getByRole('region', { name: 'Activo ahora' });
    expect(await within(active).findByText('TUU (TJ0002)')).toBeVisible();
  });

  it('disconnecting the account in use clears the provider of this device', async () => {
    const state = connectedTuu();
    state.company = { pos_provider: 'tuu' };
    state.tuu.branch_devices = [{ branch_id: MATRIZ, device_serial: 'TJ0001', device_label: 'Caja principal' }];
    const { user } = await openPage(ctx.server, state);
    await act(() => chooseProviderOnThisDevice('tuu'));
    const tuu = await screen.findByRole('region', { name: 'Conectar TUU (Haulmer)' });
    expect(await within(tuu).findByText(' serial TJ0001', { normalizer: (t) => t })).toBeVisible();
    await user.click(within(tuu).getByRole('button', { name: 'Desconectar' }));
    await expectStoredProvider(null);
    expect(currentProviderId()).toBe('none');
    expect(sent(ctx.server, 'POST', '/api/tuu/disconnect')).toEqual([{}]);
    // The section stays open, now offering to connect again.
    expect(await within(tuu).findByLabelText('API Key de TUU')).toBeVisible();
  });

  it('disconnecting keeps the provider of this device when it runs another one', async () => {
    const state = connectedTuu();
    const { user } = await openPage(ctx.server, state);
    await act(() => chooseProviderOnThisDevice('mock'));
    await user.click(screen.getByRole('button', { name: 'Configurar TUU' }));
    const tuu = await screen.findByRole('region', { name: 'Conectar TUU (Haulmer)' });
    ctx.server.route('POST', '/api/tuu/disconnect', { status: 500, body: { detail: 'Falló la desconexión.' } });
    await user.click(await within(tuu).findByRole('button', { name: 'Desconectar' }));
    expect(await within(tuu).findByText('No se pudo desconectar TUU: Falló la desconexión.')).toBeVisible();
    ctx.server.route('POST', '/api/tuu/disconnect', { body: { connected: false, active: false, branch_devices: [] } });
    await user.click(within(tuu).getByRole('button', { name: 'Desconectar' }));
    expect(await within(tuu).findByLabelText('API Key de TUU')).toBeVisible();
    expect(currentProviderId()).toBe('mock');
    await expectStoredProvider('mock');
  });

  it('shows why a device could not be assigned', async () => {
    const { user } = await openPage(ctx.server, connectedTuu());
    ctx.server.route('POST', '/api/tuu/devices/select', {
      status: 409,
      body: { detail: 'Esa maquinita ya está en otra sucursal.' },
    });
    await user.click(screen.getByRole('button', { name: 'Configurar TUU' }));
    const tuu = await screen.findByRole('region', { name: 'Conectar TUU (Haulmer)' });
    await user.selectOptions(await within(tuu).findByRole('combobox', { name: 'Maquinita de Mall' }), 'TJ0001');
    expect(
      await within(tuu).findByText('No se pudo actualizar la maquinita TUU: Esa maquinita ya está en otra sucursal.'),
    ).toBeVisible();
  });
});

describe('Transbank Cloud', () => {
  it('asks for both credentials, says why a connection failed, and empties only the key once connected', async () => {
    const { user } = await openPage(ctx.server, shop({ company: { pos_provider: 'transbank_c2c' } }));
    const cloud = await screen.findByRole('region', { name: 'Conectar Transbank Cloud (C2C)' });
    const key = await within(cloud).findByLabelText('API Key (X-Client-Id)');
    const code = within(cloud).getByLabelText('Código de comercio (5970...)');
    expect(key).toHaveAttribute('type', 'password');

    await user.type(key, 'clave-tbk');
    await user.click(within(cloud).getByRole('button', { name: 'Conectar Transbank Cloud' }));
    expect(
      within(cloud).getByText('Ingresa la API Key (X-Client-Id) y el código de comercio que entregó Transbank.'),
    ).toBeVisible();

    await user.type(code, '5970-0001');
    expect(code).toHaveValue('59700001');
    ctx.server.route('POST', '/api/transbank-c2c/connect', {
      status: 401,
      body: { detail: 'Credenciales rechazadas.' },
    });
    await user.click(within(cloud).getByRole('button', { name: 'Conectar Transbank Cloud' }));
    expect(
      await within(cloud).findByText('No se pudo conectar Transbank Cloud: Credenciales rechazadas.'),
    ).toBeVisible();
    expect(key).toHaveValue('clave-tbk');
    expect(sent(ctx.server, 'POST', '/api/transbank-c2c/connect')).toEqual([
      { api_key: 'clave-tbk', commerce_code: '59700001', base_url: null },
    ]);
  });

  it('assigns a serial of three characters or more, never of two', async () => {
    const state = shop({
      transbankCloud: { connected: true, active: true, commerce_code: '597000', base_url: null, branch_terminals: [] },
    });
    const { user } = await openPage(ctx.server, state);
    await user.click(screen.getByRole('button', { name: 'Configurar Transbank Cloud' }));
    const cloud = await screen.findByRole('region', { name: 'Conectar Transbank Cloud (C2C)' });
    expect(await within(cloud).findByText('Comercio 597000')).toBeVisible();
    expect(within(cloud).queryByText('Ambiente de pruebas')).toBeNull();
    const serial = await within(cloud).findByRole('textbox', { name: 'N° de serie del PAX de Mall' });
    const row = serial.closest('li') as HTMLElement;
    const assign = within(row).getByRole('button', { name: 'Asignar' });

    await user.type(serial, 'AB');
    expect(assign).toBeDisabled();
    await user.type(serial, '{Enter}');
    expect(sent(ctx.server, 'POST', '/api/transbank-c2c/terminals/assign')).toEqual([]);

    await user.type(serial, 'C');
    expect(assign).toBeEnabled();
    await user.click(assign);
    expect(
      await within(cloud).findByText('Terminal asignado. Haz un cobro de prueba para validar el enlace con el equipo.'),
    ).toBeVisible();
    expect(sent(ctx.server, 'POST', '/api/transbank-c2c/terminals/assign')).toEqual([
      { branch_id: MALL, terminal_id: 'ABC' },
    ]);
    await expectStoredProvider('transbank_c2c');
    expect(card('Transbank Cloud (terminales PAX)')).toHaveAttribute('aria-pressed', 'true');

    await user.click(within(cloud).getByRole('button', { name: 'Quitar el terminal de Mall' }));
    expect(await within(cloud).findByText('Terminal quitado de la sucursal.')).toBeVisible();
    expect(sent(ctx.server, 'POST', '/api/transbank-c2c/terminals/unassign')).toEqual([{ branch_id: MALL }]);
  });
});

describe('Mercado Pago Point', () => {
  it('cannot start the authorisation while the service lacks the application credentials', async () => {
    const state = shop({ company: { pos_provider: 'mercado_pago_point' } });
    state.mercadoPago.oauth_configured = false;
    await openPage(ctx.server, state);
    const mp = await screen.findByRole('region', { name: 'Conectar Mercado Pago Point' });
    expect(await within(mp).findByRole('button', { name: 'Conectar Mercado Pago' })).toBeDisabled();
    expect(
      within(mp).getByText('Falta configurar MERCADO_PAGO_CLIENT_ID y MERCADO_PAGO_CLIENT_SECRET en el backend.'),
    ).toBeVisible();
  });

  it('opens the authorisation outside the page, and says when it could not start', async () => {
    const opened = vi.spyOn(window, 'open').mockReturnValue(null);
    const { user } = await openPage(ctx.server, shop({ company: { pos_provider: 'mercado_pago_point' } }));
    const mp = await screen.findByRole('region', { name: 'Conectar Mercado Pago Point' });
    ctx.server.route('POST', '/api/mercado-pago-point/oauth/start', {
      body: { authorization_url: 'https://auth.example/authorize?state=abc' },
    });
    await user.click(await within(mp).findByRole('button', { name: 'Conectar Mercado Pago' }));
    expect(
      await within(mp).findByText(
        'Se abrió Mercado Pago. Autoriza la cuenta y luego vuelve para refrescar terminales.',
      ),
    ).toBeVisible();
    expect(opened).toHaveBeenCalledWith('https://auth.example/authorize?state=abc', '_blank', 'noopener,noreferrer');

    ctx.server.route('POST', '/api/mercado-pago-point/oauth/start', {
      status: 502,
      body: { detail: 'Mercado Pago no responde.' },
    });
    await user.click(within(mp).getByRole('button', { name: 'Conectar Mercado Pago' }));
    expect(
      await within(mp).findByText('No se pudo iniciar OAuth de Mercado Pago: Mercado Pago no responde.'),
    ).toBeVisible();
    expect(opened).toHaveBeenCalledTimes(1);
  });

  it('assigns a Point to a branch and runs Mercado Pago on this device', async () => {
    const state = shop({
      mercadoPago: { connected: true, active: true, oauth_configured: true, branch_terminals: [] },
      mercadoPagoTerminals: [{ id: 'PAX_A910__SMARTPOS1', label: 'Point caja 1' }],
    });
    const { user } = await openPage(ctx.server, state);
    await user.click(screen.getByRole('button', { name: 'Configurar Mercado Pago' }));
    const mp = await screen.findByRole('region', { name: 'Conectar Mercado Pago Point' });
    expect(await within(mp).findByRole('button', { name: 'Reconectar cuenta' })).toBeEnabled();
    await user.selectOptions(
      await within(mp).findByRole('combobox', { name: 'Point de Casa Matriz' }),
      'PAX_A910__SMARTPOS1',
    );
    expect(
      await within(mp).findByText('Maquinita asignada. Reinicia la Point si no muestra modo punto de venta.'),
    ).toBeVisible();
    expect(sent(ctx.server, 'POST', '/api/mercado-pago-point/terminals/select')).toEqual([
      { terminal_id: 'PAX_A910__SMARTPOS1', branch_id: MATRIZ },
    ]);
    await expectStoredProvider('mercado_pago_point');
    expect(within(mp).getByText('Point caja 1', { selector: 'p' })).toBeVisible();
  });

  it('shows that no terminals are visible yet', async () => {
    const state = shop({
      company: { pos_provider: 'mercado_pago_point' },
      mercadoPago: { connected: true, active: true, oauth_configured: true, branch_terminals: [] },
    });
    await openPage(ctx.server, state);
    expect(await screen.findByText(/^No hay terminales visibles todavía\./)).toBeVisible();
  });
});
