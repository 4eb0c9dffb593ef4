import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { Reply } from '../api/test-support';
import { withAuthService } from '../auth/test-render';
import { account, renderShell } from '../shell/test-support';

const t = withAuthService();

const PIN_OWNER = account({ screen_lock_method: 'pin', screen_lock_timeout_minutes: 15 });
const PHONE_OWNER = account({ screen_lock_method: 'mobile', screen_lock_has_backup_pin: true });

/** Opens the application with the screen locked, as a reload of a locked screen would. */
async function openLocked(owner = PIN_OWNER) {
  localStorage.setItem('quelmora.token', t.service.issue(owner));
  localStorage.setItem('quelmora.screenLocked', '1');
  const user = userEvent.setup();
  const app = renderShell('/hoy');
  const panel = await screen.findByRole('dialog', { name: 'Sesión pausada' });
  return { user, app, panel };
}

/** The PIN service: answers each unlock with the next reply of the list. */
function unlockReplies(...replies: Reply[]) {
  let next = 0;
  t.server.route('POST', '/api/screen-lock/unlock', () => replies[Math.min(next++, replies.length - 1)]);
}

const WRONG: Reply = { status: 401, body: { detail: 'PIN incorrecto.' } };
const LOCKED_OUT: Reply = {
  status: 429,
  body: {
    detail: {
      message: 'Demasiados intentos con el PIN. Espera 15 minutos o usa otro método.',
      error_code: 'pin_locked',
      reason: 'pin_locked',
    },
  },
};

describe('the lock screen', () => {
  it('greets the owner by first name, covers the frame and unlocks with the PIN sent only in the body', async () => {
    unlockReplies({ status: 204 });
    const { user, panel } = await openLocked();
    expect(panel).toHaveTextContent('Hola Ana. Por inactividad en Almacén Soto pedimos confirmación para continuar.');
    expect(screen.getByText('4 a 8 dígitos. Se valida automáticamente.')).toBeInTheDocument();
    expect(document.querySelector('.shell')).toHaveAttribute('inert');

    const field = within(panel).getByLabelText('Tu PIN');
    await waitFor(() => expect(field).toHaveFocus());
    await user.type(field, '4821{Enter}');

    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Sesión pausada' })).toBeNull());
    const [call] = t.service.calls('/screen-lock/unlock');
    expect(call.url).toBe('/api/screen-lock/unlock');
    expect(JSON.parse(call.body.toString())).toEqual({ pin: '4821' });
    expect(localStorage.getItem('quelmora.screenLocked')).toBeNull();
    expect(document.querySelector('.shell')).not.toHaveAttribute('inert');
  });

  it('takes digits only, at most eight', async () => {
    unlockReplies(WRONG);
    const { user, panel } = await openLocked();
    const field = within(panel).getByLabelText('Tu PIN');
    await user.type(field, '12a-3 4');
    expect(field).toHaveValue('1234');
    await user.clear(field);
    await user.type(field, '1234567');
    expect(field).toHaveValue('1234567');
    // The eighth digit completes the entry, which goes at once; a ninth has no room.
    await user.type(field, '89');
    await waitFor(() => expect(t.service.calls('/screen-lock/unlock')).toHaveLength(1));
    expect(JSON.parse(t.service.calls('/screen-lock/unlock')[0].body.toString())).toEqual({ pin: '12345678' });
  });

  it('sends the PIN by itself once typing pauses with four digits or more', async () => {
    unlockReplies({ status: 204 });
    const { user, panel } = await openLocked();
    await user.type(within(panel).getByLabelText('Tu PIN'), '4821');
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Sesión pausada' })).toBeNull(), {
      timeout: 4_000,
    });
    expect(t.service.calls('/screen-lock/unlock')).toHaveLength(1);
  });

  it('counts wrong PINs down and signs out at the fifth, without a remaining-attempts message', async () => {
    unlockReplies(WRONG);
    const { user, app, panel } = await openLocked();
    const field = within(panel).getByLabelText('Tu PIN');
    const expected = [
      'PIN incorrecto. Te quedan 4 intentos.',
      'PIN incorrecto. Te quedan 3 intentos.',
      'PIN incorrecto. Te quedan 2 intentos.',
      'PIN incorrecto. Te quedan 1 intento.',
    ];
    for (const message of expected) {
      await waitFor(() => expect(field).toBeEnabled());
      await user.type(field, '0000{Enter}');
      expect(await within(panel).findByRole('alert')).toHaveTextContent(message);
      expect(field).toHaveValue('');
    }
    await waitFor(() => expect(field).toBeEnabled());
    await user.type(field, '0000{Enter}');
    await waitFor(() =>
      expect(within(panel).getByRole('alert')).toHaveTextContent(
        /^Demasiados intentos\. Cerrando sesión por seguridad\.$/,
      ),
    );
    expect(field).toBeDisabled();
    await waitFor(() => expect(app.location()).toMatch(/^\/login/), { timeout: 4_000 });
    expect(localStorage.getItem('quelmora.token')).toBeNull();
    expect(t.service.calls('/screen-lock/unlock')).toHaveLength(5);
  });

  it("shows the service's lockout without spending an attempt", async () => {
    unlockReplies(WRONG, LOCKED_OUT, WRONG);
    const { user, panel } = await openLocked();
    const field = within(panel).getByLabelText('Tu PIN');
    await user.type(field, '0000{Enter}');
    expect(await within(panel).findByRole('alert')).toHaveTextContent('Te quedan 4 intentos.');
    await waitFor(() => expect(field).toBeEnabled());
    await user.type(field, '0000{Enter}');
    await waitFor(() =>
      expect(within(panel).getByRole('alert')).toHaveTextContent(
        'Demasiados intentos con el PIN. Espera 15 minutos o usa otro método.',
      ),
    );
    await waitFor(() => expect(field).toBeEnabled());
    await user.type(field, '0000{Enter}');
    await waitFor(() => expect(within(panel).getByRole('alert')).toHaveTextContent('Te quedan 3 intentos.'));
  });

  it('says the connection failed when the service cannot check the PIN', async () => {
    unlockReplies({ status: 503, body: { detail: 'Mantención.' } });
    const { user, panel } = await openLocked();
    await user.type(within(panel).getByLabelText('Tu PIN'), '4821{Enter}');
    expect(await within(panel).findByRole('alert')).toHaveTextContent('No pudimos validar el PIN. Revisa la conexión.');
  });

  it('signs out only once "Cerrar sesión" is confirmed', async () => {
    const { user, app, panel } = await openLocked();
    await user.click(within(panel).getByRole('button', { name: 'Cerrar sesión' }));
    expect(panel).toHaveTextContent(
      '¿Cerrar sesión completamente? Vas a tener que ingresar correo y contraseña para volver.',
    );
    await user.click(within(panel).getByRole('button', { name: 'Cancelar' }));
    expect(app.location()).toBe('/hoy');
    await user.click(within(panel).getByRole('button', { name: 'Cerrar sesión' }));
    await user.click(within(panel).getByRole('button', { name: 'Sí, cerrar sesión' }));
    await waitFor(() => expect(app.location()).toMatch(/^\/login/));
    expect(localStorage.getItem('quelmora.screenLocked')).toBeNull();
  });
});

describe('the lock screen of an owner who approves from the phone', () => {
  /**
   * The phone side: each request gets a new token, whose statuses follow `statusesOf(n)` for the
   * n-th request. (Strict mode opens the panel twice, so the first shown request may be the second.)
   */
  function phoneService(statusesOf: (n: number) => string[]) {
    let requests = 0;
    t.server.route('POST', '/api/screen-lock/mobile/request', () => {
      requests += 1;
      return { body: { token: `unl-${requests}`, unlock_url: `http://127.0.0.1/desbloquear/unl-${requests}` } };
    });
    for (let n = 1; n <= 6; n += 1) {
      const statuses = statusesOf(n);
      let polls = 0;
      t.server.route('GET', `/api/screen-lock/mobile/status/unl-${n}`, () => ({
        body: { status: statuses[Math.min(polls++, statuses.length - 1)] },
      }));
    }
    return { requests: () => requests };
  }

  it('asks the phone and opens once it approves', async () => {
    const phone = phoneService(() => ['pending', 'approved']);
    const { user, panel } = await openLocked(PHONE_OWNER);
    expect(await within(panel).findByText('Te avisamos a tu celular')).toBeInTheDocument();
    expect(panel).toHaveTextContent(
      'Abre el aviso en tu celular y aprueba con tu huella. Le llega a todos los celulares con la cuenta abierta.',
    );
    await user.click(within(panel).getByRole('button', { name: '¿No te llegó? Usar código QR' }));
    expect(within(panel).getByText('Apunta la cámara del celular. Vence en 5 minutos.')).toBeInTheDocument();
    expect(within(panel).getByText(`http://127.0.0.1/desbloquear/unl-${phone.requests()}`)).toBeInTheDocument();

    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Sesión pausada' })).toBeNull(), {
      timeout: 5_000,
    });
    expect(localStorage.getItem('quelmora.screenLocked')).toBeNull();
  });

  it('offers a new request after a refusal, and stops asking about the old one', async () => {
    const phone = phoneService((n) => (n <= 2 ? ['denied'] : ['pending']));
    const { user, panel } = await openLocked(PHONE_OWNER);
    expect(await within(panel).findByText('Rechazado')).toBeInTheDocument();
    const refused = phone.requests();
    await user.click(within(panel).getByRole('button', { name: 'Enviar nuevo aviso' }));
    expect(await within(panel).findByText('Esperando aprobación…')).toBeInTheDocument();
    expect(phone.requests()).toBe(refused + 1);
    await waitFor(() => expect(t.service.calls(`/screen-lock/mobile/status/unl-${refused + 1}`)).toHaveLength(1));
    expect(t.service.calls(`/screen-lock/mobile/status/unl-${refused}`)).toHaveLength(1);
  });

  it('turns the lock off with the password when the phone is not at hand', async () => {
    phoneService(() => ['pending']);
    let tries = 0;
    t.server.route('POST', '/api/screen-lock/disable', () => {
      tries += 1;
      return tries === 1 ? { status: 401, body: { detail: 'Contraseña incorrecta.' } } : { status: 204 };
    });
    const { user, panel } = await openLocked(PHONE_OWNER);
    await user.click(within(panel).getByRole('button', { name: 'No tengo mi celular ahora' }));
    const field = within(panel).getByLabelText('Tu contraseña');
    const submit = within(panel).getByRole('button', { name: 'Apagar bloqueo y continuar' });
    expect(submit).toBeDisabled();
    await user.type(field, 'mala{Enter}');
    expect(await within(panel).findByRole('alert')).toHaveTextContent('Contraseña incorrecta. Te quedan 4 intentos.');
    expect(field).toHaveValue('');
    const meCalls = t.service.calls('/auth/me').length;
    await user.type(field, 'clave-segura');
    await user.click(submit);
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Sesión pausada' })).toBeNull());
    expect(JSON.parse(t.service.calls('/screen-lock/disable')[1].body.toString())).toEqual({
      current_password: 'clave-segura',
    });
    // The lock is off now, and the session learns it.
    await waitFor(() => expect(t.service.calls('/auth/me').length).toBeGreaterThan(meCalls));
  });

  it('offers the backup PIN only to an owner who has one, with the way back to the phone', async () => {
    phoneService(() => ['pending']);
    const { user, panel } = await openLocked(PHONE_OWNER);
    await user.click(within(panel).getByRole('button', { name: 'Usar mi PIN' }));
    expect(within(panel).getByLabelText('Tu PIN')).toBeInTheDocument();
    await user.click(within(panel).getByRole('button', { name: 'Volver a aprobar desde el celular' }));
    expect(await within(panel).findByText('Te avisamos a tu celular')).toBeInTheDocument();
  });

  it('has no PIN to offer an owner without a backup PIN', async () => {
    phoneService(() => ['pending']);
    const { panel } = await openLocked(account({ screen_lock_method: 'mobile', screen_lock_has_backup_pin: false }));
    await within(panel).findByText('Te avisamos a tu celular');
    expect(within(panel).queryByRole('button', { name: 'Usar mi PIN' })).toBeNull();
  });
});
