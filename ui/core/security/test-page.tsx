// Test support for the security page: the application at "/configuracion/seguridad" against the
// sign-in stand-in, with the page's own operations answering from a state each test shapes.
import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach } from 'vitest';
import type { ScreenLockStatus, SecurityOverview } from '../api/screenLock';
import type { SignInSession } from '../api/sessions';
import type { WebauthnCredential } from '../api/webauthn';
import { withAuthService } from '../auth/test-render';
import type { Account } from '../session/test-service';
import { account, renderShell } from '../shell/test-support';

export interface PageState {
  status: ScreenLockStatus;
  overview: SecurityOverview;
  credentials: WebauthnCredential[];
  sessions: SignInSession[];
  owner: Account;
}

export function securityPageTest() {
  const t = withAuthService();
  const state = {} as PageState;

  beforeEach(() => {
    state.status = { method: null, timeout_minutes: null, require_mobile_login_approval: false };
    state.overview = { mobile_session: false, push_mobile: false, push_any: false, fingerprint_count: 0 };
    state.credentials = [];
    state.sessions = [];
    state.owner = account({ screen_lock_enabled: false });
    t.server.route('GET', '/api/screen-lock/status', () => ({ body: state.status }));
    t.server.route('GET', '/api/auth/security-overview', () => ({ body: state.overview }));
    t.server.route('GET', '/api/webauthn/credentials', () => ({
      body: { has_credentials: state.credentials.length > 0, credentials: state.credentials },
    }));
    t.server.route('GET', '/api/auth/sessions', () => ({
      body: { sessions: state.sessions, current_session_legacy: false },
    }));
  });

  async function openPage(path = '/configuracion/seguridad') {
    localStorage.setItem('quelmora.token', t.service.issue(state.owner));
    const user = userEvent.setup();
    const app = renderShell(path);
    await screen.findByRole('heading', { name: path.endsWith('revisar-huella') ? 'Revisar la huella' : 'Seguridad' });
    return { user, app };
  }

  const bodies = (path: string) => t.service.calls(path).map((r) => JSON.parse(r.body.toString() || '{}'));

  return { t, state, openPage, bodies };
}

/** An answer the test lets go when it chooses, to order answers of requests that overlap. */
export function heldAnswer<T>() {
  let release!: (value: T) => void;
  const promise = new Promise<T>((resolve) => {
    release = resolve;
  });
  return { promise, release };
}
