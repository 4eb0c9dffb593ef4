import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { fileTestServer } from '../core/api/test-support';
import { loadCash, owner, renderCash, sentBodies } from './test-support';

const server = fileTestServer();

const BRANCHES = [
  { id: 10, name: 'Casa Matriz', sells_at_counter: true, cash_float_amount: 50_000 },
  { id: 12, name: 'Mall', sells_at_counter: true },
];

async function showSettings(company: Record<string, unknown> = {}) {
  server.route('GET', '/api/branches', { body: BRANCHES });
  server.route('PATCH', '/api/companies/me', { body: {} });
  const { modules } = await loadCash(server);
  const view = await renderCash(server, owner(company), modules, (m) => <m.cash.CashSettingsPage />);
  return { ...view, user: userEvent.setup() };
}

describe('the cash settings', () => {
  it('list the counter branches with their float and save a new float when the field is left', async () => {
    server.route('PATCH', '/api/branches/12', { body: { id: 12, name: 'Mall', cash_float_amount: 30_000 } });
    const { user } = await showSettings();

    expect(await screen.findByText('Hoy: $50.000')).toBeInTheDocument();
    expect(server.requests.find((r) => r.path === '/api/branches')?.query.get('purpose')).toBe('pos');
    const mall = screen.getByRole('textbox', { name: 'Fondo fijo de Mall' });
    expect(mall).toHaveValue('0');
    await user.clear(mall);
    await user.type(mall, '30000');
    await user.tab();
    expect(await screen.findByText('Fondo fijo guardado.')).toBeInTheDocument();
    expect(sentBodies(server, 'PATCH', '/api/branches/12')).toEqual([{ cash_float_amount: 30_000 }]);
    expect(screen.getByText('Hoy: $30.000')).toBeInTheDocument();

    // The same amount again, or an emptied field, sends nothing.
    const matriz = screen.getByRole('textbox', { name: 'Fondo fijo de Casa Matriz' });
    await user.clear(matriz);
    await user.tab();
    expect(matriz).toHaveValue('50.000');
    await user.click(matriz);
    await user.tab();
    expect(sentBodies(server, 'PATCH', '/api/branches/10')).toEqual([]);
  });

  it('keep the stored float when saving it fails', async () => {
    server.route('PATCH', '/api/branches/10', { status: 403, body: { detail: 'Solo el dueño cambia el fondo fijo.' } });
    const { user } = await showSettings();
    const matriz = await screen.findByRole('textbox', { name: 'Fondo fijo de Casa Matriz' });
    await user.clear(matriz);
    await user.type(matriz, '1');
    await user.tab();
    expect(await screen.findByText('Solo el dueño cambia el fondo fijo.')).toBeInTheDocument();
    expect(matriz).toHaveValue('50.000');
  });

  it('save the tolerance as the alert threshold too, and only when it changes', async () => {
    const { user, session } = await showSettings({
      cash_tolerance_amount: 1000,
      cash_difference_alert_threshold: 1000,
    });
    const tolerance = await screen.findByRole('textbox', { name: 'Hasta cuánto se considera cuadrada' });
    expect(tolerance).toHaveValue('1.000');

    // 1000 again: nothing to send.
    await user.clear(tolerance);
    await user.type(tolerance, '1000');
    await user.tab();
    expect(sentBodies(server, 'PATCH', '/api/companies/me')).toEqual([]);

    const meBefore = server.requests.filter((r) => r.path === '/api/auth/me').length;
    await user.clear(tolerance);
    await user.type(tolerance, '2500');
    await user.tab();
    expect(await screen.findByText('Configuración guardada.')).toBeInTheDocument();
    expect(sentBodies(server, 'PATCH', '/api/companies/me')).toEqual([
      { cash_tolerance_amount: 2500, cash_difference_alert_threshold: 2500 },
    ]);
    // The session's company is read again after the change.
    await waitFor(() => expect(server.requests.filter((r) => r.path === '/api/auth/me').length).toBe(meBefore + 1));
    expect(session.getState().status).toBe('authenticated');
  });

  it('ignore safe alert days out of 1 to 365 and save those within', async () => {
    const { user } = await showSettings();
    const days = await screen.findByRole('spinbutton', { name: 'Días sin llevar nada al banco' });
    expect(days).toHaveValue(7);
    for (const typed of ['0', '400']) {
      await user.clear(days);
      await user.type(days, typed);
      await user.tab();
      expect(days).toHaveValue(7);
    }
    expect(sentBodies(server, 'PATCH', '/api/companies/me')).toEqual([]);
    await user.clear(days);
    await user.type(days, '10');
    await user.tab();
    await waitFor(() =>
      expect(sentBodies(server, 'PATCH', '/api/companies/me')).toEqual([{ cash_safe_alert_days: 10 }]),
    );
  });

  it('switch the blind close and show the failure in place of the success', async () => {
    let attempts = 0;
    server.route('GET', '/api/branches', { body: [] });
    const { modules } = await loadCash(server);
    server.route('PATCH', '/api/companies/me', () => {
      attempts += 1;
      return attempts === 1 ? { body: {} } : { status: 500, body: {} };
    });
    await renderCash(server, owner({ cash_blind_close: false }), modules, (m) => <m.cash.CashSettingsPage />);
    const user = userEvent.setup();
    expect(await screen.findByText('No hay sucursales que vendan en mostrador.')).toBeInTheDocument();
    const blind = screen.getByRole('switch', { name: 'Contar sin ver el esperado' });
    await user.click(blind);
    expect(await screen.findByText('Configuración guardada.')).toBeInTheDocument();
    await user.click(blind);
    expect(
      await screen.findByText('El servidor tuvo un problema (código 500). Intenta de nuevo en un momento.'),
    ).toBeInTheDocument();
    expect(screen.queryByText('Configuración guardada.')).toBeNull();
    expect(sentBodies(server, 'PATCH', '/api/companies/me')).toEqual([
      { cash_blind_close: true },
      { cash_blind_close: true },
    ]);
  });
});
