import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { User } from '../api/auth';
import { withAuthService } from '../auth/test-render';
import { SessionController } from './controller';
import { SessionProvider, useSession } from './SessionProvider';
import { type Account, OWNER } from './test-service';

const ctx = withAuthService();

const MINUTE = 60_000;
const START = new Date('2026-05-04T14:00:00Z').getTime();

function owner(user: Partial<User>): Account {
  return { ...OWNER, user: { ...OWNER.user, screen_lock_enabled: true, screen_lock_timeout_minutes: 5, ...user } };
}

const CASHIER: Account = owner({ id: 2, role: 'cashier', email: 'caja@tienda.cl', default_branch_id: 12 });

function Probe() {
  const { status, screenLocked } = useSession();
  return <output data-testid="state">{`${status}:${screenLocked ? 'locked' : 'open'}`}</output>;
}

const state = () => screen.getByTestId('state').textContent;

/** Opens the page as `account` signed in earlier, on a clock that only moves when the test says. */
async function openPage(account: Account, token = ctx.service.issue(account)) {
  localStorage.setItem('quelmora.token', token);
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'], now: START });
  const session = new SessionController();
  const view = render(
    <SessionProvider controller={session}>
      <Probe />
    </SessionProvider>,
  );
  await vi.waitFor(() => expect(state()).toMatch(/^authenticated:/));
  return { ...view, session, token };
}

async function pass(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe('the inactivity lock', () => {
  it("locks an owner's screen after the owner's own timeout and tells the service", async () => {
    ctx.server.route('POST', '/api/screen-lock/lock', { status: 204 });
    await openPage(owner({ screen_lock_timeout_minutes: 5 }));
    await pass(5 * MINUTE - 2_000);
    expect(state()).toBe('authenticated:open');
    await pass(3_000);
    expect(state()).toBe('authenticated:locked');
    expect(localStorage.getItem('quelmora.screenLocked')).toBe('1');
    await vi.waitFor(() => expect(ctx.service.calls('/screen-lock/lock')).toHaveLength(1));
  });

  it.each([
    ['a key press', (target: Element) => fireEvent.keyDown(target, { key: 'a' })],
    ['a mouse press', (target: Element) => fireEvent.mouseDown(target)],
    ['a touch', (target: Element) => fireEvent.touchStart(target)],
    ['a wheel turn', (target: Element) => fireEvent.wheel(target)],
  ])('starts the wait again on %s, even one a screen stops', async (_name, activity) => {
    await openPage(owner({ screen_lock_timeout_minutes: 5 }));
    const stopper = document.createElement('div');
    for (const name of ['keydown', 'mousedown', 'touchstart', 'wheel']) {
      stopper.addEventListener(name, (event) => event.stopPropagation());
    }
    document.body.append(stopper);
    await pass(4 * MINUTE);
    activity(stopper);
    await pass(4 * MINUTE);
    expect(state()).toBe('authenticated:open');
    expect(Number(localStorage.getItem('quelmora.lastActivityAt'))).toBeGreaterThanOrEqual(START + 4 * MINUTE);
    await pass(1 * MINUTE + 1_000);
    expect(state()).toBe('authenticated:locked');
    stopper.remove();
  });

  it('rewrites the stored activity time at most once every five seconds', async () => {
    await openPage(owner({}));
    await pass(10_000);
    fireEvent.keyDown(document.body, { key: 'a' });
    const written = localStorage.getItem('quelmora.lastActivityAt');
    await pass(3_000);
    fireEvent.keyDown(document.body, { key: 'b' });
    expect(localStorage.getItem('quelmora.lastActivityAt')).toBe(written);
    await pass(2_500);
    fireEvent.keyDown(document.body, { key: 'c' });
    expect(Number(localStorage.getItem('quelmora.lastActivityAt'))).toBeGreaterThan(Number(written));
  });

  it('waits fifteen minutes when the user has no timeout of their own', async () => {
    await openPage(owner({ screen_lock_timeout_minutes: 0 }));
    await pass(14 * MINUTE);
    expect(state()).toBe('authenticated:open');
    await pass(1 * MINUTE + 1_000);
    expect(state()).toBe('authenticated:locked');
  });

  it.each([
    ['a cashier, whatever the settings', CASHIER],
    ['an owner who has not turned the lock on', owner({ screen_lock_enabled: false })],
  ])('never locks %s', async (_who, account) => {
    await openPage(account);
    await pass(3 * 60 * MINUTE);
    expect(state()).toBe('authenticated:open');
    expect(localStorage.getItem('quelmora.screenLocked')).toBeNull();
  });

  it('never locks during a support session', async () => {
    const token = ctx.service.issue(owner({}));
    ctx.service.sessions.set(token, {
      account: owner({}),
      impersonation: { target_company_name: 'Almacén Soto', actor_name: 'Equipo Soporte' },
    });
    await openPage(owner({}), token);
    await pass(60 * MINUTE);
    expect(state()).toBe('authenticated:open');
  });

  it('opens locked after a long absence: twenty minutes away with a fifteen-minute timeout', async () => {
    localStorage.setItem('quelmora.lastActivityAt', String(START - 20 * MINUTE));
    await openPage(owner({ screen_lock_timeout_minutes: 15 }));
    await vi.waitFor(() => expect(state()).toBe('authenticated:locked'));
  });

  it('starts counting from now after a short absence', async () => {
    localStorage.setItem('quelmora.lastActivityAt', String(START - 10 * MINUTE));
    await openPage(owner({ screen_lock_timeout_minutes: 15 }));
    await pass(14 * MINUTE);
    expect(state()).toBe('authenticated:open');
    await pass(1 * MINUTE + 1_000);
    expect(state()).toBe('authenticated:locked');
  });

  it('keeps a lock across a reload until an unlock succeeds', async () => {
    const account = owner({ screen_lock_timeout_minutes: 5 });
    const storedToken = () => localStorage.getItem('quelmora.token') ?? '';
    const first = await openPage(account);
    act(() => first.session.lockScreen());
    expect(state()).toBe('authenticated:locked');
    first.unmount();
    vi.useRealTimers();

    // Reloaded at once, long before the timeout: the screen is still covered.
    const second = await openPage(account, storedToken());
    await vi.waitFor(() => expect(state()).toBe('authenticated:locked'));
    act(() => second.session.unlockScreen());
    expect(state()).toBe('authenticated:open');
    expect(localStorage.getItem('quelmora.screenLocked')).toBeNull();
    second.unmount();
    vi.useRealTimers();

    // Reloaded after the unlock: open.
    await openPage(account, storedToken());
    expect(state()).toBe('authenticated:open');
  });

  it('starts the wait again from an unlock', async () => {
    const { session } = await openPage(owner({ screen_lock_timeout_minutes: 5 }));
    await pass(3 * MINUTE);
    act(() => session.lockScreen());
    await pass(10 * MINUTE);
    act(() => session.unlockScreen());
    expect(Number(localStorage.getItem('quelmora.lastActivityAt'))).toBeGreaterThanOrEqual(START + 13 * MINUTE);
    await pass(5 * MINUTE - 2_000);
    expect(state()).toBe('authenticated:open');
    await pass(3_000);
    expect(state()).toBe('authenticated:locked');
  });

  it('drops a lock left on the device when someone else signs in', async () => {
    localStorage.setItem('quelmora.screenLocked', '1');
    const { session } = await openPage(CASHIER);
    expect(state()).toBe('authenticated:open');
    await act(() => session.login(OWNER.user.email, OWNER.password));
    expect(state()).toBe('authenticated:open');
    expect(localStorage.getItem('quelmora.screenLocked')).toBeNull();
  });
});
