import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import type { AuthorizationDetail } from '../api/authorizations';
import { renderApp, withAuthService } from '../auth/test-render';
import { OWNER } from '../session/test-service';

const t = withAuthService();

let detail: AuthorizationDetail;

beforeEach(() => {
  detail = {
    token: 'aut/7',
    company_display_name: 'Almacén Soto',
    description: 'Cancelar la venta N° 1042',
    amount: 12990,
    requester_label: 'Pedro Pérez en Casa Matriz',
    expires_at: '2026-05-04T18:35:00Z',
    status: 'pending',
  };
  t.server.route('GET', '/api/authorizations/aut%2F7', () => ({ body: detail }));
  t.server.route('GET', '/api/authorizations/by-code/482913', () => ({ body: detail }));
  t.server.route('POST', '/api/authorizations/aut%2F7/deny', () => {
    detail = { ...detail, status: 'denied' };
    return { status: 204 };
  });
});

function signedIn() {
  localStorage.setItem('quelmora.token', t.service.issue(OWNER));
}

function approvals(answer: (body: Record<string, unknown>) => { status: number; body?: unknown }) {
  t.server.route('POST', '/api/authorizations/aut%2F7/approve', (request) => {
    const reply = answer(JSON.parse(request.body.toString()));
    if (reply.status < 300) detail = { ...detail, status: 'approved' };
    return reply;
  });
}

const bodies = (path: string) => t.service.calls(path).map((r) => JSON.parse(r.body.toString()));

describe('the owner approval page', () => {
  it('finds a request by the dictated code, usable only at six digits, and approves it', async () => {
    signedIn();
    approvals(() => ({ status: 204 }));
    const user = userEvent.setup();
    renderApp('/autorizar');
    expect(await screen.findByRole('heading', { name: 'Autorizar acción' })).toBeInTheDocument();
    expect(screen.getByText(/Conectado como/)).toHaveTextContent('Conectado como Ana María Soto.');
    const field = screen.getByLabelText('Código que te dictó la vendedora');
    const search = screen.getByRole('button', { name: 'Buscar solicitud' });
    await user.type(field, '48 29a1');
    expect(field).toHaveValue('48291');
    expect(search).toBeDisabled();
    await user.type(field, '34');
    expect(field).toHaveValue('482913');
    await user.type(field, '{Enter}');

    expect(await screen.findByText('Cancelar la venta N° 1042')).toBeInTheDocument();
    expect(screen.getByText('Monto: $12.990')).toBeInTheDocument();
    expect(screen.getByText('Solicitado por Pedro Pérez en Casa Matriz')).toBeInTheDocument();
    expect(screen.getByText('Vence: 14:35')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Ir al inicio de Quelmora' })).toHaveAttribute('href', '/');

    await user.click(screen.getByRole('button', { name: 'Sí, autorizo' }));
    expect(await screen.findByText('✓ Autorizado')).toBeInTheDocument();
    expect(screen.getByText('Listo. La vendedora ya puede completar la acción en el computador.')).toBeInTheDocument();
    expect(bodies('/authorizations/aut%2F7/approve')).toEqual([{}]);
    expect(screen.getByRole('link', { name: 'Volver a Quelmora' })).toBeInTheDocument();
  });

  it.each([
    [404, 'No hay una solicitud pendiente con ese código.'],
    [403, 'Solo el dueño puede autorizar acciones.'],
    [500, 'El servidor tuvo un problema (código 500). Intenta de nuevo en un momento.'],
  ])('explains a failed search (%i)', async (status, message) => {
    signedIn();
    t.server.route('GET', '/api/authorizations/by-code/111111', { status, body: 'x' });
    const user = userEvent.setup();
    renderApp('/autorizar');
    await user.type(await screen.findByLabelText('Código que te dictó la vendedora'), '111111{Enter}');
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
  });

  it.each([
    [404, 'Esta solicitud no existe o ya no está disponible.'],
    [403, 'Solo el dueño puede autorizar acciones.'],
  ])('explains a request that cannot be opened (%i)', async (status, message) => {
    signedIn();
    t.server.route('GET', '/api/authorizations/gone', { status, body: 'x' });
    renderApp('/autorizar/gone');
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
  });

  it('refuses a request from its link', async () => {
    signedIn();
    const user = userEvent.setup();
    renderApp('/autorizar/aut%2F7');
    await user.click(await screen.findByRole('button', { name: 'No autorizar' }));
    expect(await screen.findByText('Solicitud rechazada')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Sí, autorizo' })).toBeNull();
  });

  it('falls back to the PIN when the fingerprint the service asks for cannot be used', async () => {
    signedIn();
    t.server.route('POST', '/api/webauthn/authenticate/options', {
      body: { ceremony_id: 'cer-1', challenge: 'AAAA', allowCredentials: [], userVerification: 'required' },
    });
    approvals((body) => {
      if (body.pin === '2468') return { status: 204 };
      if (body.pin !== undefined) return { status: 403, body: { detail: { message: 'PIN incorrecto.' } } };
      return {
        status: 403,
        body: { detail: { message: 'Confirma con tu huella.', reason: 'webauthn_required', pin_fallback: true } },
      };
    });
    const user = userEvent.setup();
    renderApp('/autorizar/aut%2F7');
    await user.click(await screen.findByRole('button', { name: 'Sí, autorizo' }));
    expect(
      await screen.findByText('No pudimos usar la huella. Ingresa tu PIN de bloqueo para autorizar.'),
    ).toBeInTheDocument();
    expect(bodies('/webauthn/authenticate/options')).toEqual([{ purpose: 'authorization', target_token: 'aut/7' }]);
    const submit = screen.getByRole('button', { name: 'Autorizar con PIN' });
    const field = screen.getByLabelText('PIN de bloqueo');
    await user.type(field, '246');
    expect(submit).toBeDisabled();
    await user.type(field, '9{Enter}');
    expect(await screen.findByRole('alert')).toHaveTextContent('PIN incorrecto.');
    await user.clear(field);
    await user.type(field, '2468');
    await user.click(submit);
    expect(await screen.findByText('✓ Autorizado')).toBeInTheDocument();
    const sent = bodies('/authorizations/aut%2F7/approve');
    expect(sent.at(-1)).toEqual({ pin: '2468' });
    expect(t.service.calls('/authorizations/aut%2F7/approve').every((r) => !r.url.includes('2468'))).toBe(true);
  });

  it("shows the fingerprint's failure when the PIN may not stand in", async () => {
    signedIn();
    t.server.route('POST', '/api/webauthn/authenticate/options', {
      body: { ceremony_id: 'cer-1', challenge: 'AAAA', allowCredentials: [] },
    });
    approvals(() => ({
      status: 403,
      body: { detail: { message: 'Confirma con tu huella.', reason: 'webauthn_required', pin_fallback: false } },
    }));
    const user = userEvent.setup();
    renderApp('/autorizar/aut%2F7');
    await user.click(await screen.findByRole('button', { name: 'Sí, autorizo' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(/^No pudimos usar la huella en este dispositivo\./);
    expect(screen.queryByLabelText('PIN de bloqueo')).toBeNull();
  });

  it.each([
    ['consumed', 'Acción completada', 'La autorización ya se usó.'],
    ['expired', 'Solicitud expirada', 'Tiene 5 minutos de vida. Pídele a la vendedora que genere una nueva.'],
  ])('shows a %s request as final', async (status, title, text) => {
    signedIn();
    detail = { ...detail, status };
    renderApp('/autorizar/aut%2F7');
    expect(await screen.findByText(title)).toBeInTheDocument();
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Sí, autorizo' })).toBeNull();
    await waitFor(() => expect(screen.getByRole('link', { name: 'Volver a Quelmora' })).toBeInTheDocument());
  });
});
