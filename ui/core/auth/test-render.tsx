// Test support for the pages: the application's routes in memory, with a live session, under
// React's strict mode so effects that must run once are seen running twice.
import { render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterAll, afterEach, beforeAll, beforeEach, vi } from 'vitest';
import { AppRoutes } from '../App';
import { servePageFrom, startTestServer, type TestServer } from '../api/test-support';
import { SessionController } from '../session/controller';
import { SessionProvider } from '../session/SessionProvider';
import { clearHeldToken } from '../session/supportHolder';
import { type FakeAuthService, fakeAuthService, trackRequestsInFlight } from '../session/test-service';
import { cancelCeremony } from '../session/webauthn';
import { ToastProvider } from '../Toast';
import '../shell/test-screens';

function LocationProbe() {
  const location = useLocation();
  return <output data-testid="location">{`${location.pathname}${location.search}`}</output>;
}

export function renderApp(path: string) {
  const session = new SessionController();
  const view = render(
    <StrictMode>
      <SessionProvider controller={session}>
        <ToastProvider>
          <MemoryRouter initialEntries={[path]}>
            <AppRoutes />
            <LocationProbe />
          </MemoryRouter>
        </ToastProvider>
      </SessionProvider>
    </StrictMode>,
  );
  return { ...view, session, location: () => screen.getByTestId('location').textContent };
}

export interface AuthTestContext {
  server: TestServer;
  service: FakeAuthService;
  /** The JSON body of a call to a path of the service. */
  body(path: string, index?: number): unknown;
}

/**
 * Serves the page from a test server with the sign-in stand-in for every test of the file, and
 * leaves nothing behind: requests land, storage and timers are reset.
 */
export function withAuthService(): AuthTestContext {
  const context = {} as AuthTestContext;
  let inFlight: { drain(): Promise<void> };
  beforeAll(async () => {
    context.server = await startTestServer();
  });
  afterAll(async () => {
    await context.server.close();
  });
  beforeEach(() => {
    servePageFrom(context.server.origin);
    inFlight = trackRequestsInFlight();
    context.service = fakeAuthService(context.server);
  });
  afterEach(async () => {
    cancelCeremony();
    vi.useRealTimers();
    await inFlight.drain();
    clearHeldToken();
    context.server.reset();
    localStorage.clear();
    sessionStorage.clear();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    delete (navigator as { credentials?: unknown }).credentials;
  });
  context.body = (path, index = 0) => JSON.parse(context.service.calls(path)[index].body.toString());
  return context;
}
