import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import type { ScreenLockStatus, SecurityOverview } from '../api/screenLock';
import type { WebauthnCredential } from '../api/webauthn';
import { withAuthService } from '../auth/test-render';
import { account, renderShell } from '../shell/test-support';
import { LOCK_TIMEOUT_OPTIONS, pinFormProblem } from './lockTimeouts';

const t = withAuthService();

let status: ScreenLockStatus;
let overview: SecurityOverview;
let credentials: WebauthnCredential[];

beforeEach(() => {
  status = { method: null, timeout_minutes: null, require_mobile_login_approval: false };
  overview = { mobile_session: false, push_mobile: false, push_any: false, fingerprint_count: 0 };
  credentials = [];
  t.server.route('GET', '/api/screen-lock/status', () => ({ body: status }));
  t.server.route('GET', '/api/auth/security-overview', () => ({ body: overview }));
  t.server.route('GET', '/api/webauthn/credentials', () => ({
    body: { has_credentials: credentials.length > 0, credentials },
  }));
});

const OWNER = account({ screen_lock_enabled: true, screen_lock_method: 'pin' });

async function openPage() {
  localStorage.setItem('quelmora.token', t.service.issue(OWNER));
  const user = userEvent.setup();
  const app = renderShell('/configuracion/seguridad');
  await screen.findByRole('heading', { name: 'Seguridad' });
  return { user, app };
}

const bodies = (path: string) => t.service.calls(path).map((r) => JSON.parse(r.body.toString()));
const lockState = () => screen.getByTestId('lock-state');
const card = (title: string) =>
  screen.getByText(title, { selector: '.security-card__title' }).closest('.security-card') as HTMLElement;

describe('the screen lock settings', () => {
  it('sets a first PIN, asking for the password too, and loads everything again', async () => {
    t.server.route('POST', '/api/screen-lock/setup-pin', (request) => {
      const body = JSON.parse(request.body.toString());
      if (body.current_password !== 'clave-segura') return { status: 401, body: { detail: 'Contraseña incorrecta.' } };
      status = { method: 'pin', timeout_minutes: body.timeout_minutes, require_mobile_login_approval: false };
      return { status: 204 };
    });
    const { user } = await openPage();
    expect(
      await within(await screen.findByTestId('lock-state')).findByText('Sin bloqueo activado'),
    ).toBeInTheDocument();
    const pinCard = card('PIN numérico');
    await user.click(within(pinCard).getByRole('button', { name: 'Activar' }));
    const form = within(pinCard).getByRole('form', { name: 'Configurar PIN' });
    expect(within(form).getByLabelText('Bloquear después de')).toHaveValue('15');
    expect(
      within(form).getByText('La pedimos para confirmar que eres tú quien cambia el bloqueo.'),
    ).toBeInTheDocument();

    await user.type(within(form).getByLabelText('PIN (4-8 dígitos)'), '2468');
    await user.type(within(form).getByLabelText('Confirma el PIN'), '2468');
    await user.selectOptions(within(form).getByLabelText('Bloquear después de'), '1 minuto (pruebas)');
    await user.click(within(form).getByRole('button', { name: 'Activar PIN' }));
    expect(within(form).getByRole('alert')).toHaveTextContent('Tienes que escribir tu contraseña actual.');
    expect(t.service.calls('/screen-lock/setup-pin')).toHaveLength(0);

    await user.type(within(form).getByLabelText('Tu contraseña actual'), 'mala');
    await user.click(within(form).getByRole('button', { name: 'Activar PIN' }));
    expect(await within(form).findByText('Contraseña incorrecta.')).toBeInTheDocument();
    // Nothing typed is lost.
    expect(within(form).getByLabelText('PIN (4-8 dígitos)')).toHaveValue('2468');
    expect(within(form).getByLabelText('Tu contraseña actual')).toHaveValue('mala');

    const meCalls = t.service.calls('/auth/me').length;
    await user.clear(within(form).getByLabelText('Tu contraseña actual'));
    await user.type(within(form).getByLabelText('Tu contraseña actual'), 'clave-segura');
    await user.click(within(form).getByRole('button', { name: 'Activar PIN' }));
    expect(
      await within(await screen.findByTestId('lock-state')).findByText('Bloqueo activo: PIN numérico'),
    ).toBeInTheDocument();
    expect(lockState()).toHaveTextContent('Tu pantalla se bloquea después de 1 minuto sin actividad.');
    expect(bodies('/screen-lock/setup-pin').at(-1)).toEqual({
      pin: '2468',
      timeout_minutes: 1,
      current_password: 'clave-segura',
    });
    expect(t.service.calls('/screen-lock/setup-pin').every((r) => r.url === '/api/screen-lock/setup-pin')).toBe(true);
    expect(screen.queryByRole('form', { name: 'Configurar PIN' })).toBeNull();
    await waitFor(() => expect(t.service.calls('/auth/me').length).toBeGreaterThan(meCalls));
    expect(within(card('PIN numérico')).getByText('Activo')).toBeInTheDocument();
  });

  it.each([
    ['123', '123', 'x', 'El PIN debe tener entre 4 y 8 dígitos numéricos.'],
    ['12a4', '12a4', 'x', 'El PIN debe tener entre 4 y 8 dígitos numéricos.'],
    ['123456789', '123456789', 'x', 'El PIN debe tener entre 4 y 8 dígitos numéricos.'],
    ['1234', '1243', '', 'El PIN y la confirmación no coinciden.'],
    ['1234', '1234', '', 'Tienes que escribir tu contraseña actual.'],
    ['12345678', '12345678', 'x', null],
  ])('checks the PIN form in order: %s / %s', (pin, confirmation, password, problem) => {
    expect(pinFormProblem(pin, confirmation, password)).toBe(problem);
  });

  it('offers the timeouts of the lock, preset to the current one', async () => {
    status = { method: 'pin', timeout_minutes: 60, require_mobile_login_approval: false };
    const { user } = await openPage();
    await within(await screen.findByTestId('lock-state')).findByText('Bloqueo activo: PIN numérico');
    expect(lockState()).toHaveTextContent('Tu pantalla se bloquea después de 60 minutos sin actividad.');
    await user.click(within(card('PIN numérico')).getByRole('button', { name: 'Cambiar ajustes' }));
    const select = screen.getByLabelText('Bloquear después de');
    expect(select).toHaveValue('60');
    expect([...(select as HTMLSelectElement).options].map((o) => o.textContent)).toEqual(
      LOCK_TIMEOUT_OPTIONS.map((o) => o.label),
    );
    expect(screen.getByRole('button', { name: 'Guardar cambios' })).toBeInTheDocument();
  });

  it('locks the screen at once with "Bloquear ahora"', async () => {
    status = { method: 'pin', timeout_minutes: 15, require_mobile_login_approval: false };
    t.server.route('POST', '/api/screen-lock/lock', { status: 204 });
    const { user } = await openPage();
    await user.click(
      await within(await screen.findByTestId('lock-state')).findByRole('button', { name: 'Bloquear ahora' }),
    );
    expect(await screen.findByRole('dialog', { name: 'Sesión pausada' })).toBeInTheDocument();
    expect(localStorage.getItem('quelmora.screenLocked')).toBe('1');
  });

  it('turns the lock off with the password', async () => {
    status = { method: 'pin', timeout_minutes: 15, require_mobile_login_approval: false };
    t.server.route('POST', '/api/screen-lock/disable', () => {
      status = { method: null, timeout_minutes: 15, require_mobile_login_approval: false };
      return { status: 204 };
    });
    const { user } = await openPage();
    await user.click(
      await within(await screen.findByTestId('lock-state')).findByRole('button', { name: 'Desactivar bloqueo' }),
    );
    const form = screen.getByRole('form', { name: 'Desactivar bloqueo' });
    expect(form).toHaveTextContent('Después de desactivar, tu sesión quedará abierta hasta que cierres manualmente.');
    await user.click(within(form).getByRole('button', { name: 'Desactivar bloqueo' }));
    expect(within(form).getByRole('alert')).toHaveTextContent('Necesito tu contraseña actual para desactivar.');
    await user.type(within(form).getByLabelText('Tu contraseña actual'), 'clave-segura');
    await user.click(within(form).getByRole('button', { name: 'Desactivar bloqueo' }));
    expect(
      await within(await screen.findByTestId('lock-state')).findByText('Sin bloqueo activado'),
    ).toBeInTheDocument();
    expect(bodies('/screen-lock/disable')).toEqual([{ current_password: 'clave-segura' }]);
  });

  it('switches from the PIN to the phone only with the password, and needs the warning box without a phone', async () => {
    status = { method: 'pin', timeout_minutes: 10, require_mobile_login_approval: false };
    t.server.route('POST', '/api/screen-lock/setup-mobile', () => {
      status = { method: 'mobile', timeout_minutes: 10, require_mobile_login_approval: false };
      return { status: 204 };
    });
    const { user } = await openPage();
    await within(await screen.findByTestId('lock-state')).findByText('Bloqueo activo: PIN numérico');
    const mobileCard = card('Aprobar desde mi celular');
    await user.click(within(mobileCard).getByRole('button', { name: 'Cambiar a este método' }));
    const form = within(mobileCard).getByRole('form', { name: 'Activar aprobación desde el celular' });
    expect(form).toHaveTextContent('Falta un paso:');
    const submit = within(form).getByRole('button', { name: 'Activar de todos modos' });
    expect(submit).toBeDisabled();
    await user.click(
      within(form).getByLabelText(
        'Entiendo que sin celular conectado la pantalla puede quedar bloqueada sin cómo abrirla, y quiero activar igual.',
      ),
    );
    expect(submit).toBeEnabled();
    await user.click(submit);
    expect(within(form).getByRole('alert')).toHaveTextContent('Tienes que escribir tu contraseña actual.');
    await user.type(within(form).getByLabelText('Tu contraseña actual'), 'clave-segura');
    await user.click(submit);
    expect(
      await within(await screen.findByTestId('lock-state')).findByText('Bloqueo activo: aprobar desde el celular'),
    ).toBeInTheDocument();
    expect(bodies('/screen-lock/setup-mobile')).toEqual([{ timeout_minutes: 10, current_password: 'clave-segura' }]);
  });

  it('sets the phone up first without the password once the phone is connected', async () => {
    const { user } = await openPage();
    t.server.route('POST', '/api/screen-lock/setup-mobile', { status: 204 });
    const mobileCard = await waitFor(() => card('Aprobar desde mi celular'));
    await user.click(within(mobileCard).getByRole('button', { name: 'Activar' }));
    const form = within(mobileCard).getByRole('form', { name: 'Activar aprobación desde el celular' });
    expect(within(form).queryByLabelText('Tu contraseña actual')).toBeNull();
    // The phone is signed in meanwhile; the owner asks the page to look again.
    overview = { ...overview, mobile_session: true, mobile_session_label: 'iPhone de Ana' };
    await user.click(within(form).getByRole('button', { name: 'Ya entré en mi celular — revisar de nuevo' }));
    expect(
      await within(form).findByText('Tu celular está conectado (iPhone de Ana) y va a poder aprobar el desbloqueo.'),
    ).toBeInTheDocument();
    await user.click(within(form).getByRole('button', { name: 'Activar' }));
    await waitFor(() => expect(bodies('/screen-lock/setup-mobile')).toEqual([{ timeout_minutes: 15 }]));
  });

  it('says so when the lock status cannot be loaded', async () => {
    t.server.route('GET', '/api/screen-lock/status', { status: 500 });
    await openPage();
    const lockGroup = await screen.findByRole('region', { name: 'Bloqueo de pantalla' });
    expect(await within(lockGroup).findByText('No se pudo cargar el estado del bloqueo.')).toBeInTheDocument();
  });
});

describe('the fingerprint credentials', () => {
  beforeEach(() => {
    credentials = [
      { id: 3, device_name: 'Mi celular', created_at: '2026-03-02T15:00:00Z', last_used_at: '2026-05-01T13:10:00Z' },
      { id: 4, device_name: null, created_at: '2026-04-10T15:00:00Z', last_used_at: null },
    ];
  });

  const row = (name: string) =>
    screen.getByText(name, { exact: false, selector: '.security-credential__name' }).closest('li') as HTMLElement;

  it('lists them with their names, dates and use', async () => {
    await openPage();
    await screen.findByText('Mi celular', { exact: false, selector: '.security-credential__name' });
    expect(row('Mi celular')).toHaveTextContent('#3');
    expect(row('Mi celular')).toHaveTextContent('Registro: 2 mar 2026 · 12:00');
    expect(row('Mi celular')).toHaveTextContent('Último uso verificado: 1 may 2026 · 09:10');
    expect(row('Credencial sin nombre')).toHaveTextContent('Sin uso verificado');
    // Fingerprint ceremonies are not offered by this browser.
    expect(
      screen.getByText(
        'El acceso con huella no está disponible en este navegador. Puedes seguir usando tus métodos de respaldo.',
      ),
    ).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Registrar nueva credencial' })).toBeDisabled();
  });

  it('renames one and reads the list again', async () => {
    t.server.route('PATCH', '/api/webauthn/credentials/4', (request) => {
      credentials = credentials.map((c) =>
        c.id === 4 ? { ...c, device_name: JSON.parse(request.body.toString()).device_name } : c,
      );
      return { status: 204 };
    });
    const { user } = await openPage();
    await screen.findByText('Mi celular', { exact: false, selector: '.security-credential__name' });
    await user.click(within(row('Credencial sin nombre')).getByRole('button', { name: 'Editar nombre' }));
    const field = screen.getByLabelText('Nombre de esta credencial');
    expect(field).toHaveAttribute('maxLength', '120');
    await user.type(field, '  Notebook caja  ');
    await user.click(screen.getByRole('button', { name: 'Guardar nombre' }));
    expect(
      await screen.findByText('Notebook caja', { exact: false, selector: '.security-credential__name' }),
    ).toHaveTextContent('#4');
    expect(bodies('/webauthn/credentials/4')).toEqual([{ device_name: 'Notebook caja' }]);
  });

  it('removes one only once confirmed', async () => {
    t.server.route('DELETE', '/api/webauthn/credentials/3', () => {
      credentials = credentials.filter((c) => c.id !== 3);
      return { status: 204 };
    });
    const { user } = await openPage();
    await screen.findByText('Mi celular', { exact: false, selector: '.security-credential__name' });
    await user.click(within(row('Mi celular')).getByRole('button', { name: 'Eliminar' }));
    expect(row('Mi celular')).toHaveTextContent(
      '¿Eliminar esta credencial de Quelmora? Ya no servirá para entrar aquí. Conservas tus métodos de respaldo.',
    );
    await user.click(within(row('Mi celular')).getByRole('button', { name: 'Conservar' }));
    expect(t.service.calls('/webauthn/credentials/3')).toHaveLength(0);
    await user.click(within(row('Mi celular')).getByRole('button', { name: 'Eliminar' }));
    await user.click(within(row('Mi celular')).getByRole('button', { name: 'Confirmar eliminación' }));
    await waitFor(() => expect(screen.queryByText('#3', { exact: false })).toBeNull());
  });

  it('says a change could not be confirmed', async () => {
    t.server.route('DELETE', '/api/webauthn/credentials/3', { status: 500 });
    const { user } = await openPage();
    await screen.findByText('Mi celular', { exact: false, selector: '.security-credential__name' });
    await user.click(within(row('Mi celular')).getByRole('button', { name: 'Eliminar' }));
    await user.click(within(row('Mi celular')).getByRole('button', { name: 'Confirmar eliminación' }));
    expect(
      await screen.findByText('No pudimos confirmar el cambio. Actualiza la lista y vuelve a intentarlo.'),
    ).toBeInTheDocument();
    expect(row('Mi celular')).toHaveTextContent('#3');
  });
});
