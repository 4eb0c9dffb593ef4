import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { withAuthService } from '../auth/test-render';
import type { Account } from '../session/test-service';
import { account, CASHIER, renderShell, SHOP_OWNER } from './test-support';

const t = withAuthService();

async function showShell(who: Account) {
  localStorage.setItem('quelmora.token', t.service.issue(who));
  const app = renderShell('/hoy');
  await screen.findByTestId('page-title');
  return app;
}

const ONE_COUNTER = [
  { id: 10, name: 'Casa Matriz', sells_at_counter: true },
  { id: 11, name: 'Bodega', sells_at_counter: false },
];

describe('the branch switcher', () => {
  it('lets an owner of several counter branches switch, showing the new one for 2.5 seconds', async () => {
    const app = await showShell(SHOP_OWNER);
    const user = userEvent.setup();
    expect(screen.getByText('Almacén Soto')).toBeInTheDocument();
    expect(screen.getByTestId('current-branch')).toHaveTextContent('Casa Matriz');
    expect(screen.getByText('Cambiar de sucursal')).toBeInTheDocument();
    expect(screen.getByText('AS')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: /Almacén Soto/ }));
    const menu = screen.getByRole('menu', { name: 'Sucursales' });
    // Only branches that sell at a counter; the warehouse is not one to work on.
    const items = within(menu).getAllByRole('menuitemradio');
    expect(items.map((item) => [item.textContent, item.getAttribute('aria-checked')])).toEqual([
      ['Casa Matriz', 'true'],
      ['Mall', 'false'],
    ]);

    await user.click(within(menu).getByRole('menuitemradio', { name: 'Mall' }));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(screen.getByTestId('current-branch')).toHaveTextContent('Mall');
    expect(localStorage.getItem('quelmora.selectedBranchId')).toBe('12');
    const notice = screen.getByText('Viendo Mall');
    const shownAt = Date.now();
    await waitFor(() => expect(notice).not.toBeInTheDocument(), { timeout: 4000 });
    expect(Date.now() - shownAt).toBeGreaterThanOrEqual(2400);
    expect(app.location()).toBe('/hoy');
  });

  it('choosing the branch already selected says nothing', async () => {
    await showShell(SHOP_OWNER);
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: /Almacén Soto/ }));
    await user.click(screen.getByRole('menuitemradio', { name: 'Casa Matriz' }));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(screen.queryByText(/Viendo/)).toBeNull();
  });

  it('closes on Escape and on a press outside, not on a press inside', async () => {
    await showShell(SHOP_OWNER);
    const user = userEvent.setup();
    const card = screen.getByRole('button', { name: /Almacén Soto/ });

    await user.click(card);
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();

    await user.click(card);
    fireEvent.mouseDown(screen.getByRole('menu', { name: 'Sucursales' }));
    expect(screen.getByRole('menu', { name: 'Sucursales' })).toBeInTheDocument();
    fireEvent.mouseDown(screen.getByTestId('page-title'));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(card).toHaveAttribute('aria-expanded', 'false');
  });

  it.each([
    ['with two counter branches', SHOP_OWNER.branches, true],
    ['with one', ONE_COUNTER, false],
  ])("never opens a cashier's card %s", async (_case, branches, lock) => {
    await showShell({ ...CASHIER, branches });
    const user = userEvent.setup();
    expect(screen.queryByRole('button', { name: /Almacén Soto/ })).toBeNull();
    const card = screen.getByTestId('branch-card');
    expect(card).toHaveTextContent('Solo el administrador puede cambiar de sucursal');
    expect(within(card).queryByTitle('Bloqueado') !== null).toBe(lock);
    await user.click(card);
    expect(screen.queryByRole('menu')).toBeNull();
    // A cashier works on the branch the owner gave them.
    expect(screen.getByTestId('current-branch')).toHaveTextContent(branches.length === 3 ? 'Mall' : 'Casa Matriz');
  });

  it('tells an owner with one counter branch that it is theirs', async () => {
    await showShell({ ...SHOP_OWNER, branches: ONE_COUNTER });
    const card = screen.getByTestId('branch-card');
    expect(card).toHaveTextContent('Tu sucursal asignada');
    expect(within(card).queryByTitle('Bloqueado')).toBeNull();
  });

  it.each([
    [
      'the legal name without a display name',
      { display_name: '  ', name: 'Ferretería Díaz' },
      [],
      'Ferretería Díaz',
      'FD',
      'Sin sucursales',
    ],
    ['no name at all', { display_name: null, name: '' }, ONE_COUNTER, 'Tu empresa', 'Q', 'Casa Matriz'],
  ])('names the company from %s', async (_case, company, branches, name, badge, branch) => {
    await showShell({ ...account({}, company), branches });
    const card = screen.getByTestId('branch-card');
    expect(card).toHaveTextContent(name);
    expect(within(card).getByText(badge)).toBeInTheDocument();
    expect(screen.getByTestId('current-branch')).toHaveTextContent(branch);
  });

  it("shows the company's logo when it has one", async () => {
    await showShell(account({}, { email_brand_logo_url: '/api/uploads/logo-5.png' }));
    const card = screen.getByRole('button', { name: /Almacén Soto/ });
    expect(card.querySelector('img')).toHaveAttribute('src', '/api/uploads/logo-5.png');
    expect(within(card).queryByText('AS')).toBeNull();
  });
});
