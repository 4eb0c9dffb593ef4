import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { App } from './App';
import { renderApp, withAuthService } from './auth/test-render';
import { OWNER } from './session/test-service';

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
    renderApp('/hoy');
    expect(screen.getByText('Cargando…')).toBeInTheDocument();
    expect(await screen.findByRole('heading', { name: 'Hoy' })).toBeInTheDocument();
  });

  it('a reload keeps the session; signing out clears it', async () => {
    const issued = t.service.issue(OWNER);
    localStorage.setItem('quelmora.token', issued);
    const first = renderApp('/');
    await waitFor(() => expect(first.location()).toBe('/hoy'));
    // The token renewed at sign-in is the one the next visit finds.
    await waitFor(() => expect(localStorage.getItem('quelmora.token')).not.toBe(issued));
    expect(screen.getByTestId('signed-in-user')).toHaveTextContent('Ana María Soto · Administrador');
    expect(screen.getByText('Almacén Soto · Casa Matriz')).toBeInTheDocument();
    first.unmount();

    const user = userEvent.setup();
    const second = renderApp('/vender');
    await waitFor(() => expect(second.location()).toBe('/hoy'));
    await user.click(screen.getByRole('button', { name: 'Cerrar sesión' }));

    await waitFor(() => expect(second.location()).toBe('/login?next=%2Fhoy'));
    expect(localStorage.getItem('quelmora.token')).toBeNull();
  });
});
