import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import type { AdminCompany } from '../api/auth';
import { OWNER, STAFF } from '../session/test-service';
import { renderApp, withAuthService } from './test-render';

const t = withAuthService();

const COMPANIES: AdminCompany[] = [
  {
    id: OWNER.company.id as number,
    display_name: 'Almacén Soto',
    name: 'Comercial Soto SpA',
    rut: '76.086.428-5',
    owner_email: 'duena@tienda.cl',
    owner_name: 'Ana María Soto',
    support_access_enabled: true,
  },
  {
    id: 8,
    display_name: null,
    name: 'Ferretería Díaz Ltda',
    rut: '77.111.222-3',
    owner_email: 'pedro@ferreteria.cl',
    owner_name: 'Pedro Díaz',
    support_access_enabled: false,
  },
];

beforeEach(() => {
  t.server.route('GET', '/api/admin/companies', { body: COMPANIES });
});

describe('support page', () => {
  it('sends anybody but a platform administrator to the start page', async () => {
    localStorage.setItem('quelmora.token', t.service.issue(OWNER));
    const app = renderApp('/soporte');
    await waitFor(() => expect(app.location()).toBe('/hoy'));
    expect(t.service.calls('/admin/companies')).toEqual([]);
  });

  it('lists the companies, filters them and says which ones closed the door', async () => {
    localStorage.setItem('quelmora.token', t.service.issue(STAFF));
    const user = userEvent.setup();
    renderApp('/soporte');
    expect(await screen.findByText('Almacén Soto')).toBeInTheDocument();
    expect(
      screen.getByText('Entra a la cuenta de un cliente para ayudarlo. Cada acceso queda registrado.'),
    ).toBeVisible();
    const closed = screen.getByText('Ferretería Díaz Ltda').closest('tr') as HTMLElement;
    expect(within(closed).queryByRole('button')).toBeNull();
    expect(within(closed).getByText(/Sin acceso/)).toBeInTheDocument();
    expect(
      within(closed).getByText('El cliente desactivó el acceso de soporte en Configuración → Seguridad.'),
    ).toBeInTheDocument();

    const search = screen.getByPlaceholderText('Buscar por nombre, RUT o correo…');
    for (const [text, expected] of [
      ['DÍAZ LTDA', ['Ferretería Díaz Ltda']],
      ['diaz ltda', []],
      ['ferreteria.cl', ['Ferretería Díaz Ltda']],
      ['77.111', ['Ferretería Díaz Ltda']],
      ['DUENA@', ['Almacén Soto']],
      ['ana maría', ['Almacén Soto']],
      ['comercial', ['Almacén Soto']],
    ] as const) {
      await user.clear(search);
      await user.type(search, text);
      const names = screen
        .queryAllByRole('row')
        .slice(1)
        .map((row) => row.querySelector('strong')?.textContent);
      expect(names).toEqual(expected);
    }
    await user.clear(search);
    await user.type(search, 'zzz');
    expect(screen.getByText('No hay empresas que coincidan con la búsqueda.')).toBeInTheDocument();
  });

  it('enters a company with the trimmed reason and leaves it from the banner', async () => {
    localStorage.setItem('quelmora.token', t.service.issue(STAFF));
    const user = userEvent.setup();
    const app = renderApp('/soporte');
    await user.type(await screen.findByPlaceholderText('Motivo del acceso (opcional)'), '  Revisar boletas  ');
    await user.click(await screen.findByRole('button', { name: 'Entrar' }));

    await waitFor(() => expect(app.location()).toBe('/hoy'));
    expect(t.body(`/admin/impersonate/${OWNER.company.id}`)).toEqual({ reason: 'Revisar boletas' });
    const banner = await screen.findByText(/Sesión de soporte · estás dentro de/);
    expect(banner).toHaveTextContent(
      'Sesión de soporte · estás dentro de Almacén Soto como Equipo Soporte. Los cambios que hagas afectan datos reales del cliente.',
    );

    await user.click(screen.getByRole('button', { name: 'Salir de soporte' }));
    await waitFor(() => expect(screen.getByTestId('signed-in-user')).toHaveTextContent('Equipo Soporte'));
    expect(screen.queryByText(/Sesión de soporte/)).toBeNull();
  });

  it('sends no reason when the field is blank and shows a refusal', async () => {
    localStorage.setItem('quelmora.token', t.service.issue(STAFF));
    t.server.route('POST', `/api/admin/impersonate/${OWNER.company.id}`, {
      status: 403,
      body: { detail: 'El cliente desactivó el acceso de soporte.' },
    });
    const user = userEvent.setup();
    renderApp('/soporte');
    await user.click(await screen.findByRole('button', { name: 'Entrar' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('El cliente desactivó el acceso de soporte.');
    expect(t.body(`/admin/impersonate/${OWNER.company.id}`)).toEqual({ reason: null });
  });

  it('says when the list cannot be loaded', async () => {
    localStorage.setItem('quelmora.token', t.service.issue(STAFF));
    t.server.route('GET', '/api/admin/companies', { status: 500, body: {} });
    renderApp('/soporte');
    expect(await screen.findByText('No se pudo cargar la lista de empresas.')).toBeInTheDocument();
  });

  it('shows the log of past accesses on demand', async () => {
    localStorage.setItem('quelmora.token', t.service.issue(STAFF));
    t.server.route('GET', '/api/admin/impersonation/log', {
      body: [
        {
          id: 2,
          target_company_name: 'Almacén Soto',
          platform_admin_name: 'Equipo Soporte',
          reason: 'Revisar boletas',
          active: true,
          started_at: '2026-05-04T18:35:00Z',
        },
        { id: 1, target_company_name: 'Ferretería Díaz Ltda', active: false, started_at: '2026-05-01T13:00:00Z' },
      ],
    });
    const user = userEvent.setup();
    renderApp('/soporte');
    await user.click(await screen.findByRole('button', { name: 'Ver registro de accesos de soporte' }));
    const entries = await screen.findAllByRole('listitem');
    expect(entries.map((e) => e.textContent)).toEqual([
      'Almacén Soto · Equipo Soporte · Revisar boletas en curso · 4 may 2026 · 14:35',
      'Ferretería Díaz Ltda · soporte · 1 may 2026 · 09:00',
    ]);
    await user.click(screen.getByRole('button', { name: 'Ocultar registro de accesos de soporte' }));
    expect(screen.queryAllByRole('listitem')).toEqual([]);
  });
});
