import { act, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { securityPageTest } from './test-page';

const { t, state, openPage, bodies } = securityPageTest();

const recovery = () => document.getElementById('correo-recuperacion') as HTMLElement;
const approval = () => document.getElementById('aprobacion-login') as HTMLElement;
const BOX = 'Entiendo que sin celular conectado puedo quedar sin poder entrar a mi cuenta, y quiero activar igual.';

function serveRecoveryEmail() {
  t.server.route('POST', '/api/auth/recovery/set-email', (request) => {
    const { email, current_password } = JSON.parse(request.body.toString());
    if (current_password !== 'clave-segura') {
      return { status: 401, body: { detail: 'La contraseña actual no es correcta.' } };
    }
    state.owner.user.recovery_email = email;
    state.owner.user.recovery_email_verified = false;
    return { body: { message: `Te enviamos un enlace a ${email} para confirmar tu correo de recuperación.` } };
  });
}

function verified() {
  state.owner.user.recovery_email = 'ana.personal@gmail.com';
  state.owner.user.recovery_email_verified = true;
}

describe('the recovery e-mail', () => {
  it('is saved with the password, then waits for its confirmation', async () => {
    serveRecoveryEmail();
    const { user } = await openPage();
    expect(await within(recovery()).findByText('No configurado')).toBeInTheDocument();
    await user.click(within(recovery()).getByRole('button', { name: 'Configurar correo de recuperación' }));
    const form = within(recovery()).getByRole('form', { name: 'Guardar correo de recuperación' });
    const submit = within(form).getByRole('button', { name: 'Guardar y enviar verificación' });

    await user.type(within(form).getByLabelText('Correo de recuperación'), '  ana.personal@gmail.com ');
    await user.click(submit);
    expect(within(form).getByRole('alert')).toHaveTextContent('Necesito el correo y tu contraseña actual.');
    expect(t.service.calls('/auth/recovery/set-email')).toHaveLength(0);

    await user.type(within(form).getByLabelText('Tu contraseña actual'), 'mala');
    await user.click(submit);
    expect(await within(form).findByText('La contraseña actual no es correcta.')).toBeInTheDocument();
    expect(within(form).getByLabelText('Correo de recuperación')).toHaveValue('ana.personal@gmail.com');

    await user.clear(within(form).getByLabelText('Tu contraseña actual'));
    await user.type(within(form).getByLabelText('Tu contraseña actual'), 'clave-segura');
    const meCalls = t.service.calls('/auth/me').length;
    await user.click(submit);
    expect(
      await within(recovery()).findByText(
        'Te enviamos un enlace a ana.personal@gmail.com para confirmar tu correo de recuperación.',
      ),
    ).toBeInTheDocument();
    expect(bodies('/auth/recovery/set-email').at(-1)).toEqual({
      email: 'ana.personal@gmail.com',
      current_password: 'clave-segura',
    });
    expect(within(recovery()).queryByRole('form')).toBeNull();
    await waitFor(() => expect(t.service.calls('/auth/me').length).toBeGreaterThan(meCalls));
    const stateLine = within(recovery()).getByTestId('recovery-state');
    await within(stateLine).findByText('Pendiente de confirmar');
    expect(stateLine).toHaveTextContent('ana.personal@gmail.com');
    expect(stateLine).toHaveTextContent(
      'Revisa tu correo y abre el enlace para confirmarlo. Mientras no esté verificado, no sirve como recuperación.',
    );

    // Sending the link again fills the saved address in.
    await user.click(within(recovery()).getByRole('button', { name: 'Reenviar enlace de verificación' }));
    const again = within(recovery()).getByRole('form', { name: 'Guardar correo de recuperación' });
    expect(within(again).getByLabelText('Correo de recuperación')).toHaveValue('ana.personal@gmail.com');
    expect(within(again).getByRole('button', { name: 'Reenviar enlace' })).toBeInTheDocument();
    await user.clear(within(again).getByLabelText('Correo de recuperación'));
    await user.type(within(again).getByLabelText('Correo de recuperación'), 'otra@gmail.com');
    expect(within(again).getByRole('button', { name: 'Guardar y enviar verificación' })).toBeInTheDocument();
    await user.click(within(again).getByRole('button', { name: 'Cancelar' }));
    expect(within(recovery()).getByRole('button', { name: 'Cambiar correo de recuperación' })).toBeInTheDocument();
  });

  it('shows a confirmed address as verified', async () => {
    verified();
    await openPage();
    const stateLine = await within(recovery()).findByTestId('recovery-state');
    expect(stateLine).toHaveTextContent('Verificado ana.personal@gmail.com');
    expect(within(recovery()).queryByRole('button', { name: 'Reenviar enlace de verificación' })).toBeNull();
  });
});

describe('the sign-in approval', () => {
  it.each([
    ['no recovery address', null, null, false],
    ['an address not confirmed yet', 'ana.personal@gmail.com', false, false],
    ['a confirmed address', 'ana.personal@gmail.com', true, true],
  ])(
    'with %s, offers "Activar aprobación" only once the address is confirmed',
    async (_case, address, confirmed, offered) => {
      state.owner.user.recovery_email = address;
      state.owner.user.recovery_email_verified = confirmed;
      await openPage();
      await within(approval()).findByRole('button');
      expect(within(approval()).queryByRole('button', { name: 'Activar aprobación' }) !== null).toBe(offered);
      expect(within(approval()).queryByText('Paso previo:') !== null).toBe(!offered);
    },
  );

  it('leads from the previous step to the recovery form', async () => {
    const { user } = await openPage();
    await user.click(await within(approval()).findByRole('button', { name: 'Configurar correo de recuperación' }));
    expect(recovery()).toHaveFocus();
    expect(within(recovery()).getByRole('form', { name: 'Guardar correo de recuperación' })).toBeInTheDocument();
  });

  it('without a connected phone, enables only once the box is ticked, and clears the box when the phone state changes', async () => {
    verified();
    t.server.route('POST', '/api/screen-lock/login-approval/enable', (request) => {
      if (JSON.parse(request.body.toString()).current_password !== 'clave-segura') {
        return { status: 401, body: { detail: 'La contraseña actual no es correcta.' } };
      }
      state.status = { ...state.status, require_mobile_login_approval: true };
      return { body: { require_mobile_login_approval: true } };
    });
    const { user } = await openPage();
    await user.click(await within(approval()).findByRole('button', { name: 'Activar aprobación' }));
    const form = within(approval()).getByRole('form', { name: 'Activar aprobación al iniciar sesión' });
    expect(form).toHaveTextContent('Falta un paso:');
    const submit = within(form).getByRole('button', { name: 'Activar de todos modos' });
    expect(submit).toBeDisabled();
    await user.click(within(form).getByLabelText(BOX));
    expect(submit).toBeEnabled();

    // The overview cannot be read again: what the page knows of the phone may be old.
    t.server.route('GET', '/api/auth/security-overview', { status: 503, body: { detail: 'Ocupado.' } });
    act(() => {
      window.dispatchEvent(new Event('focus'));
    });
    expect(
      await within(form).findByText(
        'No pudimos actualizar el estado de tu celular — lo que sabemos puede estar desactualizado.',
      ),
    ).toBeInTheDocument();
    expect(within(form).getByLabelText(BOX)).not.toBeChecked();
    expect(submit).toBeDisabled();

    // The phone signs in meanwhile; looking again finds it, and no box is needed.
    t.server.route('GET', '/api/auth/security-overview', () => ({ body: state.overview }));
    state.overview = { ...state.overview, mobile_session: true, mobile_session_label: 'iPhone de Ana' };
    await user.click(within(form).getByRole('button', { name: 'Reintentar' }));
    expect(
      await within(form).findByText(
        'Tu celular está conectado (iPhone de Ana). Desde ahí vas a aprobar cada inicio de sesión nuevo.',
      ),
    ).toBeInTheDocument();
    expect(within(form).queryByLabelText(BOX)).toBeNull();
    const activate = within(form).getByRole('button', { name: 'Activar' });
    await user.click(activate);
    expect(within(form).getByRole('alert')).toHaveTextContent('Necesito tu contraseña actual para confirmar.');
    expect(t.service.calls('/screen-lock/login-approval/enable')).toHaveLength(0);
    await user.type(within(form).getByLabelText('Tu contraseña actual'), 'clave-segura');
    await user.click(activate);
    await waitFor(() => expect(within(approval()).getByRole('heading')).toHaveTextContent('Activo'));
    expect(bodies('/screen-lock/login-approval/enable')).toEqual([{ current_password: 'clave-segura' }]);
    expect(within(approval()).getByRole('button', { name: 'Desactivar aprobación' })).toBeInTheDocument();
  });

  it('clears the ticked box when a phone that was missing turns up', async () => {
    verified();
    const { user } = await openPage();
    await user.click(await within(approval()).findByRole('button', { name: 'Activar aprobación' }));
    const form = within(approval()).getByRole('form', { name: 'Activar aprobación al iniciar sesión' });
    await user.click(within(form).getByLabelText(BOX));
    state.overview = { ...state.overview, mobile_session: true, mobile_session_label: 'iPhone de Ana' };
    await user.click(within(form).getByRole('button', { name: 'Ya entré en mi celular — revisar de nuevo' }));
    await within(form).findByRole('button', { name: 'Activar' });
    // The phone leaves again: the earlier tick does not carry over.
    state.overview = { ...state.overview, mobile_session: false, mobile_session_label: null };
    act(() => {
      window.dispatchEvent(new Event('focus'));
    });
    const anyway = await within(form).findByRole('button', { name: 'Activar de todos modos' });
    expect(within(form).getByLabelText(BOX)).not.toBeChecked();
    expect(anyway).toBeDisabled();
  });

  it('asks for attention when it is on and the phone has no session left, and turns off with the password', async () => {
    verified();
    state.status = { ...state.status, require_mobile_login_approval: true };
    t.server.route('POST', '/api/screen-lock/login-approval/disable', () => {
      state.status = { ...state.status, require_mobile_login_approval: false };
      return { body: { require_mobile_login_approval: false } };
    });
    const { user } = await openPage();
    const alert = await within(approval()).findByTestId('approval-alert');
    expect(within(approval()).getByRole('heading')).toHaveTextContent('Requiere atención');
    expect(alert).toHaveTextContent('No cierres la sesión de este computador.');
    expect(within(alert).getAllByRole('listitem')).toHaveLength(3);

    await user.click(within(approval()).getByRole('button', { name: 'Desactivar aprobación' }));
    const form = within(approval()).getByRole('form', { name: 'Desactivar aprobación al iniciar sesión' });
    expect(within(form).queryByLabelText(BOX)).toBeNull();
    await user.type(within(form).getByLabelText('Tu contraseña actual'), 'clave-segura');
    await user.click(within(form).getByRole('button', { name: 'Desactivar' }));
    expect(await within(approval()).findByRole('button', { name: 'Activar aprobación' })).toBeInTheDocument();
    expect(bodies('/screen-lock/login-approval/disable')).toEqual([{ current_password: 'clave-segura' }]);
    expect(within(approval()).queryByTestId('approval-alert')).toBeNull();
  });

  it('does not ask for attention while the phone state is not known', async () => {
    verified();
    state.status = { ...state.status, require_mobile_login_approval: true };
    t.server.route('GET', '/api/auth/security-overview', { status: 500, body: { detail: 'Falló.' } });
    await openPage();
    await within(approval()).findByRole('button', { name: 'Desactivar aprobación' });
    expect(within(approval()).getByRole('heading')).toHaveTextContent('Activo');
    expect(within(approval()).queryByTestId('approval-alert')).toBeNull();
  });

  it('keeps the password and shows the service refusal', async () => {
    verified();
    state.overview = { ...state.overview, mobile_session: true, mobile_session_label: 'iPhone de Ana' };
    t.server.route('POST', '/api/screen-lock/login-approval/enable', {
      status: 409,
      body: { detail: 'Primero configura y confirma tu correo de recuperación.' },
    });
    const { user } = await openPage();
    await user.click(await within(approval()).findByRole('button', { name: 'Activar aprobación' }));
    const form = within(approval()).getByRole('form', { name: 'Activar aprobación al iniciar sesión' });
    await user.type(within(form).getByLabelText('Tu contraseña actual'), 'clave-segura');
    await user.click(await within(form).findByRole('button', { name: 'Activar' }));
    expect(await within(form).findByRole('alert')).toHaveTextContent(
      'Primero configura y confirma tu correo de recuperación.',
    );
    expect(within(form).getByLabelText('Tu contraseña actual')).toHaveValue('clave-segura');
    expect(screen.getByRole('form', { name: 'Activar aprobación al iniciar sesión' })).toBeInTheDocument();
  });
});
