// The session: who is signed in, on which company and branch, and every change of hands of the
// access token (sign-in, renewal, support sessions, sign-out, an end announced by the service).
// One instance lives above every screen; the screens read it through the session context.

import { setBranchTicketPrinter } from '../../printing/receiptPrinter';
import {
  type Branch,
  type Company,
  getMe,
  type LoginAnswer,
  login as loginRequest,
  logoutServerSession,
  type PendingLoginStatus,
  type RegistrationFields,
  register as registerRequest,
  renewSession,
  type SignedInAnswer,
  type SupportSession,
  startImpersonation,
  stopImpersonation,
  type User,
} from '../api/auth';
import { ApiError } from '../api/errors';
import { markScreenLocked } from '../api/screenLock';
import { resetSessionEndedNotice, setSessionEndedHandler } from '../api/sessionSignal';
import { isMobileApprovalRequired } from '../api/signIn';
import { readSessionToken } from '../api/token';
import { INCOMPLETE_APPROVAL_MESSAGE } from './approvalPoller';
import { branchTicketPrinter, chooseSelectedBranch } from './branchChoice';
import { screenLockApplies } from './inactivityLock';
import { rememberAccount } from './rememberedAccounts';
import {
  clearLastActivity,
  clearStoredToken,
  dropSalesCatalogCache,
  markActivityNow,
  REAL_TOKEN_STORAGE_KEY,
  readScreenLocked,
  readStoredBranchId,
  removeItem,
  storeBranchId,
  storeScreenLocked,
  storeSessionEndedNotice,
  storeToken,
} from './storage';
import { clearHeldToken, heldOwnToken, holdOwnToken } from './supportHolder';

export type SessionStatus = 'loading' | 'authenticated' | 'unauthenticated';

export interface SessionState {
  status: SessionStatus;
  user: User | null;
  company: Company | null;
  branches: Branch[];
  selectedBranchId: number | null;
  screenLocked: boolean;
  isPlatformAdmin: boolean;
  impersonation: SupportSession | null;
}

export interface SessionActions {
  login(email: string, password: string): Promise<LoginAnswer>;
  loginWithToken(answer: SignedInAnswer): Promise<void>;
  completeApprovedLogin(status: PendingLoginStatus): Promise<void>;
  register(fields: RegistrationFields): Promise<SignedInAnswer>;
  logout(): void;
  refresh(): Promise<void>;
  selectBranch(branchId: number): boolean;
  lockScreen(): void;
  unlockScreen(): void;
  impersonate(companyId: number, reason?: string | null): Promise<void>;
  stopImpersonating(): Promise<void>;
}

/** Six hours: renewed well before the token's own lifetime runs out on a shop open all day. */
export const RENEWAL_INTERVAL_MS = 21_600_000;

const EMPTY_CONTEXT = {
  user: null,
  company: null,
  branches: [] as Branch[],
  selectedBranchId: null,
  impersonation: null,
  isPlatformAdmin: false,
} satisfies Partial<SessionState>;

const INITIAL_STATE: SessionState = { ...EMPTY_CONTEXT, status: 'loading', screenLocked: false };

function hasSignedInFields(answer: unknown): answer is SignedInAnswer {
  if (typeof answer !== 'object' || answer === null) return false;
  const a = answer as Partial<SignedInAnswer>;
  return typeof a.access_token === 'string' && a.access_token !== '' && !!a.user && !!a.company;
}

export class SessionController implements SessionActions {
  private state: SessionState = INITIAL_STATE;
  private readonly listeners = new Set<() => void>();
  /** Only the latest refresh may change the context; earlier ones still on their way are dropped. */
  private refreshSeq = 0;
  private renewalTimer: ReturnType<typeof setInterval> | undefined;
  private renewalRun = 0;
  private started = false;

  readonly getState = (): SessionState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Listens for the service ending the session and asks who is signed in. */
  start(): void {
    if (this.started) return;
    this.started = true;
    setSessionEndedHandler(this.onSessionEnded);
    void this.refresh();
  }

  stop(): void {
    if (!this.started) return;
    this.started = false;
    setSessionEndedHandler(undefined);
    this.stopRenewal();
  }

  private setState(patch: Partial<SessionState>): void {
    const previous = this.state;
    const next: SessionState = { ...previous, ...patch };
    next.isPlatformAdmin = next.user?.is_platform_admin === true;
    this.state = next;
    // The lock is kept on the device until it is undone, so a reload does not open a locked screen.
    if ('screenLocked' in patch) storeScreenLocked(next.screenLocked);
    if (previous.branches !== next.branches || previous.selectedBranchId !== next.selectedBranchId) {
      setBranchTicketPrinter(branchTicketPrinter(next.branches, next.selectedBranchId));
    }
    if (previous.status !== 'authenticated' && next.status === 'authenticated') this.startRenewal();
    else if (previous.status === 'authenticated' && next.status !== 'authenticated') this.stopRenewal();
    for (const listener of this.listeners) listener();
  }

  private signedOut(): void {
    this.refreshSeq += 1;
    this.setState({ ...EMPTY_CONTEXT, screenLocked: false, status: 'unauthenticated' });
  }

  // Renewal ----------------------------------------------------------------------------------------

  private startRenewal(): void {
    resetSessionEndedNotice();
    this.stopRenewal();
    const run = this.renewalRun;
    const renew = async () => {
      const sentWith = readSessionToken();
      if (sentWith === null) return;
      try {
        const answer = await renewSession();
        // A sign-out, a support session or another sign-in in the meantime owns the token now.
        if (run !== this.renewalRun || this.state.status !== 'authenticated') return;
        if (readSessionToken() !== sentWith) return;
        if (typeof answer?.access_token === 'string' && answer.access_token !== '') storeToken(answer.access_token);
      } catch {
        // An expired token shows itself on the next request.
      }
    };
    void renew();
    this.renewalTimer = setInterval(() => void renew(), RENEWAL_INTERVAL_MS);
  }

  private stopRenewal(): void {
    this.renewalRun += 1;
    clearInterval(this.renewalTimer);
    this.renewalTimer = undefined;
  }

  // Service-ended sessions -------------------------------------------------------------------------

  private readonly onSessionEnded = (_code: string, message: string): void => {
    if (this.state.impersonation !== null || heldOwnToken() !== null) {
      this.endSupportSession();
      void this.refresh();
      return;
    }
    // A late answer to a request of a session already left changes nothing.
    if (readSessionToken() === null) return;
    storeSessionEndedNotice(message);
    clearStoredToken();
    clearHeldToken();
    dropSalesCatalogCache();
    this.signedOut();
  };

  // Actions ----------------------------------------------------------------------------------------

  readonly refresh = async (): Promise<void> => {
    this.refreshSeq += 1;
    const seq = this.refreshSeq;
    const token = readSessionToken();
    if (token === null) {
      this.setState({ ...EMPTY_CONTEXT, screenLocked: false, status: 'unauthenticated' });
      return;
    }
    try {
      const me = await getMe();
      if (seq !== this.refreshSeq || readSessionToken() !== token) return;
      const branches = Array.isArray(me.branches) ? me.branches : [];
      const impersonation = me.impersonation ?? null;
      const locked = screenLockApplies(me.user, impersonation) && (this.state.screenLocked || readScreenLocked());
      this.setState({
        user: me.user,
        company: me.company,
        branches,
        impersonation,
        screenLocked: locked,
        selectedBranchId: chooseSelectedBranch(me.user, branches, readStoredBranchId()),
        status: 'authenticated',
      });
    } catch (error) {
      if (seq !== this.refreshSeq || readSessionToken() !== token) return;
      if (error instanceof ApiError && error.status === 401) {
        clearStoredToken();
        clearHeldToken();
        this.setState({ ...EMPTY_CONTEXT, screenLocked: false, status: 'unauthenticated' });
      } else {
        // The service could not be reached: keep the token for the next attempt.
        this.setState({ status: this.state.status === 'authenticated' ? 'authenticated' : 'unauthenticated' });
      }
    }
  };

  private async establish(answer: SignedInAnswer): Promise<void> {
    storeToken(answer.access_token);
    clearHeldToken();
    // Whoever signs in starts from the service's catalogue, never from a copy left by someone else.
    dropSalesCatalogCache();
    rememberAccount(answer.user, answer.company);
    markActivityNow();
    this.setState({ user: answer.user, company: answer.company, screenLocked: false });
    await this.refresh();
  }

  readonly login = async (email: string, password: string): Promise<LoginAnswer> => {
    const answer = await loginRequest(email, password);
    if (isMobileApprovalRequired(answer)) return answer;
    if (!hasSignedInFields(answer)) throw new Error('El servicio respondió el ingreso sin una sesión.');
    await this.establish(answer);
    return answer;
  };

  readonly loginWithToken = async (answer: SignedInAnswer): Promise<void> => {
    if (!hasSignedInFields(answer)) throw new Error('El servicio respondió el ingreso sin una sesión.');
    await this.establish(answer);
  };

  readonly completeApprovedLogin = async (status: PendingLoginStatus): Promise<void> => {
    if (status?.status !== 'approved' || !hasSignedInFields(status)) {
      throw new Error(INCOMPLETE_APPROVAL_MESSAGE);
    }
    await this.establish(status);
  };

  readonly register = async (fields: RegistrationFields): Promise<SignedInAnswer> => {
    const answer = await registerRequest(fields);
    if (!hasSignedInFields(answer)) throw new Error('El servicio respondió el registro sin una sesión.');
    await this.establish(answer);
    return answer;
  };

  readonly logout = (): void => {
    if (readSessionToken() !== null) {
      // The request leaves with the current token before it is cleared below; nobody waits for it.
      const supportRunning = this.state.impersonation !== null || heldOwnToken() !== null;
      const farewell = supportRunning ? stopImpersonation() : logoutServerSession();
      farewell.catch(() => undefined);
    }
    clearStoredToken();
    clearHeldToken();
    dropSalesCatalogCache();
    clearLastActivity();
    this.signedOut();
  };

  readonly selectBranch = (branchId: number): boolean => {
    if (!this.state.user || !this.state.branches.some((b) => b.id === branchId)) return false;
    storeBranchId(branchId);
    this.setState({ selectedBranchId: branchId });
    return true;
  };

  readonly lockScreen = (): void => {
    if (this.state.status !== 'authenticated' || this.state.screenLocked) return;
    this.setState({ screenLocked: true });
    // The service keeps the lock too; the device's own record already holds it if this fails.
    markScreenLocked().catch(() => undefined);
  };

  /** Called once an unlock has succeeded on the service. */
  readonly unlockScreen = (): void => {
    markActivityNow();
    this.setState({ screenLocked: false });
  };

  readonly impersonate = async (companyId: number, reason?: string | null): Promise<void> => {
    const answer = await startImpersonation(companyId, reason ?? null);
    if (typeof answer?.access_token !== 'string' || answer.access_token === '') {
      throw new Error('El servicio no entregó la sesión de soporte.');
    }
    // Entering a second company from a support session must not lose the staff member's own token.
    if (heldOwnToken() === null) holdOwnToken(readSessionToken());
    removeItem(REAL_TOKEN_STORAGE_KEY);
    storeToken(answer.access_token);
    dropSalesCatalogCache();
    markActivityNow();
    this.setState({ screenLocked: false });
    await this.refresh();
  };

  private endSupportSession(): void {
    const own = heldOwnToken();
    if (own !== null) {
      storeToken(own);
      clearHeldToken();
      removeItem(REAL_TOKEN_STORAGE_KEY);
    } else {
      // After a reload the staff member's own token is gone: they sign in again.
      clearStoredToken();
    }
    dropSalesCatalogCache();
    markActivityNow();
    this.setState({ impersonation: null, screenLocked: false });
  }

  readonly stopImpersonating = async (): Promise<void> => {
    try {
      await stopImpersonation();
    } catch {
      // The support token is dropped here whatever the service says.
    }
    this.endSupportSession();
    await this.refresh();
  };
}
