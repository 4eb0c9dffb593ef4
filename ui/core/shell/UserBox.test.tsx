import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { fakeHost, loadAs } from '../api/test-support';
import { withAuthService } from '../auth/test-render';
import type { Account } from '../session/test-service';
import type { Achievement, AchievementSpace } from './api';
import { currentGoal, goalPercent } from './goal';
import { badgeInitials } from './initials';
import { account, CASHIER, renderShell, SHOP_OWNER } from './test-support';

const t = withAuthService();

async function showShell(who: Account, path = '/hoy') {
  localStorage.setItem('quelmora.token', t.service.issue(who));
  const app = renderShell(path);
  await screen.findByTestId('page-title');
  return app;
}

const achievement = (key: string, current: number, target: number, unlocked = false): Achievement => ({
  key,
  title: `Logro ${key}`,
  unlocked,
  current,
  target,
});

const SPACE: AchievementSpace = {
  catalog: [achievement('ventas-50', 50, 50, true), achievement('dias-20', 7, 20), achievement('looks-5', 1, 5)],
  next_locked: achievement('looks-5', 1, 5),
};

describe('the user box', () => {
  it('shows initials, name and role, links to the profile and signs out', async () => {
    const app = await showShell(CASHIER);
    const user = userEvent.setup();
    const box = screen.getByTestId('signed-in-user');
    expect(box).toHaveAttribute('href', '/mi-perfil');
    expect(box).toHaveAccessibleName(/^Mi perfil:\s*Pedro Pérez\s*Vendedor$/);
    expect(within(box).getByText('PP')).toBeInTheDocument();
    expect(within(box).getByText('Pedro Pérez')).toBeInTheDocument();
    expect(within(box).getByText('Vendedor')).toBeInTheDocument();

    await user.click(box);
    await waitFor(() => expect(app.location()).toBe('/mi-perfil'));
    await user.click(screen.getByRole('button', { name: 'Cerrar sesión' }));
    await waitFor(() => expect(app.location()).toBe('/login?next=%2Fmi-perfil'));
    expect(localStorage.getItem('quelmora.token')).toBeNull();
  });

  it.each([
    [{ full_name: '  ', role: 'auditor' }, 'U', 'Usuario', '—'],
    [{ full_name: 'ana maría soto', role: 'owner' }, 'AM', 'ana maría soto', 'Administrador'],
  ])('for %o shows %s, %s, %s', async (fields, badge, name, role) => {
    await showShell(account(fields));
    const box = screen.getByTestId('signed-in-user');
    expect(within(box).getByText(badge)).toBeInTheDocument();
    expect(within(box).getByText(name)).toBeInTheDocument();
    expect(within(box).getByText(role)).toBeInTheDocument();
  });

  it('shows the picture when the user has one', async () => {
    await showShell(account({ avatar_url: 'https://fotos.example/ana.jpg' }));
    const box = screen.getByTestId('signed-in-user');
    expect(box.querySelector('img')).toHaveAttribute('src', 'https://fotos.example/ana.jpg');
    expect(within(box).queryByText('AM')).toBeNull();
  });
});

describe('the goal card', () => {
  it('follows the chosen achievement while it is locked, with the unseen dot, and asks again on each page', async () => {
    t.server.route('GET', '/api/achievements/me', { body: SPACE });
    t.server.route('GET', '/api/achievements/me/unseen', { body: { count: 2 } });
    localStorage.setItem(`quelmora.tracked_achievement.${SHOP_OWNER.user.id}`, 'dias-20');
    const user = userEvent.setup();
    await showShell(SHOP_OWNER);

    const card = await screen.findByTitle('Tu objetivo — Mis logros');
    expect(card).toHaveAttribute('href', '/mi-espacio');
    await waitFor(() => expect(card).toHaveTextContent('Logro dias-20'));
    expect(card).toHaveTextContent('Vas por');
    expect(card).toHaveTextContent('7/20');
    expect(within(card).getByRole('progressbar')).toHaveAttribute('aria-valuenow', '35');
    await waitFor(() => expect(within(card).getByRole('img', { name: 'Logros nuevos' })).toBeInTheDocument());

    // The achievements page changes the followed one and says so.
    localStorage.setItem(`quelmora.tracked_achievement.${SHOP_OWNER.user.id}`, 'ventas-50');
    window.dispatchEvent(new Event('quelmora:tracked-achievement-changed'));
    // Already unlocked: the proposed next one takes its place.
    await waitFor(() => expect(card).toHaveTextContent('Logro looks-5'));
    expect(card).toHaveTextContent('1/5');

    const asked = t.service.calls('/achievements/me').length;
    await user.click(screen.getByRole('link', { name: /Caja/ }));
    await waitFor(() => expect(t.service.calls('/achievements/me').length).toBeGreaterThan(asked));
    expect(t.service.calls('/achievements/me/unseen').length).toBeGreaterThan(1);
  });

  it('ignores failures: the card stays a plain link to the achievements', async () => {
    t.server.route('GET', '/api/achievements/me', { status: 500, body: {} });
    await showShell(SHOP_OWNER);
    const card = await screen.findByTitle('Tu objetivo — Mis logros');
    await waitFor(() => expect(t.service.calls('/achievements/me').length).toBeGreaterThan(0));
    expect(card).toHaveTextContent('Mis logros');
    expect(within(card).queryByRole('progressbar')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a shared counter account sees the shop achievements instead, without asking for personal ones', async () => {
    await showShell({ ...CASHIER, user: { ...CASHIER.user, is_local_account: true } });
    expect(screen.getByRole('link', { name: 'Logros del local' })).toHaveAttribute('href', '/mi-espacio');
    expect(screen.queryByTitle('Tu objetivo — Mis logros')).toBeNull();
    expect(t.service.calls('/achievements/me')).toEqual([]);
  });

  it('nothing of the kind when the company turned achievements off', async () => {
    await showShell(account({}, { gamification_enabled: false }));
    expect(screen.queryByTitle('Tu objetivo — Mis logros')).toBeNull();
    expect(screen.queryByText('Logros del local')).toBeNull();
    expect(t.service.calls('/achievements/me')).toEqual([]);
  });

  it.each([
    [7, 20, 35],
    [1, 3, 33],
    [2, 3, 67],
    [30, 20, 100],
    [5, 0, 0],
    [0, 10, 0],
  ])('%i of %i is %i percent', (current, target, percent) => {
    expect(goalPercent(current, target)).toBe(percent);
  });

  it('proposes nothing before the space is known, and the next one for a key that is not in the catalogue', () => {
    expect(currentGoal(null, 'dias-20')).toBeNull();
    expect(currentGoal(SPACE, 'borrado')?.key).toBe('looks-5');
    expect(currentGoal({ catalog: [] }, null)).toBeNull();
  });
});

describe('badge initials', () => {
  it.each([
    ['Almacén Soto Hermanos', 'AS'],
    ['  ana   ', 'A'],
    ['élite bazar', 'ÉB'],
    ['', 'U'],
    [null, 'U'],
  ])('%s → %s', (text, badge) => {
    expect(badgeInitials(text, 'U')).toBe(badge);
  });
});

describe('the version line', () => {
  afterEach(() => {
    delete window.__QUELMORA__;
  });

  it('reads "Quelmora v{version}" in the desktop edition, from the host', async () => {
    const host = fakeHost(t.server.origin, { app_version: () => '2.3.1' });
    const modules = await loadAs(host, async () => ({
      box: await import('./UserBox'),
      session: await import('../session/SessionProvider'),
    }));
    localStorage.setItem('quelmora.token', t.service.issue(CASHIER));
    render(
      <modules.session.SessionProvider>
        <MemoryRouter>
          <modules.box.UserBox />
        </MemoryRouter>
      </modules.session.SessionProvider>,
    );
    expect(await screen.findByText('Quelmora v2.3.1')).toBeInTheDocument();
    expect(host.calls.map((call) => call.command)).toContain('app_version');
  });

  it('is absent in a browser', async () => {
    await showShell(CASHIER);
    expect(screen.queryByText(/^Quelmora v/)).toBeNull();
  });
});
