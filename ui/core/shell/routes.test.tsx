import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { withAuthService } from '../auth/test-render';
import type { Account } from '../session/test-service';
import { account, CASHIER, PLATFORM_STAFF, renderShell, SHOP_OWNER, sectionLabels } from './test-support';

const t = withAuthService();

function signIn(who: Account) {
  localStorage.setItem('quelmora.token', t.service.issue(who));
}

async function landsOn(path: string, expected: string) {
  const app = renderShell(path);
  await waitFor(() => expect(app.location()).toBe(expected));
  return app;
}

const OWNER_ITEMS: Array<[string, string]> = [
  ['Hoy', '/hoy'],
  ['Vender', '/vender'],
  ['Caja', '/caja'],
  ['Inventario', '/inventario'],
  ['Ventas', '/ventas'],
  ['Entregas', '/pendientes'],
  ['Reponer', '/pedidos'],
  ['Taller', '/taller'],
  ['Reservas', '/reservas'],
  ['Compras', '/compras'],
  ['Proveedores', '/proveedores'],
  ['Clientes', '/clientes'],
  ['Reportes', '/reportes'],
  ['Salud del catálogo', '/catalogo/salud'],
  ['Alertas de mercado', '/insumos'],
];
const OWNER_ONLY = ['Compras', 'Proveedores', 'Reportes', 'Salud del catálogo', 'Alertas de mercado'];
const CASHIER_ITEMS = OWNER_ITEMS.filter(([label]) => !OWNER_ONLY.includes(label));

describe('roles', () => {
  it.each([
    '/reportes',
    '/compras',
    '/proveedores',
    '/catalogo/salud',
    '/insumos',
    '/inventario/importar',
    '/inventario/traspasos',
    '/configuracion',
    '/configuracion/empresa',
    '/configuracion/caja',
    '/configuracion/cobro',
    '/configuracion/seguridad/revisar-huella',
  ])('a cashier who types %s lands on "/hoy", replacing the entry', async (path) => {
    signIn(CASHIER);
    const app = await landsOn(path, '/hoy');
    expect(app.navigation()).toBe('REPLACE');
    expect(await screen.findByTestId('page-title')).toHaveTextContent('Hoy');
  });

  it('a cashier can open the customers', async () => {
    signIn(CASHIER);
    const app = await landsOn('/clientes', '/clientes');
    expect(await screen.findByTestId('page-title')).toHaveTextContent('Clientes');
    expect(screen.getByRole('heading', { name: 'Clientes' })).toBeInTheDocument();
    expect(app.navigation()).toBe('POP');
  });

  it.each([
    ['an owner', SHOP_OWNER, OWNER_ITEMS],
    ['a cashier', CASHIER, CASHIER_ITEMS],
  ])('%s sees the sections of the role, in order', async (_who, who, items) => {
    signIn(who);
    renderShell('/hoy');
    await screen.findByTestId('page-title');
    const links = within(screen.getByRole('navigation', { name: 'Secciones' })).getAllByRole('link');
    expect(links.map((link) => [link.textContent, link.getAttribute('href')])).toEqual(items);
  });

  it.each([
    ['an owner', SHOP_OWNER, false, true],
    ['a cashier', CASHIER, false, false],
    ['a platform administrator', PLATFORM_STAFF, true, true],
  ])('%s: support and settings at the foot', async (_who, who, support, settings) => {
    signIn(who);
    renderShell('/hoy');
    await screen.findByTestId('page-title');
    const aside = screen.getByRole('complementary', { name: 'Navegación' });
    expect(within(aside).queryByRole('link', { name: 'Soporte' }) !== null).toBe(support);
    expect(within(aside).queryByRole('link', { name: 'Configuración' }) !== null).toBe(settings);
  });
});

describe('company modules', () => {
  it('a company without the workshop hides "Taller", yet "/taller" still opens', async () => {
    signIn(account({}, { workshop_enabled: false }));
    await landsOn('/taller', '/taller');
    expect(await screen.findByTestId('page-title')).toHaveTextContent('Taller');
    expect(sectionLabels()).not.toContain('Taller');
    expect(sectionLabels()).toContain('Reservas');
  });

  it.each([
    [{ reservations_enabled: false }, ['Taller'], ['Reservas']],
    [{ workshop_enabled: null, reservations_enabled: undefined }, ['Taller', 'Reservas'], []],
  ])('switches %o show %o and hide %o', async (switches, shown, hidden) => {
    signIn(account({}, switches));
    renderShell('/hoy');
    await screen.findByTestId('page-title');
    for (const label of shown) expect(sectionLabels()).toContain(label);
    for (const label of hidden) expect(sectionLabels()).not.toContain(label);
  });
});

describe('onboarding', () => {
  const NEW_SHOP = { onboarding_completed_at: null };

  it.each(['/hoy', '/vender', '/mi-perfil', '/configuracion/empresa', '/', '/cualquier-cosa'])(
    'an owner of a company still being set up is led from %s to "/bienvenida"',
    async (path) => {
      signIn(account({}, NEW_SHOP));
      const app = await landsOn(path, '/bienvenida');
      expect(app.navigation()).toBe('REPLACE');
      expect(await screen.findByRole('heading', { name: 'Te damos la bienvenida a Quelmora' })).toBeInTheDocument();
    },
  );

  it.each([
    ['a cashier of that company', { ...CASHIER, company: { ...CASHIER.company, ...NEW_SHOP } }, '/hoy'],
    ['an owner of a company already set up', SHOP_OWNER, '/hoy'],
    // Staff look at companies without owning them: they pass, wherever they go.
    ['a platform administrator', PLATFORM_STAFF, '/bienvenida'],
  ])('%s is never held there', async (_who, who, fromWelcome) => {
    signIn(who);
    const first = await landsOn('/vender', '/vender');
    first.unmount();
    // A fresh visit, as after a reload: the first one's renewal may still be on its way.
    signIn(who);
    const app = await landsOn('/bienvenida', fromWelcome);
    if (fromWelcome === '/hoy') expect(app.navigation()).toBe('REPLACE');
  });

  it('a support session inside a company still being set up is not held either', async () => {
    const target = account({}, NEW_SHOP);
    t.service.sessions.set('support-token', {
      account: target,
      impersonation: { target_company_name: 'Almacén Soto', actor_name: 'Equipo Soporte' },
    });
    localStorage.setItem('quelmora.token', 'support-token');
    await landsOn('/vender', '/vender');
    expect(await screen.findByText(/Sesión de soporte · estás dentro de/)).toBeInTheDocument();
  });
});

describe('redirects', () => {
  it.each([
    ['/', '/hoy'],
    ['/materias-primas', '/insumos'],
    ['/configuracion', '/configuracion/empresa'],
    ['/configuracion/variantes', '/inventario'],
    ['/no-existe?x=1', '/hoy'],
    ['/t/almacen-soto?utm=afiche', '/tienda/almacen-soto?utm=afiche'],
  ])('%s goes to %s, replacing the entry', async (path, expected) => {
    signIn(SHOP_OWNER);
    const app = await landsOn(path, expected);
    expect(app.navigation()).toBe('REPLACE');
  });

  it('a signed-out visit with a query keeps both in "next" and comes back there after signing in', async () => {
    const user = userEvent.setup();
    const app = await landsOn(
      '/clientes?q=ana%20mar%C3%ADa&orden=nombre',
      '/login?next=%2Fclientes%3Fq%3Dana%2520mar%25C3%25ADa%26orden%3Dnombre',
    );
    expect(app.navigation()).toBe('REPLACE');
    const who = SHOP_OWNER;
    t.server.route('POST', '/api/auth/login', () => {
      const token = t.service.issue(who);
      return { body: { access_token: token, user: who.user, company: who.company } };
    });
    await user.type(await screen.findByLabelText('Correo'), who.user.email);
    await user.type(screen.getByLabelText('Contraseña'), who.password);
    await user.click(screen.getByRole('button', { name: 'Entrar' }));
    await waitFor(() => expect(app.location()).toBe('/clientes?q=ana%20mar%C3%ADa&orden=nombre'));
    expect(await screen.findByTestId('page-title')).toHaveTextContent('Clientes');
  });

  it.each([
    '/partners',
    '/tienda/almacen-soto',
    '/tienda/almacen-soto/afiche',
    '/verificar?folio=12',
    '/boleta',
    '/recuperar-acceso',
  ])('%s opens for anybody', async (path) => {
    const app = renderShell(path);
    expect(await screen.findByRole('heading', { level: 1 })).toBeInTheDocument();
    expect(app.location()).toBe(path);
  });

  it.each(['/autorizar', '/autorizar/abc', '/mi-espacio'])('%s asks a signed-out visitor to sign in', async (path) => {
    await landsOn(path, `/login?next=${encodeURIComponent(path)}`);
  });
});

describe('page titles', () => {
  it.each([
    ['/hoy', 'Hoy'],
    ['/vender', 'Vender'],
    ['/pendientes', 'Entregas'],
    ['/pedidos', 'Reponer'],
    ['/inventario/importar', 'Importar'],
    ['/catalogo/salud', 'Salud del catálogo'],
    ['/insumos', 'Alertas de mercado'],
    ['/mi-espacio', 'Mi espacio'],
    ['/mi-perfil', 'Mi perfil'],
    ['/configuracion/empresa', 'Quelmora'],
  ])('%s is titled %s', async (path, title) => {
    signIn(SHOP_OWNER);
    renderShell(path);
    await waitFor(() => expect(screen.getByTestId('page-title')).toHaveTextContent(title));
  });
});
