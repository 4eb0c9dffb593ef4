import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { OWNER } from '../session/test-service';
import { renderApp, withAuthService } from './test-render';

const t = withAuthService();

describe('password recovery', () => {
  it('sends the address and says where the link went', async () => {
    t.server.route('POST', '/api/auth/forgot-password', { status: 204 });
    const user = userEvent.setup();
    renderApp('/recuperar');
    expect(await screen.findByText('El correo que usas para entrar a Quelmora.')).toBeInTheDocument();
    await user.type(screen.getByLabelText(/^Correo/), '  ana@tienda.cl ');
    await user.click(screen.getByRole('button', { name: 'Enviar link' }));

    expect(await screen.findByRole('heading', { name: 'Revisa tu correo' })).toBeInTheDocument();
    expect(
      screen.getByText(
        'Si ana@tienda.cl está registrado en Quelmora, te enviamos un link para restablecer tu contraseña. El link expira en 1 hora.',
      ),
    ).toBeInTheDocument();
    expect(t.body('/auth/forgot-password')).toEqual({ email: 'ana@tienda.cl' });
    expect(screen.getByRole('link', { name: 'Volver al ingreso' })).toHaveAttribute('href', '/login');
  });
});

describe('new password', () => {
  it('without a token says the link is incomplete', async () => {
    renderApp('/restablecer');
    expect(await screen.findByRole('heading', { name: 'Link inválido' })).toBeInTheDocument();
    expect(
      screen.getByText('Este link parece estar incompleto. Pide uno nuevo desde "¿Olvidaste tu contraseña?".'),
    ).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Pedir nuevo link' })).toHaveAttribute('href', '/recuperar');
  });

  it.each([
    ['corta', 'corta', 'La contraseña debe tener al menos 8 caracteres.'],
    ['larga-y-buena', 'larga-y-mala', 'Las contraseñas no coinciden.'],
  ])('checks %j / %j before sending', async (first, second, message) => {
    const user = userEvent.setup();
    renderApp('/restablecer?token=abc');
    await user.type(await screen.findByLabelText(/^Nueva contraseña/), first);
    await user.type(screen.getByLabelText('Confirma la contraseña'), second);
    await user.click(screen.getByRole('button', { name: 'Cambiar contraseña' }));
    expect(screen.getByRole('alert')).toHaveTextContent(message);
    expect(t.service.calls('/auth/reset-password')).toEqual([]);
  });

  it('changes the password and goes to the sign-in page 2.5 seconds later', async () => {
    t.server.route('POST', '/api/auth/reset-password', { status: 204 });
    const user = userEvent.setup();
    const app = renderApp('/restablecer?token=t%2Fk');
    await user.type(await screen.findByLabelText(/^Nueva contraseña/), 'nueva-clave');
    await user.type(screen.getByLabelText('Confirma la contraseña'), 'nueva-clave');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await act(async () => {
      screen.getByRole('button', { name: 'Cambiar contraseña' }).click();
    });
    // The answer comes over the network, not on a timer: wait for it without moving the clock.
    while (!screen.queryByText('Contraseña actualizada')) {
      await act(() => new Promise((resolve) => setImmediate(resolve)));
    }
    expect(screen.getByText('Te llevamos al ingreso para entrar con tu nueva contraseña…')).toBeInTheDocument();
    expect(t.body('/auth/reset-password')).toEqual({ token: 't/k', password: 'nueva-clave' });

    await act(async () => vi.advanceTimersByTime(2499));
    expect(app.location()).toBe('/restablecer?token=t%2Fk');
    await act(async () => vi.advanceTimersByTime(1));
    expect(app.location()).toBe('/login');
  });

  it('shows the service refusal of a used link', async () => {
    t.server.route('POST', '/api/auth/reset-password', { status: 400, body: { detail: 'El link ya se usó.' } });
    const user = userEvent.setup();
    renderApp('/restablecer?token=abc');
    await user.type(await screen.findByLabelText(/^Nueva contraseña/), 'nueva-clave');
    await user.type(screen.getByLabelText('Confirma la contraseña'), 'nueva-clave');
    await user.click(screen.getByRole('button', { name: 'Cambiar contraseña' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('El link ya se usó.');
  });
});

describe('access recovery', () => {
  it('asks for the link with the trimmed address, only when something is typed', async () => {
    t.server.route('POST', '/api/auth/recovery/request', { status: 204 });
    const user = userEvent.setup();
    renderApp('/recuperar-acceso');
    const send = await screen.findByRole('button', { name: 'Enviarme el link' });
    expect(send).toBeDisabled();
    await user.type(screen.getByLabelText('Tu correo de inicio de sesión'), '   ');
    expect(send).toBeDisabled();
    await user.type(screen.getByLabelText('Tu correo de inicio de sesión'), 'ana@tienda.cl ');
    await user.click(send);
    expect(
      await screen.findByText(
        'Si esa cuenta tiene un correo de recuperación confirmado, le enviamos un link para entrar. El link sirve una sola vez y vence en 20 minutos.',
      ),
    ).toBeInTheDocument();
    expect(t.body('/auth/recovery/request')).toEqual({ email: 'ana@tienda.cl' });
  });

  it('signs in with the link once and opens the start page', async () => {
    t.server.route('POST', '/api/auth/recovery/login', () => ({
      body: { access_token: t.service.issue(OWNER), user: OWNER.user, company: OWNER.company },
    }));
    const app = renderApp('/recuperar-acceso?token=rec-1');
    expect(await screen.findByText('Un momento, validando tu link.')).toBeInTheDocument();
    await waitFor(() => expect(app.location()).toBe('/hoy'));
    expect(t.service.calls('/auth/recovery/login')).toHaveLength(1);
    expect(t.body('/auth/recovery/login')).toEqual({ token: 'rec-1' });
  });

  it('a used link says so and offers a new one', async () => {
    t.server.route('POST', '/api/auth/recovery/login', { status: 400, body: { detail: 'Este link ya se usó.' } });
    renderApp('/recuperar-acceso?token=rec-1');
    expect(await screen.findByRole('heading', { name: 'No pudimos usar el link' })).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('Este link ya se usó.');
    expect(screen.getByRole('link', { name: 'Pedir un link nuevo' })).toHaveAttribute('href', '/recuperar-acceso');
    expect(screen.getByRole('link', { name: 'Volver al inicio de sesión' })).toHaveAttribute('href', '/login');
    expect(t.service.calls('/auth/recovery/login')).toHaveLength(1);
  });
});

describe('recovery e-mail confirmation', () => {
  it('without a token says the link is not valid', async () => {
    renderApp('/verificar-recuperacion');
    expect(await screen.findByRole('alert')).toHaveTextContent('El link no es válido.');
    expect(screen.getByRole('link', { name: 'Ir a Quelmora' })).toHaveAttribute('href', '/');
  });

  it('confirms once', async () => {
    t.server.route('POST', '/api/auth/recovery/confirm', { status: 204 });
    renderApp('/verificar-recuperacion?token=conf-1');
    expect(screen.getByText('Confirmando tu correo…')).toBeInTheDocument();
    expect(await screen.findByRole('heading', { name: 'Correo confirmado' })).toBeInTheDocument();
    expect(t.service.calls('/auth/recovery/confirm')).toHaveLength(1);
    expect(t.body('/auth/recovery/confirm')).toEqual({ token: 'conf-1' });
  });

  it('shows why it could not confirm', async () => {
    t.server.route('POST', '/api/auth/recovery/confirm', { status: 410, body: { detail: 'El link venció.' } });
    renderApp('/verificar-recuperacion?token=conf-1');
    expect(await screen.findByRole('heading', { name: 'No pudimos confirmar' })).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('El link venció.');
  });
});
