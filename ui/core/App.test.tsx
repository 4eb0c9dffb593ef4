import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { App } from './App';
import { withAuthService } from './auth/test-render';
import { SessionController } from './session/controller';
import { OWNER } from './session/test-service';
import { account, renderShell } from './shell/test-support';

const t = withAuthService();

describe('App', () => {
  it.each(['/', '/vender'])('opening %s signed out shows the sign-in page', async (path) => {
    window.history.pushState({}, '', path);
    render(<App />);
    expect(await screen.findByRole('heading', { name: 'Bienvenida de vuelta' })).toBeInTheDocument();
    expect(window.location.pathname).toBe('/login');
    expect(new URLSearchParams(window.location.search).get('next')).toBe(path);
  });

  it('shows "Cargando…" until the service says who is signed in', async () => {
    localStorage.setItem('quelmora.token', t.service.issue(OWNER));
    renderShell('/hoy');
    expect(screen.getByText('Cargando…')).toBeInTheDocument();
    expect(await screen.findByRole('heading', { name: 'Hoy' })).toBeInTheDocument();
  });

  it('a reload keeps the session; signing out clears it', async () => {
    const issued = t.service.issue(OWNER);
    localStorage.setItem('quelmora.token', issued);
    const first = renderShell('/');
    await waitFor(() => expect(first.location()).toBe('/hoy'));
    // The token renewed at sign-in is the one the next visit finds.
    await waitFor(() => expect(localStorage.getItem('quelmora.token')).not.toBe(issued));
    expect(screen.getByTestId('signed-in-user')).toHaveTextContent('Ana María Soto');
    expect(screen.getByTestId('signed-in-user')).toHaveTextContent('Administrador');
    expect(screen.getByTestId('current-branch')).toHaveTextContent('Casa Matriz');
    first.unmount();

    const user = userEvent.setup();
    const second = renderShell('/vender');
    await waitFor(() => expect(second.location()).toBe('/vender'));
    await user.click(await screen.findByRole('button', { name: 'Cerrar sesión' }));

    await waitFor(() => expect(second.location()).toBe('/login?next=%2Fvender'));
    expect(localStorage.getItem('quelmora.token')).toBeNull();
  });

  it('chooses the card terminal from the company once it is known, and again when its setting changes', async () => {
    const stored = () => localStorage.getItem('quelmora.pos.providerId');
    const shop = account({}, { pos_provider: 'tuu', transbank_pos_enabled: false });
    const token = t.service.issue(shop);
    localStorage.setItem('quelmora.token', token);
    window.history.pushState({}, '', '/hoy');
    const session = new SessionController();
    render(<App session={session} />);
    await waitFor(() => expect(stored()).toBe('tuu'));

    // The owner turns the USB terminal on elsewhere; the next refresh of the session brings it.
    shop.company = { ...shop.company, pos_provider: null, transbank_pos_enabled: true };
    await screen.findByTestId('page-title');
    // Let the renewal at sign-in land first, so the refresh goes out with the current token.
    await waitFor(() => expect(localStorage.getItem('quelmora.token')).not.toBe(token));
    await act(() => session.refresh());
    await waitFor(() => expect(stored()).toBe('transbank'));

    // And a company that names none leaves this device without a terminal.
    shop.company = { ...shop.company, pos_provider: null, transbank_pos_enabled: false };
    await act(() => session.refresh());
    await waitFor(() => expect(stored()).toBeNull());
  });
});
