import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TerminalChargePanel } from './TerminalChargePanel';
import { APPROVED, type ChargeScript, endsWith, ScriptedProvider } from './test-support';
import type { PaymentResult, ProviderId } from './types';

function renderPanel(id: ProviderId, script: ChargeScript, leavePending = true) {
  const provider = new ScriptedProvider(id, script);
  const handlers = {
    onApproved: vi.fn(),
    onFailed: vi.fn(),
    onLeavePending: leavePending ? vi.fn() : undefined,
    onApprovalKnown: vi.fn(),
  };
  const view = render(
    <TerminalChargePanel
      provider={provider}
      amountClp={5000}
      ticketNumber="41"
      branchId={10}
      attemptKey="key-1"
      registering={false}
      {...handlers}
    />,
  );
  return { ...view, provider, ...handlers };
}

/** A cloud charge that never got an answer from any status query, then failed. */
const lostBeforeAnyAnswer = endsWith({
  status: 'error',
  errorMessage: 'Se perdió la comunicación con Mercado Pago: x.',
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the terminal charge panel', () => {
  it('journals an approval at once and hands it on after 900 ms, once, with its voucher', async () => {
    vi.useFakeTimers();
    const { provider, onApproved, onApprovalKnown } = renderPanel('mercado_pago_point', endsWith(APPROVED));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByRole('status')).toHaveTextContent('Aprobado');
    expect(screen.getByText('Visa •••• 4242 · auth 654321')).toBeInTheDocument();
    expect(onApprovalKnown).toHaveBeenCalledTimes(1);
    expect(onApproved).not.toHaveBeenCalled();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(900);
    });
    expect(onApproved).toHaveBeenCalledTimes(1);
    expect(onApproved.mock.calls[0][0]).toEqual({
      provider: 'mercado_pago_point',
      amount: 5000,
      status: 'approved',
      auth_code: '654321',
      operation_number: '000777',
      card_last4: '4242',
      card_type: 'debit',
      card_brand: 'Visa',
      response_message: null,
      terminal_timestamp: '2026-12-15T15:00:00.000Z',
      voucher_raw: { terminal: 'T-1' },
    });
    expect(provider.requests[0]).toMatchObject({
      amountClp: 5000,
      ticketNumber: '41',
      branchId: 10,
      attemptKey: 'key-1',
    });
  });

  it('a panel closed during the pause does not deliver the approval, but the journal already has it', async () => {
    vi.useFakeTimers();
    const { unmount, onApproved, onApprovalKnown } = renderPanel('mock', endsWith(APPROVED));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    unmount();
    await vi.advanceTimersByTimeAsync(2000);
    expect(onApprovalKnown).toHaveBeenCalledTimes(1);
    expect(onApproved).not.toHaveBeenCalled();
  });

  it('a rejection shows the terminal’s message and closes as declared', async () => {
    const { onFailed } = renderPanel('mock', endsWith({ status: 'rejected', errorMessage: 'Fondos insuficientes' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Fondos insuficientes');
    expect(screen.getByRole('status')).toHaveTextContent('Rechazado');
    await userEvent.click(screen.getByRole('button', { name: 'Cerrar y rehacer venta' }));
    expect(onFailed).toHaveBeenCalledWith('declared');
  });

  it('a cloud charge nobody answered for offers to leave the sale for review', async () => {
    const { onLeavePending, onFailed } = renderPanel('mercado_pago_point', lostBeforeAnyAnswer);
    await screen.findByText('no está respondiendo');
    const paragraph = screen.getByText('no está respondiendo').closest('p');
    expect(paragraph?.textContent).toMatch(/^Mercado Pago no está respondiendo, así que Quelmora no sabe/);
    await userEvent.click(screen.getByRole('button', { name: 'Dejar en revisión y seguir atendiendo' }));
    expect(onLeavePending).toHaveBeenCalledTimes(1);
    expect(onFailed).not.toHaveBeenCalled();
  });

  it('a lost charge without review lets the seller declare the approval once, or close as unknown', async () => {
    const { onApproved } = renderPanel('mercado_pago_point', lostBeforeAnyAnswer, false);
    const declare = await screen.findByRole('button', { name: 'Sí, salió aprobado — registrar el cobro' });
    await userEvent.click(declare);
    await userEvent.click(screen.getByRole('button', { name: 'Registrando…' }));
    expect(onApproved).toHaveBeenCalledTimes(1);
    expect(onApproved).toHaveBeenCalledWith(null);
  });

  it('"Verifiqué: NO se cobró" closes as unknown, so the retry keeps the key', async () => {
    const { onFailed } = renderPanel('mercado_pago_point', lostBeforeAnyAnswer, false);
    await userEvent.click(await screen.findByRole('button', { name: 'Verifiqué: NO se cobró — cerrar' }));
    expect(onFailed).toHaveBeenCalledWith('unknown');
  });

  it('a TUU charge that answered but never reached the terminal says nothing was charged', async () => {
    const script: ChargeScript = async (request, report) => {
      const base: PaymentResult = { sessionId: 'R', status: 'pending', amountClp: request.amountClp };
      report({ ...base, probed: true, stuckPending: true });
      const end = { ...base, status: 'error' as const, errorMessage: 'TUU no confirmó el pago…', probed: true };
      report(end);
      return end;
    };
    const { onFailed } = renderPanel('tuu', script);
    expect(await screen.findByText('nunca llegó a la maquinita')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Cerrar y reintentar' }));
    expect(onFailed).toHaveBeenCalledWith('unknown');
  });

  it('shows the slow and not-reached warnings while the charge runs', async () => {
    let report: (r: PaymentResult) => void = () => undefined;
    const script: ChargeScript = (_request, r) => {
      report = r;
      return new Promise(() => undefined);
    };
    renderPanel('tuu', script);
    act(() => report({ sessionId: 'R', status: 'pending', amountClp: 5000, stuckPending: true, probed: true }));
    expect(screen.getByText('todavía no llega a la maquinita')).toBeInTheDocument();
    act(() => report({ sessionId: 'R', status: 'in_progress', amountClp: 5000, slow: true, probed: true }));
    expect(screen.queryByText('todavía no llega a la maquinita')).not.toBeInTheDocument();
    expect(screen.getByText('sigue vivo')).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('Esperando al cliente en la maquinita...');
  });

  it('Transbank cloud cancels remotely; a failed cancel shows the cancel help instead', async () => {
    const script: ChargeScript = (request, report) => {
      report({ sessionId: 'RK-9', status: 'pending', amountClp: request.amountClp });
      return new Promise(() => undefined);
    };
    const first = renderPanel('transbank_c2c', script);
    await userEvent.click(await screen.findByRole('button', { name: 'Cancelar cobro' }));
    expect(first.provider.cancelled).toEqual(['RK-9']);
    expect(first.onFailed).toHaveBeenCalledWith('declared');
    first.unmount();

    const second = renderPanel('transbank_c2c', script);
    second.provider.cancelFailure = new Error('El terminal ya tomó el cobro.');
    await userEvent.click(await screen.findByRole('button', { name: 'Cancelar cobro' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'No se pudo cancelar remoto: El terminal ya tomó el cobro.',
    );
    expect(
      screen.getByText(
        'El terminal ya tomó el cobro: cancélalo en la pantalla del equipo y luego elige abajo qué pasó.',
      ),
    ).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'No pude cancelar — resolver después en Ventas' })).toBeInTheDocument();
    expect(second.onFailed).not.toHaveBeenCalled();
  });
});
