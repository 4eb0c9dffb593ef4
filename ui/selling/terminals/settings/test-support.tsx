// Test support for the payment-device page: the page under a live session against a real HTTP
// stand-in of the service that keeps the company record and each cloud account's state, so the
// page's reloads see what its own requests changed.
import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, vi } from 'vitest';
import type { Company } from '../../../core/api/auth';
import type { TestServer } from '../../../core/api/test-support';
import { ownerAccount, renderSignedIn } from '../../test-render';
import type { CloudStatus, MercadoPagoTerminal, PosMachine, TuuDevice } from '../api';
import { PaymentDevicesPage } from './PaymentDevicesPage';

export const MATRIZ = 10;
export const MALL = 12;
export const COUNTER_BRANCHES = [
  { id: MATRIZ, name: 'Casa Matriz', sells_at_counter: true },
  { id: MALL, name: 'Mall', sells_at_counter: true },
];

export interface ShopState {
  company: Partial<Company>;
  machines: PosMachine[];
  tuu: CloudStatus;
  tuuDevices: TuuDevice[];
  mercadoPago: CloudStatus;
  mercadoPagoTerminals: MercadoPagoTerminal[];
  transbankCloud: CloudStatus;
}

const json = (body: Buffer) => JSON.parse(body.toString() || '{}') as Record<string, unknown>;

/**
 * Routes the page's operations over `state`, which they change as the service would. A test
 * replaces a route afterwards to make an operation fail.
 */
export function serveShop(server: TestServer, state: ShopState): void {
  server.route('GET', '/api/pos-machines', () => ({ body: { branches: state.machines } }));
  server.route('GET', '/api/branches', { body: COUNTER_BRANCHES });

  server.route('GET', '/api/tuu/status', () => ({ body: state.tuu }));
  server.route('GET', '/api/tuu/devices', () => ({ body: state.tuuDevices }));
  server.route('POST', '/api/tuu/connect', () => {
    state.tuu = { ...state.tuu, connected: true, active: true, branch_devices: [] };
    return { body: state.tuu };
  });
  server.route('POST', '/api/tuu/disconnect', () => {
    state.tuu = { connected: false, active: false, branch_devices: [] };
    return { body: state.tuu };
  });
  server.route('POST', '/api/tuu/devices/select', ({ body }) => {
    const { serial_number, branch_id } = json(body) as { serial_number: string; branch_id: number };
    const others = (state.tuu.branch_devices ?? []).filter((d) => d.branch_id !== branch_id);
    const label = state.tuuDevices.find((d) => d.serial_number === serial_number)?.label ?? null;
    state.tuu = {
      ...state.tuu,
      branch_devices: [...others, { branch_id, device_serial: serial_number, device_label: label }],
    };
    return { body: state.tuu };
  });
  server.route('POST', '/api/tuu/devices/unassign', ({ body }) => {
    const { branch_id } = json(body) as { branch_id: number };
    state.tuu = {
      ...state.tuu,
      branch_devices: (state.tuu.branch_devices ?? []).filter((d) => d.branch_id !== branch_id),
    };
    return { body: state.tuu };
  });

  server.route('GET', '/api/mercado-pago-point/status', () => ({ body: state.mercadoPago }));
  server.route('GET', '/api/mercado-pago-point/terminals', () => ({ body: state.mercadoPagoTerminals }));
  server.route('POST', '/api/mercado-pago-point/terminals/select', ({ body }) => {
    const { terminal_id, branch_id } = json(body) as { terminal_id: string; branch_id: number };
    const others = (state.mercadoPago.branch_terminals ?? []).filter((t) => t.branch_id !== branch_id);
    const label = state.mercadoPagoTerminals.find((t) => t.id === terminal_id)?.label ?? null;
    state.mercadoPago = {
      ...state.mercadoPago,
      branch_terminals: [...others, { branch_id, terminal_id, terminal_label: label }],
    };
    return { body: state.mercadoPago };
  });

  server.route('GET', '/api/transbank-c2c/status', () => ({ body: state.transbankCloud }));
  server.route('POST', '/api/transbank-c2c/connect', ({ body }) => {
    const { commerce_code, base_url } = json(body) as { commerce_code: string; base_url: string | null };
    state.transbankCloud = { connected: true, active: true, commerce_code, base_url, branch_terminals: [] };
    return { body: state.transbankCloud };
  });
  server.route('POST', '/api/transbank-c2c/terminals/assign', ({ body }) => {
    const { terminal_id, branch_id } = json(body) as { terminal_id: string; branch_id: number };
    const others = (state.transbankCloud.branch_terminals ?? []).filter((t) => t.branch_id !== branch_id);
    state.transbankCloud = {
      ...state.transbankCloud,
      branch_terminals: [...others, { branch_id, terminal_id, terminal_label: null }],
    };
    return { body: state.transbankCloud };
  });
  server.route('POST', '/api/transbank-c2c/terminals/unassign', ({ body }) => {
    const { branch_id } = json(body) as { branch_id: number };
    state.transbankCloud = {
      ...state.transbankCloud,
      branch_terminals: (state.transbankCloud.branch_terminals ?? []).filter((t) => t.branch_id !== branch_id),
    };
    return { body: state.transbankCloud };
  });
}

export function shop(patch: Partial<ShopState> = {}): ShopState {
  return {
    company: { pos_provider: 'none', transbank_pos_enabled: false },
    machines: [
      {
        branch_id: MATRIZ,
        branch_name: 'Casa Matriz',
        provider: null,
        provider_label: null,
        identifier: null,
        can_query: false,
      },
    ],
    tuu: { connected: false, active: false, branch_devices: [] },
    tuuDevices: [],
    mercadoPago: { connected: false, active: false, oauth_configured: true, branch_terminals: [] },
    mercadoPagoTerminals: [],
    transbankCloud: { connected: false, active: false, commerce_code: null, base_url: null, branch_terminals: [] },
    ...patch,
  };
}

/** Opens the page for the shop's owner; PATCH "/companies/me" changes the record the session reads. */
export async function openPage(server: TestServer, state: ShopState) {
  serveShop(server, state);
  const account = ownerAccount(state.company);
  server.route('PATCH', '/api/companies/me', ({ body }) => {
    Object.assign(account.company, json(body));
    return { body: account.company };
  });
  const view = await renderSignedIn(server, account, <PaymentDevicesPage />);
  await screen.findByRole('heading', { name: 'Tus máquinas de tarjeta' });
  return { ...view, account, user: userEvent.setup() };
}

/** The JSON bodies the page sent with a method to a path. */
export function sent(server: TestServer, method: string, path: string): Array<Record<string, unknown>> {
  return server.requests
    .filter((request) => request.method === method && request.path === path)
    .map((request) => json(request.body));
}

export function count(server: TestServer, method: string, path: string): number {
  return server.requests.filter((request) => request.method === method && request.path === path).length;
}

/** The charging card of that name. */
export function card(name: string): HTMLElement {
  return screen.getByRole('button', { name });
}

export async function expectStoredProvider(id: string | null): Promise<void> {
  await vi.waitFor(() => expect(localStorage.getItem('quelmora.pos.providerId')).toBe(id));
}
