import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthorizationActionType } from '../api/authorizations';
import { api } from '../api/request';
import { fileTestServer, type RecordedRequest, servePageFrom } from '../api/test-support';
import { authorizationTexts, formatShortCode } from './actionTexts';
import { OwnerAuthorizationDialog } from './OwnerAuthorizationDialog';

const server = fileTestServer();

beforeEach(() => servePageFrom(server.origin));
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const bodyOf = (request: RecordedRequest) => JSON.parse(request.body.toString());
const calls = (method: string, path: string) => server.requests.filter((r) => r.method === method && r.path === path);

/** A screen whose sale cancellation needs the owner: it opens the dialog and sends the action again. */
function CancelSaleScreen({ onDone }: { onDone: () => void }) {
  const [open, setOpen] = useState(true);
  if (!open) return <p>Diálogo cerrado</p>;
  return (
    <OwnerAuthorizationDialog
      actionType="cancel_sale"
      actionRefId={7}
      refund
      amount={12990}
      runWithPin={(pin) => api.post('/sales/7/cancel', { refund: true, authorization_pin: pin })}
      runWithToken={(token) => api.post('/sales/7/cancel', { refund: true, authorization_token: token })}
      onDone={() => {
        onDone();
        setOpen(false);
      }}
      onClose={() => setOpen(false)}
    />
  );
}

function cancelRoute(check: (body: Record<string, unknown>) => { status: number; body?: unknown }) {
  server.route('POST', '/api/sales/7/cancel', (request) => check(bodyOf(request)));
}

const refusal = (reason: string, message = 'Requiere autorización.') => ({
  status: 403,
  body: { detail: { message, error_code: reason, reason } },
});

describe('the owner authorization dialog, with the PIN', () => {
  it('sends the action again with the PIN in its body and completes the flow', async () => {
    cancelRoute((body) =>
      body.authorization_pin === '2468'
        ? { status: 200, body: { status: 'cancelled' } }
        : refusal('owner_authorization_invalid'),
    );
    const onDone = vi.fn();
    const user = userEvent.setup();
    render(<CancelSaleScreen onDone={onDone} />);
    const dialog = screen.getByRole('dialog', { name: 'Autorización para cancelar' });
    expect(dialog).toHaveTextContent('Cancelar una venta requiere la autorización del dueño.');
    expect(within(dialog).getByRole('tab', { name: 'PIN del dueño' })).toHaveAttribute('aria-selected', 'true');
    expect(within(dialog).getByRole('button', { name: 'Autorizar' })).toBeDisabled();

    await user.type(within(dialog).getByLabelText('PIN del dueño', { selector: 'input' }), '1111{Enter}');
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('PIN incorrecto. Inténtalo de nuevo.');
    expect(onDone).not.toHaveBeenCalled();

    const field = within(dialog).getByLabelText('PIN del dueño', { selector: 'input' });
    await user.clear(field);
    await user.type(field, '2468');
    await user.click(within(dialog).getByRole('button', { name: 'Autorizar' }));
    expect(await screen.findByText('Diálogo cerrado')).toBeInTheDocument();
    expect(onDone).toHaveBeenCalledTimes(1);
    const sent = calls('POST', '/api/sales/7/cancel');
    expect(sent.map((r) => r.url)).toEqual(['/api/sales/7/cancel', '/api/sales/7/cancel']);
    expect(bodyOf(sent[1])).toEqual({ refund: true, authorization_pin: '2468' });
  });

  it.each([
    [refusal('owner_pin_not_configured'), 'El dueño no tiene PIN configurado (Configuración → Seguridad).'],
    [
      {
        status: 429,
        body: {
          detail: {
            message: 'Demasiados intentos con el PIN. Espera 15 minutos o usa otro método.',
            error_code: 'pin_locked',
            reason: 'pin_locked',
          },
        },
      },
      'Demasiados intentos con el PIN. Espera 15 minutos o usa otro método.',
    ],
    [{ status: 500 }, 'El servidor tuvo un problema (código 500). Intenta de nuevo en un momento.'],
  ])('explains a refusal (%#) and keeps the dialog open', async (reply, message) => {
    cancelRoute(() => reply);
    const user = userEvent.setup();
    render(<CancelSaleScreen onDone={() => undefined} />);
    await user.type(screen.getByLabelText('PIN del dueño', { selector: 'input' }), '2468{Enter}');
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });
});

describe('the owner authorization dialog, from the phone', () => {
  const fakeClock = () =>
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  const pass = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

  /** The service's side: a request whose status follows `statuses`, one per poll. */
  function phoneService(statuses: string[]) {
    let created = 0;
    server.route('POST', '/api/authorizations', () => {
      created += 1;
      return {
        body: {
          token: `aut-${created}`,
          short_code: '482913',
          approve_url: `http://127.0.0.1/autorizar/aut-${created}`,
        },
      };
    });
    let polls = 0;
    server.route('GET', '/api/authorizations/aut-1/status', () => ({
      body: { status: statuses[Math.min(polls++, statuses.length - 1)] },
    }));
  }

  async function askPhone() {
    const onDone = vi.fn();
    const view = render(<CancelSaleScreen onDone={onDone} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Desde el celular' }));
    expect(
      screen.getByText(
        'Genera una solicitud y aprueba desde tu celular (escaneando el QR o ingresando el código en Quelmora → Autorizar).',
      ),
    ).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Pedir aprobación al dueño' }));
    await vi.waitFor(() => expect(screen.getByTestId('authorization-code')).toHaveTextContent('482 913'));
    return { onDone, view };
  }

  it('binds the request to the action, the record and the amount, waits, and runs the action once with the token', async () => {
    fakeClock();
    phoneService(['pending', 'approved']);
    cancelRoute((body) =>
      body.authorization_token === 'aut-1' ? { status: 200, body: {} } : refusal('owner_authorization_invalid'),
    );
    const { onDone } = await askPhone();
    expect(bodyOf(calls('POST', '/api/authorizations')[0])).toEqual({
      action_type: 'cancel_sale',
      action_ref_id: 7,
      refund: true,
      amount: 12990,
    });
    expect(screen.getByText('Esperando la aprobación del dueño…')).toBeInTheDocument();

    // The first question comes one interval after the request, then one per interval.
    await pass(2_400);
    expect(calls('GET', '/api/authorizations/aut-1/status')).toHaveLength(0);
    await pass(200);
    await vi.waitFor(() => expect(calls('GET', '/api/authorizations/aut-1/status')).toHaveLength(1));
    await pass(2_500);
    await vi.waitFor(() => expect(onDone).toHaveBeenCalledTimes(1));
    await pass(10_000);
    expect(calls('GET', '/api/authorizations/aut-1/status')).toHaveLength(2);
    expect(calls('POST', '/api/sales/7/cancel').map(bodyOf)).toEqual([{ refund: true, authorization_token: 'aut-1' }]);
  });

  it('stops asking once the dialog closes', async () => {
    fakeClock();
    phoneService(['pending']);
    await askPhone();
    await pass(2_600);
    await vi.waitFor(() => expect(calls('GET', '/api/authorizations/aut-1/status')).toHaveLength(1));
    fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    expect(screen.getByText('Diálogo cerrado')).toBeInTheDocument();
    await pass(30_000);
    expect(calls('GET', '/api/authorizations/aut-1/status')).toHaveLength(1);
  });

  it('ignores a failed question and asks again', async () => {
    fakeClock();
    let polls = 0;
    phoneService(['pending']);
    server.route('GET', '/api/authorizations/aut-1/status', () => {
      polls += 1;
      return polls === 1 ? { status: 503 } : { body: { status: 'denied' } };
    });
    await askPhone();
    await pass(2_600);
    await vi.waitFor(() => expect(polls).toBe(1));
    expect(screen.getByText('Esperando la aprobación del dueño…')).toBeInTheDocument();
    await pass(2_500);
    await vi.waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent('El dueño rechazó la solicitud.'));
    expect(screen.getByRole('button', { name: 'Cerrar' })).toBeInTheDocument();
  });

  it.each(['expired', 'consumed'])('offers a new request when the old one is %s', async (status) => {
    fakeClock();
    phoneService([status]);
    await askPhone();
    await pass(2_600);
    await vi.waitFor(() =>
      expect(screen.getByRole('alert')).toHaveTextContent('La solicitud expiró. Genera una nueva.'),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Pedir de nuevo' }));
    expect(screen.getByRole('button', { name: 'Pedir aprobación al dueño' })).toBeEnabled();
  });

  it('shows why the action failed after the approval', async () => {
    fakeClock();
    phoneService(['approved']);
    cancelRoute(() => refusal('owner_authorization_invalid', 'La autorización no corresponde a esta venta.'));
    await askPhone();
    await pass(2_600);
    await vi.waitFor(() =>
      expect(screen.getByRole('alert')).toHaveTextContent('La autorización no corresponde a esta venta.'),
    );
  });

  it('says why no request could be made', async () => {
    server.route('POST', '/api/authorizations', { status: 500, body: 'no' });
    const user = userEvent.setup();
    render(<CancelSaleScreen onDone={() => undefined} />);
    await user.click(screen.getByRole('tab', { name: 'Desde el celular' }));
    await user.click(screen.getByRole('button', { name: 'Pedir aprobación al dueño' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('El servidor tuvo un problema (código 500).');
    await waitFor(() => expect(screen.getByRole('button', { name: 'Pedir aprobación al dueño' })).toBeEnabled());
  });
});

describe('the texts of each action', () => {
  it.each<[AuthorizationActionType | 'other', number | null, string, string]>([
    ['cancel_sale', null, 'Autorización para cancelar', 'Cancelar una venta requiere la autorización del dueño.'],
    [
      'exchange_refund',
      12990,
      'Autorización para devolver efectivo',
      'El cambio devuelve $12.990 en efectivo — requiere la autorización del dueño.',
    ],
    [
      'cancel_work_order',
      null,
      'Autorización para cancelar',
      'Cancelar un trabajo de taller requiere la autorización del dueño.',
    ],
    [
      'override_work_order_price',
      null,
      'Autorización para entregar sin cobro',
      'Entregar un trabajo con precio $0 requiere la autorización del dueño.',
    ],
    [
      'cancel_reservation',
      null,
      'Autorización para cancelar',
      'Cancelar una reserva requiere la autorización del dueño.',
    ],
    ['other', null, 'Autorización del dueño', 'Esta acción requiere la autorización del dueño.'],
  ])('%s', (kind, amount, title, text) => {
    expect(authorizationTexts(kind, amount)).toEqual({ title, text });
  });

  it('shows a six-digit code as two groups of three', () => {
    expect(formatShortCode('123456')).toBe('123 456');
    expect(formatShortCode('12345')).toBe('12345');
  });
});
