import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { withAuthService } from '../auth/test-render';
import { renderShell, SHOP_OWNER } from './test-support';

const t = withAuthService();

function signedIn() {
  localStorage.setItem('quelmora.token', t.service.issue(SHOP_OWNER));
}

const drawer = () => screen.getByRole('complementary', { name: 'Navegación' });

describe('the main layout', () => {
  it('opens the drawer from the top bar and closes it with its button, the shade and any change of page', async () => {
    signedIn();
    const user = userEvent.setup();
    const app = renderShell('/hoy');
    await screen.findByTestId('page-title');
    expect(drawer()).not.toHaveClass('side-nav--open');

    await user.click(screen.getByRole('button', { name: 'Abrir menú' }));
    expect(drawer()).toHaveClass('side-nav--open');
    await user.click(screen.getByRole('button', { name: 'Cerrar menú' }));
    expect(drawer()).not.toHaveClass('side-nav--open');

    await user.click(screen.getByRole('button', { name: 'Abrir menú' }));
    await user.click(screen.getByTestId('drawer-shade'));
    expect(drawer()).not.toHaveClass('side-nav--open');
    expect(screen.queryByTestId('drawer-shade')).toBeNull();

    await user.click(screen.getByRole('button', { name: 'Abrir menú' }));
    await user.click(within(drawer()).getByRole('link', { name: 'Ventas' }));
    await waitFor(() => expect(app.location()).toBe('/ventas'));
    expect(drawer()).not.toHaveClass('side-nav--open');
    expect(screen.getByTestId('page-title')).toHaveTextContent('Ventas');
  });

  it('"Nueva venta" opens the sales screen', async () => {
    signedIn();
    const user = userEvent.setup();
    const app = renderShell('/caja');
    await user.click(await screen.findByRole('link', { name: 'Nueva venta' }));
    await waitFor(() => expect(app.location()).toBe('/vender'));
    expect(screen.getByTestId('page-title')).toHaveTextContent('Vender');
  });

  it('a page whose screen comes later shows its title and nothing else', async () => {
    signedIn();
    renderShell('/compras');
    const page = await screen.findByTestId('placeholder-page');
    expect(within(page).getByRole('heading', { name: 'Compras' })).toBeInTheDocument();
    expect(within(page).queryByRole('button')).toBeNull();
    expect(within(page).queryByRole('textbox')).toBeNull();
  });
});

describe('the settings area', () => {
  it('lists its groups and pages in order beside the page', async () => {
    signedIn();
    const user = userEvent.setup();
    const app = renderShell('/configuracion');
    await waitFor(() => expect(app.location()).toBe('/configuracion/empresa'));
    expect(screen.getByRole('heading', { name: 'Configuración' })).toBeInTheDocument();
    expect(screen.getByText('Ajustes de tu empresa.')).toBeInTheDocument();

    const nav = screen.getByRole('navigation', { name: 'Configuración' });
    const groups = [...nav.querySelectorAll('.settings-nav__group')].map((group) =>
      [...group.children].map((child) => child.textContent),
    );
    expect(groups).toEqual([
      ['Tu empresa', 'Empresa', 'Módulos', 'Usuarios', 'Seguridad'],
      ['Venta y POS', 'Cobro', 'Caja', 'Impresión', 'Comisiones', 'Márgenes', 'Motor de ventas'],
      ['Documentos SII', 'Documentos', 'Histórico SII'],
      ['Canales y clientes', 'Conectores', 'Email', 'Ficha de cliente'],
      ['Inteligencia artificial', 'Quelmora AI'],
    ]);
    expect(within(nav).getByRole('link', { name: 'Empresa' })).toHaveAttribute('aria-current', 'page');

    await user.click(within(nav).getByRole('link', { name: 'Motor de ventas' }));
    await waitFor(() => expect(app.location()).toBe('/configuracion/motor-ventas'));
    expect(screen.getByRole('heading', { name: 'Motor de ventas' })).toBeInTheDocument();
    expect(within(nav).getByRole('link', { name: 'Motor de ventas' })).toHaveAttribute('aria-current', 'page');
  });

  it('the fingerprint review stays inside the settings area', async () => {
    signedIn();
    renderShell('/configuracion/seguridad/revisar-huella');
    expect(await screen.findByRole('heading', { name: 'Revisar la huella' })).toBeInTheDocument();
    expect(screen.getByRole('navigation', { name: 'Configuración' })).toBeInTheDocument();
  });
});
