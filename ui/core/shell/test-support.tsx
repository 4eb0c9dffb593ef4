// Test support for the frame: the application's routes in memory with a live session against the
// sign-in stand-in, a probe of the address and of how the last navigation happened, and accounts
// of a small shop in the situations the frame cares about.
import { render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { MemoryRouter, useLocation, useNavigationType } from 'react-router';
import { vi } from 'vitest';
import { AppRoutes } from '../App';
import type { Company, User } from '../api/auth';
import { SessionController } from '../session/controller';
import { SessionProvider } from '../session/SessionProvider';
import { type Account, OWNER, STAFF } from '../session/test-service';
import { ToastProvider } from '../Toast';
import './test-screens';

// These tests drive the whole application against a real HTTP stand-in, with many clicks each; on a
// machine busy with builds one of them can take several seconds.
vi.setConfig({ testTimeout: 20_000 });

function Probe() {
  const location = useLocation();
  const navigation = useNavigationType();
  return (
    <>
      <output data-testid="location">{`${location.pathname}${location.search}`}</output>
      <output data-testid="navigation">{navigation}</output>
    </>
  );
}

export function renderShell(path: string) {
  const session = new SessionController();
  const view = render(
    <StrictMode>
      <SessionProvider controller={session}>
        <ToastProvider>
          <MemoryRouter initialEntries={[path]}>
            <AppRoutes />
            <Probe />
          </MemoryRouter>
        </ToastProvider>
      </SessionProvider>
    </StrictMode>,
  );
  return {
    ...view,
    session,
    location: () => screen.getByTestId('location').textContent,
    /** "PUSH", "REPLACE" or "POP": how the shown address was reached. */
    navigation: () => screen.getByTestId('navigation').textContent,
  };
}

/** The shop of the tests: set up, two counter branches and a warehouse, every module on. */
export const SHOP: Company = {
  ...OWNER.company,
  onboarding_completed_at: '2026-01-05T12:00:00Z',
  workshop_enabled: true,
  reservations_enabled: true,
  gamification_enabled: true,
};

export function account(user: Partial<User>, company: Partial<Company> = {}, base: Account = OWNER): Account {
  return {
    ...base,
    user: { ...base.user, screen_lock_enabled: true, ...user },
    company: { ...SHOP, ...company },
    branches: base.branches,
  };
}

export const SHOP_OWNER = account({});
export const CASHIER = account({
  id: 2,
  email: 'caja@tienda.cl',
  full_name: 'Pedro Pérez',
  role: 'cashier',
  default_branch_id: 12,
});
export const PLATFORM_STAFF: Account = { ...STAFF, company: { ...STAFF.company, onboarding_completed_at: null } };

/** The labels of the side navigation's sections, in order. */
export function sectionLabels(): string[] {
  const sections = screen.getByRole('navigation', { name: 'Secciones' });
  return [...sections.querySelectorAll('a')].map((link) => link.textContent ?? '');
}
