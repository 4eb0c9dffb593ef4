import { act, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { SecurityOverview } from '../api/screenLock';
import { OUTLINED_CLASS } from './sectionTarget';
import { heldAnswer, securityPageTest } from './test-page';

const { t, state, openPage } = securityPageTest();

const checklist = () => screen.getByTestId('security-checklist');
const STALE =
  'No pudimos actualizar este estado hace un momento — puede estar desactualizado. Toca el botón de actualizar para reintentar.';
const step = (key: string) => checklist().querySelector(`[data-step="${key}"]`) as HTMLElement;

/**
 * Counts the answers to `path` whose body the page has read from here on, so a test knows an
 * answer reached the page even when the page rightly shows nothing of it.
 */
function bodiesRead(path: string): { count: number } {
  const seen = { count: 0 };
  const pageFetch = window.fetch;
  const watched = async (input: RequestInfo | URL, init?: RequestInit) => {
    const response = await pageFetch(input, init);
    if (!new URL(String(input), 'http://page.invalid').pathname.endsWith(path)) return response;
    const text = await response.text();
    const copy = new Response(text, { status: response.status, headers: response.headers });
    const readText = copy.text.bind(copy);
    copy.text = async () => {
      const body = await readText();
      seen.count += 1;
      return body;
    };
    return copy;
  };
  vi.stubGlobal('fetch', watched);
  window.fetch = watched;
  return seen;
}

function windowRegainsFocus() {
  act(() => {
    window.dispatchEvent(new Event('focus'));
  });
}

describe('the checklist', () => {
  it('counts the steps done, marks the half-done ones and leads to the open ones', async () => {
    state.owner.user.recovery_email = 'ana.personal@gmail.com';
    state.owner.user.recovery_email_verified = false;
    state.overview = { ...state.overview, mobile_session: true, mobile_session_label: 'Chrome en Android' };
    const { user } = await openPage();
    expect(await within(checklist()).findByText('Deja tu cuenta a prueba de sustos')).toBeInTheDocument();
    expect(checklist()).toHaveTextContent('1 de 4 listos');
    expect(step('recovery')).toHaveTextContent('Paso 1: A medias.');
    expect(step('phone')).toHaveTextContent('Paso 2: Listo.');
    expect(step('phone')).toHaveTextContent('Conectado: Chrome en Android.');
    expect(step('notifications')).toHaveTextContent('Paso 3: Por hacer.');
    expect(step('fingerprint')).toHaveTextContent('Huella / Face ID (opcional)');
    expect(within(step('phone')).queryByRole('button')).toBeNull();

    await user.click(within(step('recovery')).getByRole('button', { name: 'Configurar correo' }));
    const section = document.getElementById('correo-recuperacion') as HTMLElement;
    expect(section).toHaveFocus();
    expect(section).toHaveClass(OUTLINED_CLASS);
    await user.click(within(step('notifications')).getByRole('button', { name: 'Ver notificaciones' }));
    expect(document.getElementById('notificaciones')).toHaveFocus();
  });

  it('tells an owner with the approval on and no phone not to sign out here', async () => {
    state.status = { ...state.status, require_mobile_login_approval: true };
    state.owner.user.recovery_email = 'ana.personal@gmail.com';
    state.owner.user.recovery_email_verified = true;
    const { user } = await openPage();
    await within(checklist()).findByText('Deja tu cuenta a prueba de sustos');
    await waitFor(() => expect(step('phone')).toHaveTextContent('No cierres la sesión de este computador:'));
    await user.click(within(step('phone')).getByRole('button', { name: 'Ir a la aprobación' }));
    expect(document.getElementById('aprobacion-login')).toHaveFocus();
  });

  it('turns into one card once the net is ready, suggesting what is still missing', async () => {
    state.owner.user.recovery_email = 'ana.personal@gmail.com';
    state.owner.user.recovery_email_verified = true;
    state.overview = {
      mobile_session: true,
      mobile_session_label: 'Safari en iPhone',
      push_mobile: true,
      push_any: true,
      fingerprint_count: 0,
    };
    const { user } = await openPage();
    expect(await within(checklist()).findByText('Tu red de seguridad está lista')).toBeInTheDocument();
    expect(checklist()).toHaveTextContent('tu Safari en iPhone está conectado');
    expect(within(checklist()).queryByText('Deja tu cuenta a prueba de sustos')).toBeNull();
    await user.click(within(checklist()).getByRole('link', { name: 'registrar tu huella' }));
    expect(document.getElementById('huella')).toHaveFocus();
    expect(within(checklist()).getByRole('link', { name: 'aprobación al iniciar sesión' })).toBeInTheDocument();
  });

  it('says it could not check, and the cards below work all the same', async () => {
    t.server.route('GET', '/api/auth/security-overview', { status: 500, body: { detail: 'Falló.' } });
    const { user } = await openPage();
    expect(
      await within(checklist()).findByText(
        'No pudimos revisar el estado de tu seguridad. Las tarjetas de abajo funcionan igual.',
      ),
    ).toBeInTheDocument();
    expect(await screen.findByText('Sin bloqueo activado')).toBeInTheDocument();

    t.server.route('GET', '/api/auth/security-overview', () => ({ body: state.overview }));
    await user.click(within(checklist()).getByRole('button', { name: 'Reintentar' }));
    expect(await within(checklist()).findByText('0 de 4 listos')).toBeInTheDocument();
  });
});

describe('the overview', () => {
  it('keeps what it knew when a reload fails, and says it may be old', async () => {
    state.overview = { ...state.overview, mobile_session: true, mobile_session_label: 'Chrome en Android' };
    const { user } = await openPage();
    await within(checklist()).findByText('1 de 4 listos');

    t.server.route('GET', '/api/auth/security-overview', { status: 503, body: { detail: 'Ocupado.' } });
    const before = t.service.calls('/auth/security-overview').length;
    windowRegainsFocus();
    expect(await within(checklist()).findByText(STALE)).toBeInTheDocument();
    expect(t.service.calls('/auth/security-overview').length).toBe(before + 1);
    expect(step('phone')).toHaveTextContent('Conectado: Chrome en Android.');

    t.server.route('GET', '/api/auth/security-overview', () => ({ body: state.overview }));
    await user.click(within(checklist()).getByRole('button', { name: 'Revisar de nuevo' }));
    await waitFor(() => expect(within(checklist()).queryByText(STALE)).toBeNull());
  });

  it('counts only the answer of the latest load', async () => {
    await openPage();
    await within(checklist()).findByText('0 de 4 listos');

    const late = heldAnswer<{ body: SecurityOverview }>();
    let calls = 0;
    t.server.route('GET', '/api/auth/security-overview', () => {
      calls += 1;
      if (calls === 1) return late.promise;
      return { body: { ...state.overview, mobile_session: true, mobile_session_label: 'Chrome en Android' } };
    });
    const read = bodiesRead('/api/auth/security-overview');
    windowRegainsFocus();
    await waitFor(() => expect(calls).toBe(1));
    windowRegainsFocus();
    await waitFor(() => expect(step('phone')).toHaveTextContent('Conectado: Chrome en Android.'));

    // The first load answers last, with what was true before the phone signed in.
    late.release({ body: { ...state.overview, mobile_session: false } });
    await waitFor(() => expect(read.count).toBe(2));
    await act(async () => {
      // Past the page's own handling of that answer, which needs no more than queued work.
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(step('phone')).toHaveTextContent('Conectado: Chrome en Android.');
    expect(checklist()).toHaveTextContent('1 de 4 listos');
  });

  it('is read again, with the session, whenever the window regains the focus', async () => {
    await openPage();
    await within(checklist()).findByText('0 de 4 listos');
    const overviews = t.service.calls('/auth/security-overview').length;
    const sessions = t.service.calls('/auth/me').length;
    windowRegainsFocus();
    await waitFor(() => expect(t.service.calls('/auth/security-overview').length).toBe(overviews + 1));
    await waitFor(() => expect(t.service.calls('/auth/me').length).toBe(sessions + 1));
  });
});

describe('the fingerprint section by address', () => {
  it('is brought into view, focused and outlined when the page opens on "#huella"', async () => {
    await openPage('/configuracion/seguridad#huella');
    const section = await waitFor(() => {
      const found = document.getElementById('huella');
      expect(found).toHaveFocus();
      return found as HTMLElement;
    });
    expect(section).toHaveClass(OUTLINED_CLASS);
  });
});
