// The inactivity lock: an owner's screen is covered after a while without input, so a counter
// computer left alone does not stay open on the owner's account. Cashiers are never locked.
import type { User } from '../api/auth';
import { isPhoneBrowser } from '../shell/phoneBrowser';
import { markActivityNow, readLastActivity } from './storage';

export const DEFAULT_LOCK_TIMEOUT_MINUTES = 15;
/** The stored activity time is rewritten at most this often: a key press must not write each time. */
export const ACTIVITY_WRITE_INTERVAL_MS = 5_000;
/** Listened to on the window before any screen handles them, so a screen that stops them still counts. */
export const ACTIVITY_EVENTS = ['mousedown', 'keydown', 'touchstart', 'wheel'] as const;

/** Whether this user's screen is protected at all: an owner who turned the lock on, outside support sessions. */
export function screenLockApplies(user: User | null | undefined, supportSession: unknown): boolean {
  return !!user && user.role === 'owner' && user.screen_lock_enabled === true && !supportSession;
}

/** Whether the timer runs: as above, signed in, and never on a phone, which has its own lock. */
export function inactivityLockRuns(
  state: { status: string; user: User | null; impersonation: unknown },
  phone: boolean = isPhoneBrowser(),
): boolean {
  return state.status === 'authenticated' && screenLockApplies(state.user, state.impersonation) && !phone;
}

export function lockTimeoutMs(user: User | null | undefined): number {
  const minutes = user?.screen_lock_timeout_minutes;
  const chosen = typeof minutes === 'number' && Number.isFinite(minutes) && minutes > 0 ? minutes : 0;
  return (chosen || DEFAULT_LOCK_TIMEOUT_MINUTES) * 60_000;
}

export interface InactivityLockOptions {
  timeoutMs: number;
  onLock: () => void;
  /** While true, input does not restart the timer (the screen is already covered). */
  isLocked: () => boolean;
  target?: Window;
}

/** One run of the timer, from `start` to `stop`. */
export class InactivityLock {
  private readonly options: InactivityLockOptions;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private lastWrite = 0;
  private running = false;

  constructor(options: InactivityLockOptions) {
    this.options = options;
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    const target = this.options.target ?? window;
    for (const name of ACTIVITY_EVENTS)
      target.addEventListener(name, this.onActivity, { capture: true, passive: true });
    const now = Date.now();
    const last = readLastActivity();
    // A page opened long after the last input (a reload, a computer woken up) opens locked.
    if (last !== null && now - last > this.options.timeoutMs) {
      this.lock();
      return;
    }
    this.writeActivity(now);
    this.arm();
  }

  stop(): void {
    if (!this.running) return;
    this.running = false;
    clearTimeout(this.timer);
    this.timer = undefined;
    const target = this.options.target ?? window;
    for (const name of ACTIVITY_EVENTS) target.removeEventListener(name, this.onActivity, { capture: true });
  }

  /** The screen was unlocked: the wait starts again from now. */
  restart(): void {
    if (!this.running) return;
    this.writeActivity(Date.now());
    this.arm();
  }

  private readonly onActivity = (): void => {
    if (!this.running || this.options.isLocked()) return;
    const now = Date.now();
    if (now - this.lastWrite >= ACTIVITY_WRITE_INTERVAL_MS) this.writeActivity(now);
    this.arm();
  };

  private writeActivity(now: number): void {
    this.lastWrite = now;
    markActivityNow(now);
  }

  private arm(): void {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.lock(), this.options.timeoutMs);
  }

  private lock(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    if (this.running && !this.options.isLocked()) this.options.onLock();
  }
}
