import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/errors';
import { ApprovalPoller, type ApprovalView, INCOMPLETE_APPROVAL_MESSAGE, type PolledStatus } from './approvalPoller';

const INTERVAL = 2000;

type Step = PolledStatus | Error | 'hang';

/** A status operation that answers the given steps in order, then keeps answering "pending". */
function scripted(steps: Step[]) {
  const queue = [...steps];
  const poll = vi.fn(() => {
    const step = queue.shift() ?? { status: 'pending' };
    if (step === 'hang') return new Promise<PolledStatus>(() => undefined);
    return step instanceof Error ? Promise.reject(step) : Promise.resolve(step);
  });
  return poll;
}

function start(steps: Step[], onApproved: (s: PolledStatus) => Promise<void> | void = () => undefined) {
  const poll = scripted(steps);
  const views: ApprovalView[] = [];
  const approved = vi.fn(onApproved);
  const poller = new ApprovalPoller({
    poll,
    intervalMs: INTERVAL,
    approvalNeedsToken: true,
    onApproved: approved,
    approvalFailureMessage: 'No pudimos completar el login.',
    onChange: (view) => views.push(view),
  });
  poller.start();
  return { poller, poll, views, approved, last: () => views[views.length - 1] };
}

const tick = () => vi.advanceTimersByTimeAsync(INTERVAL);

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('approval poller', () => {
  it('polls at once and then at a fixed interval while pending', async () => {
    const { poll, last } = start([{ status: 'pending' }, { status: 'pending' }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(poll).toHaveBeenCalledTimes(1);
    expect(last()).toEqual({ state: 'pending', error: null });
    await tick();
    await tick();
    expect(poll).toHaveBeenCalledTimes(3);
  });

  it('never runs two polls at a time', async () => {
    const { poll } = start(['hang']);
    await tick();
    await tick();
    await tick();
    expect(poll).toHaveBeenCalledTimes(1);
  });

  it('an approval without the session token stops with the incomplete-approval message', async () => {
    const { poll, approved, last } = start([{ status: 'pending' }, { status: 'approved' }]);
    await vi.advanceTimersByTimeAsync(0);
    await tick();
    expect(last()).toEqual({ state: 'expired', error: INCOMPLETE_APPROVAL_MESSAGE });
    expect(approved).not.toHaveBeenCalled();
    await tick();
    expect(poll).toHaveBeenCalledTimes(2);
  });

  it('an approval with the token runs the approval action once and stops', async () => {
    const answer = { status: 'approved', access_token: 'tok' };
    const { poll, approved, last } = start([answer]);
    await tick();
    await tick();
    expect(approved).toHaveBeenCalledExactlyOnceWith(answer);
    expect(last()).toEqual({ state: 'approved', error: null });
    expect(poll).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the service message', new ApiError(409, 'La sesión ya se usó.'), 'La sesión ya se usó.'],
    ['the fallback', new TypeError('Failed to fetch'), 'No pudimos completar el login.'],
  ])('a failed approval action shows %s', async (_case, failure, message) => {
    const { last } = start([{ status: 'approved', access_token: 'tok' }], () => Promise.reject(failure));
    await vi.advanceTimersByTimeAsync(0);
    expect(last()).toEqual({ state: 'approved', error: message });
  });

  it.each(['denied', 'expired', 'consumed'] as const)('"%s" is shown and ends the polling', async (status) => {
    const { poll, last } = start([{ status: 'pending' }, { status }]);
    await vi.advanceTimersByTimeAsync(0);
    await tick();
    await tick();
    expect(last()).toEqual({ state: status, error: null });
    expect(poll).toHaveBeenCalledTimes(2);
  });

  it('a request the service no longer knows (404) counts as expired', async () => {
    const { poll, last } = start([new ApiError(404, 'No encontrado')]);
    await tick();
    await tick();
    expect(last()).toEqual({ state: 'expired', error: null });
    expect(poll).toHaveBeenCalledTimes(1);
  });

  it('other failed polls are passed over and polling goes on', async () => {
    const { poll, views, approved } = start([
      new ApiError(500, 'El servidor tuvo un problema (código 500). Intenta de nuevo en un momento.'),
      new TypeError('Failed to fetch'),
      { status: 'approved', access_token: 'tok' },
    ]);
    await vi.advanceTimersByTimeAsync(0);
    await tick();
    await tick();
    expect(poll).toHaveBeenCalledTimes(3);
    expect(views.every((v) => v.error === null)).toBe(true);
    expect(approved).toHaveBeenCalledTimes(1);
  });

  it('after closing, answers on their way are dropped and nothing more is polled', async () => {
    let answer: (status: PolledStatus) => void = () => undefined;
    const approved = vi.fn();
    const views: ApprovalView[] = [];
    const poll = vi.fn(
      () =>
        new Promise<PolledStatus>((resolve) => {
          answer = resolve;
        }),
    );
    const poller = new ApprovalPoller({
      poll,
      intervalMs: INTERVAL,
      approvalNeedsToken: true,
      onApproved: approved,
      approvalFailureMessage: 'x',
      onChange: (v) => views.push(v),
    });
    poller.start();
    poller.close();
    answer({ status: 'approved', access_token: 'tok' });
    await tick();
    await tick();
    expect(approved).not.toHaveBeenCalled();
    expect(views).toEqual([]);
    expect(poll).toHaveBeenCalledTimes(1);
  });
});
