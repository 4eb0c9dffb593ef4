// Waits for a phone to approve something asked for on this computer by polling its status.
import { errorMessage, isApiStatus } from './errorMessage';

export const INCOMPLETE_APPROVAL_MESSAGE = 'La aprobación llegó incompleta. Pide un código nuevo.';

export type ApprovalState = 'pending' | 'approved' | 'denied' | 'expired' | 'consumed';

export interface ApprovalView {
  state: ApprovalState;
  /** A message to show under the state, or none. */
  error: string | null;
}

export interface PolledStatus {
  status: string;
  access_token?: string;
}

export interface ApprovalPollerOptions<S extends PolledStatus> {
  poll: () => Promise<S>;
  intervalMs: number;
  /** Sign-in approvals carry the new session's token; an approval without it cannot be used. */
  approvalNeedsToken?: boolean;
  /** What to do once approved; a failure is shown with its message, or `approvalFailureMessage`. */
  onApproved: (status: S) => Promise<void> | void;
  approvalFailureMessage: string;
  onChange: (view: ApprovalView) => void;
}

const FINAL_STATES: ReadonlySet<string> = new Set(['denied', 'expired', 'consumed']);

/**
 * Polls at a fixed interval, the first time at once, never two polls at a time. Stopping it (or
 * closing the panel that runs it) drops whatever answer arrives later.
 */
export class ApprovalPoller<S extends PolledStatus> {
  private readonly options: ApprovalPollerOptions<S>;
  private timer: ReturnType<typeof setInterval> | undefined;
  private inFlight = false;
  private stopped = true;
  private closed = false;
  private view: ApprovalView = { state: 'pending', error: null };

  constructor(options: ApprovalPollerOptions<S>) {
    this.options = options;
  }

  get current(): ApprovalView {
    return this.view;
  }

  get running(): boolean {
    return !this.stopped;
  }

  start(): void {
    if (!this.stopped || this.closed) return;
    this.stopped = false;
    this.timer = setInterval(() => void this.tick(), this.options.intervalMs);
    void this.tick();
  }

  /** Abandons the wait for good: nothing more is polled or shown, even from an answer on its way. */
  close(): void {
    this.closed = true;
    this.stop();
  }

  private stop(): void {
    this.stopped = true;
    clearInterval(this.timer);
    this.timer = undefined;
  }

  private show(view: ApprovalView): void {
    if (this.closed) return;
    this.view = view;
    this.options.onChange(view);
  }

  private async tick(): Promise<void> {
    if (this.stopped || this.inFlight) return;
    this.inFlight = true;
    let answer: S;
    try {
      answer = await this.options.poll();
    } catch (error) {
      this.inFlight = false;
      if (this.stopped) return;
      if (isApiStatus(error, 404)) {
        // The request is gone on the service: waiting longer cannot help.
        this.stop();
        this.show({ state: 'expired', error: null });
      } else if (this.view.error !== null) {
        this.show({ ...this.view, error: null });
      }
      return;
    }
    this.inFlight = false;
    if (this.stopped) return;
    await this.handle(answer);
  }

  private async handle(answer: S): Promise<void> {
    const status = answer.status;
    if (status === 'approved') {
      this.stop();
      if (this.options.approvalNeedsToken && !answer.access_token) {
        this.show({ state: 'expired', error: INCOMPLETE_APPROVAL_MESSAGE });
        return;
      }
      this.show({ state: 'approved', error: null });
      try {
        await this.options.onApproved(answer);
      } catch (error) {
        this.show({ state: 'approved', error: errorMessage(error, this.options.approvalFailureMessage) });
      }
      return;
    }
    if (FINAL_STATES.has(status)) {
      this.stop();
      this.show({ state: status as ApprovalState, error: null });
      return;
    }
    this.show({ state: 'pending', error: null });
  }
}
