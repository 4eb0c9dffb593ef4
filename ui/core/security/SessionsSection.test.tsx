import { screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Reply } from '../api/test-support';
import { heldAnswer, securityPageTest } from './test-page';

const { t, state, openPage, bodies } = securityPageTest();

const sessions = () => screen.getByTestId('sessions');
const row = (label: string) =>
  within(sessions())
    .getByText(label, { exact: false, selector: '.security-session__name' })
    .closest('li') as HTMLElement;
const ago = (ms: number) => new Date(Date.now() - ms).toISOString();

beforeEach(() => {
  state.sessions = [
    { id: 1, device_label: 'Chrome en Linux', is_current: true, ip: '10.0.0.2', last_seen_at: ago(5_000) },
    { id: 2, device_label: 'Safari en iPhone', is_current: false, ip: '10.0.0.9', last_seen_at: ago(3 * 3_600_000) },
    { id: 3, device_label: null, is_current: false, ip: null, last_seen_at: ago(40 * 86_400_000) },
  ];
});

function serveRevocations() {
  t.server.route('POST', '/api/auth/sessions/2/revoke', () => {
    state.sessions = state.sessions.filter((s) => s.id !== 2);
    return { body: { revoked: 1 } };
  });
  t.server.route('POST', '/api/auth/sessions/revoke-others', () => {
    state.sessions = state.sessions.filter((s) => s.is_current);
    return { body: { revoked: 2 } };
  });
}

describe('the active sessions', () => {
  it('lists each device with its age, marking this one, which cannot be closed from here', async () => {
    await openPage();
    await within(sessions()).findByText('Chrome en Linux', { exact: false });
    expect(row('Chrome en Linux')).toHaveTextContent('Este equipo');
    expect(row('Chrome en Linux')).toHaveTextContent('IP 10.0.0.2');
    expect(row('Chrome en Linux')).toHaveTextContent('Activa hace unos segundos');
    expect(within(row('Chrome en Linux')).queryByRole('button')).toBeNull();
    expect(row('Safari en iPhone')).toHaveTextContent('Activa hace 3 horas');
    expect(row('Safari en iPhone')).not.toHaveTextContent('Este equipo');
    expect(row('Dispositivo desconocido')).not.toHaveTextContent('IP');
    expect(within(row('Safari en iPhone')).getByRole('button', { name: 'Cerrar Safari en iPhone' })).toBeEnabled();
  });

  it('closes one device and reads the list and the overview again', async () => {
    serveRevocations();
    const { user } = await openPage();
    await within(sessions()).findByText('Safari en iPhone', { exact: false });
    const overviews = t.service.calls('/auth/security-overview').length;
    await user.click(within(row('Safari en iPhone')).getByRole('button', { name: 'Cerrar Safari en iPhone' }));
    await waitFor(() => expect(within(sessions()).queryByText('Safari en iPhone', { exact: false })).toBeNull());
    expect(bodies('/auth/sessions/2/revoke')).toEqual([{}]);
    await waitFor(() => expect(t.service.calls('/auth/security-overview').length).toBeGreaterThan(overviews));
    expect(within(sessions()).getByRole('button', { name: 'Cerrar todas las otras sesiones (1)' })).toBeInTheDocument();
  });

  it('closes all the others only once confirmed', async () => {
    serveRevocations();
    const { user } = await openPage();
    await user.click(await within(sessions()).findByRole('button', { name: 'Cerrar todas las otras sesiones (2)' }));
    const confirm = within(sessions()).getByTestId('revoke-others-confirm');
    expect(confirm).toHaveTextContent(
      'Esto va a cerrar la sesión en 2 dispositivos. La de este equipo se mantiene. ¿Seguro?',
    );
    await user.click(within(confirm).getByRole('button', { name: 'Cancelar' }));
    expect(t.service.calls('/auth/sessions/revoke-others')).toHaveLength(0);

    await user.click(within(sessions()).getByRole('button', { name: 'Cerrar todas las otras sesiones (2)' }));
    await user.click(
      within(within(sessions()).getByTestId('revoke-others-confirm')).getByRole('button', { name: 'Sí, cerrar todas' }),
    );
    await waitFor(() => expect(within(sessions()).getAllByRole('listitem')).toHaveLength(1));
    expect(bodies('/auth/sessions/revoke-others')).toEqual([{}]);
    expect(within(sessions()).queryByRole('button', { name: /Cerrar todas las otras sesiones/ })).toBeNull();
    expect(within(sessions()).queryByTestId('revoke-others-confirm')).toBeNull();
  });

  it('says "dispositivo" for a single other session', async () => {
    state.sessions = state.sessions.slice(0, 2);
    const { user } = await openPage();
    await user.click(await within(sessions()).findByRole('button', { name: 'Cerrar todas las otras sesiones (1)' }));
    expect(within(sessions()).getByTestId('revoke-others-confirm')).toHaveTextContent(
      'Esto va a cerrar la sesión en 1 dispositivo. La de este equipo se mantiene. ¿Seguro?',
    );
  });

  it('closes one session at a time', async () => {
    const held = heldAnswer<Reply>();
    t.server.route('POST', '/api/auth/sessions/2/revoke', () => held.promise);
    t.server.route('POST', '/api/auth/sessions/3/revoke', { body: { revoked: 1 } });
    const { user } = await openPage();
    await within(sessions()).findByText('Safari en iPhone', { exact: false });
    await user.click(within(row('Safari en iPhone')).getByRole('button', { name: 'Cerrar Safari en iPhone' }));
    expect(await within(row('Safari en iPhone')).findByRole('button', { name: 'Cerrando…' })).toBeDisabled();
    expect(within(row('Dispositivo desconocido')).getByRole('button')).toBeDisabled();
    expect(within(sessions()).getByRole('button', { name: 'Cerrar todas las otras sesiones (2)' })).toBeDisabled();
    held.release({ status: 500, body: { detail: 'Falló.' } });
    expect(await within(sessions()).findByRole('alert')).toHaveTextContent('No se pudo revocar la sesión.');
    expect(t.service.calls('/auth/sessions/3/revoke')).toHaveLength(0);
    expect(within(row('Dispositivo desconocido')).getByRole('button')).toBeEnabled();
  });

  it('says when closing the others failed', async () => {
    t.server.route('POST', '/api/auth/sessions/revoke-others', { status: 500, body: { detail: 'Falló.' } });
    const { user } = await openPage();
    await user.click(await within(sessions()).findByRole('button', { name: 'Cerrar todas las otras sesiones (2)' }));
    await user.click(within(sessions()).getByRole('button', { name: 'Sí, cerrar todas' }));
    expect(await within(sessions()).findByRole('alert')).toHaveTextContent('No se pudo revocar las sesiones.');
  });

  it.each<[string, Reply, string]>([
    ['a failed load', { status: 500, body: { detail: 'Falló.' } }, 'No se pudieron cargar las sesiones.'],
    [
      'an empty list',
      { body: { sessions: [], current_session_legacy: false } },
      'No tenemos sesiones registradas para esta cuenta. Las sesiones se empiezan a registrar la próxima vez que entres con tu correo y contraseña.',
    ],
    [
      'a current session from before sessions were recorded',
      { body: { sessions: [], current_session_legacy: true } },
      'Tu sesión actual no está listada.',
    ],
  ])('explains %s', async (_case, reply, text) => {
    t.server.route('GET', '/api/auth/sessions', reply);
    await openPage();
    expect(await within(sessions()).findByText(text, { exact: false })).toBeInTheDocument();
  });
});

describe('the support access', () => {
  const support = () => screen.getByTestId('support-access');

  it('is turned off and on again, refreshing the session each time', async () => {
    t.server.route('PATCH', '/api/companies/me', (request) => {
      const changes = JSON.parse(request.body.toString());
      state.owner.company.support_access_enabled = changes.support_access_enabled;
      return { body: state.owner.company };
    });
    const { user } = await openPage();
    expect(within(support()).getByRole('heading')).toHaveTextContent('Acceso de soporte de Quelmora Activo');
    await user.click(within(support()).getByRole('button', { name: 'Desactivar acceso de soporte' }));
    expect(await within(support()).findByRole('button', { name: 'Activar acceso de soporte' })).toBeEnabled();
    expect(within(support()).getByRole('heading')).not.toHaveTextContent('Activo');
    await user.click(within(support()).getByRole('button', { name: 'Activar acceso de soporte' }));
    expect(await within(support()).findByRole('button', { name: 'Desactivar acceso de soporte' })).toBeEnabled();
    expect(bodies('/companies/me')).toEqual([{ support_access_enabled: false }, { support_access_enabled: true }]);
  });

  it('shows the service refusal and keeps the switch as it was', async () => {
    t.server.route('PATCH', '/api/companies/me', {
      status: 403,
      body: { detail: 'Solo el dueño puede cambiar esto.' },
    });
    const { user } = await openPage();
    await user.click(within(support()).getByRole('button', { name: 'Desactivar acceso de soporte' }));
    expect(await within(support()).findByRole('alert')).toHaveTextContent('Solo el dueño puede cambiar esto.');
    expect(within(support()).getByRole('button', { name: 'Desactivar acceso de soporte' })).toBeEnabled();
  });
});
