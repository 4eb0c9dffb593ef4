import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { fileTestServer } from '../core/api/test-support';
import {
  BRANCH,
  BRANCH_WITHOUT_PRINTER,
  cashier,
  loadCash,
  openSession,
  owner,
  renderCash,
  sentBodies,
  serveDrawer,
} from './test-support';

const server = fileTestServer();

const CLOSE_TICKET = new Uint8Array([0x1b, 0x40, 0x43, 0x0a]);
const VOUCHER = new Uint8Array([0x1b, 0x40, 0x56, 0x0a]);

async function showPage(account = cashier(), commands?: Parameters<typeof loadCash>[1]) {
  const { modules, host } = await loadCash(server, commands);
  const view = await renderCash(server, account, modules, (m) => <m.cash.CashPage />);
  return { ...view, host, user: userEvent.setup() };
}

/** Records every toast the page shows, also those replaced before a test could look at them. */
function toastsSeen(): string[] {
  const seen: string[] = [];
  const observer = new MutationObserver(() => {
    for (const toast of document.querySelectorAll('.toast')) {
      const text = toast.textContent ?? '';
      if (seen.at(-1) !== text) seen.push(text);
    }
  });
  observer.observe(document.body, { subtree: true, childList: true, characterData: true });
  return seen;
}

describe('the drawer page', () => {
  it("an owner works on the session's selected branch", async () => {
    serveDrawer(server, null);
    await showPage(owner());
    expect(await screen.findByText(/Cuadre de efectivo · Casa Matriz/)).toBeInTheDocument();
  });

  it('for a cashier without a branch says to choose one', async () => {
    serveDrawer(server, null);
    await showPage(cashier({ default_branch_id: null }));
    expect(
      await screen.findByText('Selecciona una sucursal en el panel izquierdo para gestionar su caja.'),
    ).toBeInTheDocument();
  });

  it('shows the open session: the drawer, the sales by method and the movements', async () => {
    const session = openSession(
      {
        movements: [
          {
            id: 81,
            kind: 'withdrawal',
            amount: 25_000,
            reason: null,
            destination: 'safe',
            from_location: null,
            handed_to: 'Pedro Caja',
            recorded_by_name: 'Pedro Caja',
            created_by_name: 'Pedro Caja',
            created_at: '2026-12-15T15:00:00Z',
            folio: 4,
            custody_status: 'stored',
          },
        ],
      },
      { card_sales_total: 12_990, card_sales_count: 1, pos_unmatched_total: 5000 },
    );
    serveDrawer(server, session);
    await showPage();

    const drawer = await screen.findByRole('region', { name: 'En el cajón' });
    expect(drawer).toHaveTextContent('$43.550');
    expect(drawer).toHaveTextContent('Abierta');
    expect(drawer).toHaveTextContent('Inicial $20.000');
    expect(drawer).toHaveTextContent('+ efectivo $48.550 (3)');
    expect(drawer).toHaveTextContent('− salió $25.000');
    expect(drawer).toHaveTextContent('Turno desde 09:00 · Pedro Caja');
    const sales = screen.getByRole('region', { name: 'Ventas del turno' });
    expect(sales).toHaveTextContent('ya está en el cajón');
    expect(sales).toHaveTextContent('revisa la maquinita');
    expect(sales).toHaveTextContent('Total del turno $61.540');
    expect(sales).toHaveTextContent('Sin venta registrada $5.000');
    const movements = screen.getByRole('region', { name: 'Movimientos del turno' });
    expect(movements).toHaveTextContent('Entró $0 · Salió $25.000 → −$25.000 en el cajón');
    expect(movements).toHaveTextContent('Salió −$25.000 a la caja fuerte');
    expect(movements).toHaveTextContent('Sobre N°4 · guardado por Pedro Caja');
    expect(within(movements).getByRole('button', { name: 'Imprimir voucher de retiro' })).toBeEnabled();
  });

  it('closes with a count by bill 500 short, keeps the count through a failure and retries with the same key', async () => {
    const session = openSession();
    serveDrawer(server, session);
    let attempts = 0;
    server.route('POST', `/api/cash/sessions/${session.id}/close`, () => {
      attempts += 1;
      if (attempts === 1) return { status: 503, body: { detail: 'El servicio está ocupado. Intenta de nuevo.' } };
      return { body: { ...session, status: 'closed' } };
    });
    server.route('GET', `/api/cash/sessions/${session.id}/close-ticket.bin`, { body: CLOSE_TICKET });
    const download = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:cierre');
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const { user } = await showPage();
    const toasts = toastsSeen();

    await user.click(await screen.findByRole('button', { name: 'Cerrar caja' }));
    const dialog = await screen.findByRole('dialog', { name: 'Cerrar caja' });
    expect(dialog).toHaveTextContent('Esperado en el cajón $43.550');
    await user.click(within(dialog).getByRole('button', { name: 'Contar por billete' }));
    await user.type(within(dialog).getByRole('textbox', { name: '$20.000' }), '2');
    await user.type(within(dialog).getByRole('textbox', { name: '$1.000' }), '3');
    await user.type(within(dialog).getByRole('textbox', { name: '$10' }), '5');
    expect(dialog).toHaveTextContent('Total contado $43.050');
    expect(dialog).toHaveTextContent('Faltaron $500 en el cajón. Pasa; queda anotado.');
    expect(within(dialog).getByRole('textbox', { name: '¿Pasó algo que haya que saber?' })).toBeInTheDocument();
    expect(within(dialog).getByRole('checkbox', { name: 'Dejarlo marcado para revisar mañana' })).not.toBeChecked();

    await user.click(within(dialog).getByRole('button', { name: 'Cerrar caja' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('El servicio está ocupado. Intenta de nuevo.');
    expect(within(dialog).getByRole('textbox', { name: '$20.000' })).toHaveValue('2');
    await user.click(within(dialog).getByRole('button', { name: 'Cerrar caja' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Cerrar caja' })).toBeNull());

    const [failed, closed] = sentBodies(server, 'POST', `/api/cash/sessions/${session.id}/close`);
    expect(closed).toEqual({
      closing_declared: 43_050,
      notes: null,
      closed_by_person: null,
      closed_by_person_id: null,
      pos_terminal_total: null,
      pos_terminal_declared_by_person: null,
      pos_check: null,
      review_flag: false,
      denominations: { '20000': 2, '1000': 3, '10': 5 },
      idempotency_key: expect.stringMatching(/^[0-9a-f-]{36}$/),
    });
    expect(failed).toEqual(closed);
    await waitFor(() => expect(toasts).toEqual(['Caja cerrada con cuadre.', 'Cierre descargado.']));
    expect(download).toHaveBeenCalledTimes(1);
    // The page loaded again after the close.
    expect(server.requests.filter((r) => r.path === '/api/cash/current')).toHaveLength(2);
  });

  it('a difference above the tolerance asks why and keeps the close for review; a shared account names the closer', async () => {
    const session = openSession({ blind_close: true }, { card_sales_total: 100_000, card_sales_count: 4 });
    serveDrawer(server, session);
    server.route('GET', '/api/users/sellers', {
      body: [
        { id: 9, full_name: 'Óscar Vidal', role: 'cashier' },
        { id: 8, full_name: 'ana Pérez', role: 'cashier' },
      ],
    });
    server.route('GET', `/api/cash/sessions/${session.id}/terminal-report`, {
      body: {
        available: true,
        total: 120_000,
        count: 5,
        pending_card_total: 25_000,
        pending_card_count: 1,
        matchable: [],
        covering: [],
        ambiguous: [],
        orphans: [],
        sales_without_charge: [],
      },
    });
    server.route('GET', `/api/cash/sessions/${session.id}/pending-sales`, {
      body: [{ id: 900, sale_number: 77, total: 25_000, payment_method: 'mixed', created_at: '2026-12-15T18:30:00Z' }],
    });
    server.route('POST', `/api/cash/sessions/${session.id}/close`, { body: {} });
    server.route('POST', `/api/cash/sessions/${session.id}/link-terminal-charges`, { status: 500, body: {} });
    server.route('GET', `/api/cash/sessions/${session.id}/close-ticket.bin`, { status: 404, body: '' });
    const { user } = await showPage(cashier({ is_local_account: true }));

    await user.click(await screen.findByRole('button', { name: 'Cerrar caja' }));
    const dialog = await screen.findByRole('dialog', { name: 'Cerrar caja' });
    // Blind: the expected amount stays hidden until the count is typed.
    expect(dialog).toHaveTextContent('Cuenta primero y escribe el total.');
    expect(dialog).not.toHaveTextContent('$43.550');
    expect(await within(dialog).findByText('Tarjeta: los totales calzan · 5 cobros')).toBeInTheDocument();
    expect(dialog).toHaveTextContent('La diferencia es de 1 venta que sigue esperando confirmación de pago.');
    expect(dialog).toHaveTextContent('1 cobro sigue en revisión');
    expect(dialog).toHaveTextContent('Ojo: hay ventas pagadas en parte con efectivo.');
    expect(dialog).toHaveTextContent('Venta #77 · $25.000');
    expect(dialog).toHaveTextContent('Pago mixto · 15:30');
    expect(within(dialog).getByRole('link', { name: 'Abrir en Ventas' })).toHaveAttribute(
      'href',
      '/ventas?sale_id=900',
    );

    await user.type(within(dialog).getByRole('textbox', { name: '¿Cuánto hay en el cajón?' }), '40000');
    expect(dialog).toHaveTextContent('Esperado en el cajón $43.550');
    expect(dialog).toHaveTextContent('Faltan $3.550 en el cajón.');
    expect(dialog).toHaveTextContent('Esperaba $43.550 y contaste $40.000.');
    const box = within(dialog).getByRole('checkbox', { name: 'Dejarlo marcado para revisar mañana' });
    expect(box).toBeChecked();
    expect(box).toBeDisabled();
    const closeButton = within(dialog).getByRole('button', { name: 'Cerrar caja con 1 cobro en revisión' });
    expect(closeButton).toBeDisabled();

    await user.type(within(dialog).getByRole('textbox', { name: '¿Qué pasó? · necesario para cerrar' }), ' vuelto ');
    // Still shut: the shared account has not said who closes.
    expect(closeButton).toBeDisabled();
    const picker = within(dialog).getByRole('combobox', { name: '¿Quién está cerrando la caja?' });
    expect(
      within(picker)
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['Selecciona a la persona…', 'ana Pérez', 'Óscar Vidal', 'Otra persona…']);
    await user.selectOptions(picker, 'Otra persona…');
    await user.type(within(dialog).getByRole('textbox', { name: 'Nombre de quien no usa el sistema' }), 'Verezu');
    expect(closeButton).toBeEnabled();
    await user.click(closeButton);
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Cerrar caja' })).toBeNull());

    expect(sentBodies(server, 'POST', `/api/cash/sessions/${session.id}/close`)[0]).toEqual({
      closing_declared: 40_000,
      notes: 'vuelto',
      closed_by_person: 'Verezu',
      closed_by_person_id: null,
      pos_terminal_total: 120_000,
      pos_terminal_declared_by_person: null,
      pos_check: 'ok',
      review_flag: true,
      denominations: null,
      idempotency_key: expect.any(String),
    });
    // The charges are linked after an "ok" check; its failure changes nothing.
    await waitFor(() =>
      expect(sentBodies(server, 'POST', `/api/cash/sessions/${session.id}/link-terminal-charges`)).toEqual([{}]),
    );
    expect(await screen.findByText('No se pudo obtener el cierre (HTTP 404)')).toBeInTheDocument();
  });

  it('a blind session whose expected amount the service keeps back closes on the count alone', async () => {
    const session = openSession(
      { blind_close: true, expected_hidden: true },
      { expected_amount: null as unknown as number },
    );
    serveDrawer(server, session);
    server.route('POST', `/api/cash/sessions/${session.id}/close`, { body: {} });
    server.route('GET', `/api/cash/sessions/${session.id}/close-ticket.bin`, { body: CLOSE_TICKET });
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:cierre');
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const { user } = await showPage();

    const drawer = await screen.findByRole('region', { name: 'En el cajón' });
    expect(within(drawer).getByText('—')).toBeInTheDocument();
    await user.click(within(drawer).getByRole('button', { name: 'Cerrar caja' }));
    const dialog = await screen.findByRole('dialog', { name: 'Cerrar caja' });
    await user.type(within(dialog).getByRole('textbox', { name: '¿Cuánto hay en el cajón?' }), '40000');
    expect(dialog).toHaveTextContent('El resultado del cuadre aparece después, cuando declares lo contado.');
    expect(dialog).not.toHaveTextContent('Esperado en el cajón');
    expect(within(dialog).queryByText(/en el cajón\.|coincide/)).toBeNull();
    await user.click(within(dialog).getByRole('button', { name: 'Cerrar caja' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Cerrar caja' })).toBeNull());
    expect(sentBodies(server, 'POST', `/api/cash/sessions/${session.id}/close`)[0]).toMatchObject({
      closing_declared: 40_000,
      notes: null,
      review_flag: false,
    });
  });

  it('opens the drawer with the amount the last close left, confirmed', async () => {
    serveDrawer(server, null);
    server.route('GET', '/api/cash/opening-suggestion', {
      body: {
        expected_amount: 35_000,
        previous_is_stale: false,
        previous_closed_at: '2026-12-14T23:10:00Z',
        previous_closed_by_name: 'Ana Pérez',
      },
    });
    server.route('POST', '/api/cash/sessions', { status: 201, body: { id: 60 } });
    const { user } = await showPage();

    const drawer = await screen.findByRole('region', { name: 'En el cajón' });
    expect(drawer).toHaveTextContent('—');
    expect(drawer).toHaveTextContent('Todavía no se ha abierto caja en esta sucursal.');
    await user.click(within(drawer).getByRole('button', { name: 'Abrir caja' }));
    const dialog = await screen.findByRole('dialog', { name: 'Abrir caja' });
    expect(await within(dialog).findByText('Al cerrar el 14 dic · 20:10 quedaron')).toBeInTheDocument();
    expect(dialog).toHaveTextContent('$35.000');
    expect(dialog).toHaveTextContent('Cerró Ana Pérez');
    await user.click(within(dialog).getByRole('button', { name: 'Sí, está. Abrir caja' }));
    expect(await screen.findByText('Caja abierta.')).toBeInTheDocument();
    expect(sentBodies(server, 'POST', '/api/cash/sessions')).toEqual([
      { branch_id: BRANCH, opening_amount: 35_000, notes: null, confirmed: true, idempotency_key: expect.any(String) },
    ]);
  });

  it('opens with another count: the difference is told and the reason asked; a failure keeps what was typed', async () => {
    serveDrawer(server, null);
    server.route('GET', '/api/cash/opening-suggestion', {
      body: {
        expected_amount: 35_000,
        previous_is_stale: false,
        previous_closed_at: null,
        previous_closed_by_name: null,
      },
    });
    let attempts = 0;
    server.route('POST', '/api/cash/sessions', () => {
      attempts += 1;
      return attempts === 1 ? { status: 502, body: '' } : { status: 201, body: { id: 61 } };
    });
    const { user } = await showPage();

    await user.click(await screen.findByRole('button', { name: 'Abrir caja' }));
    const dialog = await screen.findByRole('dialog', { name: 'Abrir caja' });
    expect(await within(dialog).findByText('En el cierre anterior quedaron')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'No, hay otra cantidad' }));
    const amount = within(dialog).getByRole('textbox', { name: 'Efectivo contado (CLP)' });
    expect(amount).toHaveValue('');
    await user.type(amount, '15000');
    expect(dialog).toHaveTextContent(
      'Faltan $20.000 respecto de lo que quedó al cerrar. Queda registrado y se le avisa al dueño.',
    );
    await user.type(within(dialog).getByRole('textbox', { name: 'Qué pasó con la diferencia' }), 'flete');
    await user.click(within(dialog).getByRole('button', { name: 'Abrir caja' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent(
      'El servidor tuvo un problema (código 502). Intenta de nuevo en un momento.',
    );
    expect(amount).toHaveValue('15.000');
    await user.click(within(dialog).getByRole('button', { name: 'Abrir caja' }));
    expect(await screen.findByText('Caja abierta.')).toBeInTheDocument();
    const [first, second] = sentBodies(server, 'POST', '/api/cash/sessions');
    expect(second).toEqual({
      branch_id: BRANCH,
      opening_amount: 15_000,
      notes: 'flete',
      confirmed: false,
      idempotency_key: first.idempotency_key,
    });
  });

  it('a first opening counts straight away', async () => {
    serveDrawer(server, null);
    server.route('GET', '/api/cash/opening-suggestion', {
      body: {
        expected_amount: null,
        previous_is_stale: false,
        previous_closed_at: null,
        previous_closed_by_name: null,
      },
    });
    const { user } = await showPage();
    await user.click(await screen.findByRole('button', { name: 'Abrir caja' }));
    const dialog = await screen.findByRole('dialog', { name: 'Abrir caja' });
    expect(
      await within(dialog).findByText('Es la primera apertura de esta caja. Cuenta el efectivo que hay y decláralo.'),
    ).toBeInTheDocument();
    expect(within(dialog).getByRole('textbox', { name: 'Notas (opcional)' })).toHaveAttribute(
      'placeholder',
      'Ej: Turno mañana',
    );
    expect(within(dialog).getByRole('button', { name: 'Abrir caja' })).toBeDisabled();
  });
});

describe('movements of the drawer', () => {
  it('records a withdrawal to the safe kept by the current user and prints its voucher, choosing the printer first', async () => {
    const session = openSession();
    serveDrawer(server, session);
    server.route('GET', '/api/users/sellers', {
      body: [
        { id: 7, full_name: 'Pedro Caja', role: 'cashier' },
        { id: 8, full_name: 'Ana Pérez', role: 'owner' },
      ],
    });
    server.route('POST', `/api/cash/sessions/${session.id}/movement`, { status: 201, body: { id: 91 } });
    server.route('GET', `/api/cash/sessions/${session.id}/movements/91/voucher.bin`, { body: VOUCHER });
    const jobs: Array<Record<string, unknown>> = [];
    const { user } = await showPage(cashier({ default_branch_id: BRANCH_WITHOUT_PRINTER }), {
      list_printers: () => ['POS-58', 'POS-80'],
      print_raw_bytes: (args) => {
        jobs.push(args);
        return 'Impreso';
      },
    });

    await user.click(await screen.findByRole('button', { name: 'Movimiento' }));
    const dialog = await screen.findByRole('dialog', { name: 'Registrar movimiento' });
    expect(within(dialog).getByRole('radio', { name: /Retiro/ })).toBeChecked();
    expect(within(dialog).getByRole('combobox', { name: '¿A dónde va?' })).toHaveValue('safe');
    expect(dialog).toHaveTextContent('Queda guardada. No hay nada más que confirmar después.');
    const keeper = within(dialog).getByRole('combobox', { name: '¿Quién lo guarda?' });
    await waitFor(() => expect(keeper).toHaveDisplayValue('Pedro Caja'));
    const register = within(dialog).getByRole('button', { name: 'Registrar' });
    expect(register).toBeDisabled();
    await user.type(within(dialog).getByRole('textbox', { name: 'Monto (CLP)' }), '25000');
    await user.type(within(dialog).getByRole('textbox', { name: 'Motivo (opcional)' }), ' sobre de la tarde ');
    await user.click(register);

    const chooser = await screen.findByRole('dialog', { name: 'Elige la impresora térmica' });
    expect(sentBodies(server, 'POST', `/api/cash/sessions/${session.id}/movement`)).toEqual([
      {
        kind: 'withdrawal',
        amount: 25_000,
        reason: 'sobre de la tarde',
        destination: 'safe',
        handed_to: 'Pedro Caja',
        handed_to_user_id: 7,
        recorded_by_person: null,
        recorded_by_person_id: null,
        idempotency_key: expect.any(String),
      },
    ]);
    await user.selectOptions(await within(chooser).findByRole('combobox'), 'POS-80');
    await user.click(within(chooser).getByRole('button', { name: 'Usar y guardar' }));
    expect(await screen.findByText('Voucher impreso.')).toBeInTheDocument();
    expect(jobs).toEqual([{ printerName: 'POS-80', bytes: Array.from(VOUCHER) }]);
    expect(localStorage.getItem('quelmora.thermal.printer')).toBe('POS-80');
  });

  it('asks the purpose of an expense and sends a deposit without destination', async () => {
    const session = openSession();
    serveDrawer(server, session);
    server.route('POST', `/api/cash/sessions/${session.id}/movement`, { status: 201, body: { id: 92 } });
    server.route('GET', `/api/cash/sessions/${session.id}/movements/92/voucher.bin`, { body: VOUCHER });
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:voucher');
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const { user } = await showPage(cashier({ is_local_account: true }));

    await user.click(await screen.findByRole('button', { name: 'Movimiento' }));
    const dialog = await screen.findByRole('dialog', { name: 'Registrar movimiento' });
    await user.type(within(dialog).getByRole('textbox', { name: 'Monto (CLP)' }), '3000');
    await user.selectOptions(within(dialog).getByRole('combobox', { name: '¿A dónde va?' }), 'Pago de un gasto');
    const purpose = within(dialog).getByRole('textbox', { name: '¿Qué gasto se pagó?' });
    expect(purpose).toHaveAttribute('placeholder', 'Ej: flete de la entrega a Machalí');
    expect(within(dialog).getByRole('button', { name: 'Registrar' })).toBeDisabled();
    // Nobody listed in the branch: the person is typed.
    await user.type(within(dialog).getByRole('textbox', { name: '¿Quién hizo el pago?' }), 'Verezu');

    await user.click(within(dialog).getByRole('radio', { name: /Depósito/ }));
    expect(within(dialog).queryByRole('combobox', { name: '¿A dónde va?' })).toBeNull();
    await user.click(within(dialog).getByRole('checkbox', { name: 'Lo registró otra persona' }));
    await user.type(within(dialog).getByRole('textbox', { name: '¿Quién lo registra?' }), ' Marta ');
    await user.click(within(dialog).getByRole('button', { name: 'Registrar' }));
    expect(await screen.findByText('Voucher descargado.')).toBeInTheDocument();
    expect(sentBodies(server, 'POST', `/api/cash/sessions/${session.id}/movement`)).toEqual([
      {
        kind: 'deposit',
        amount: 3000,
        reason: null,
        destination: null,
        handed_to: null,
        handed_to_user_id: null,
        recorded_by_person: 'Marta',
        recorded_by_person_id: null,
        idempotency_key: expect.any(String),
      },
    ]);
  });
});

describe('closings to review', () => {
  it('are shown to owners, who mark each done', async () => {
    serveDrawer(server, null);
    server.route('GET', '/api/cash/reviews', {
      body: [
        {
          session_id: 40,
          branch_name: 'Casa Matriz',
          closed_at: '2026-12-14T23:00:00Z',
          notes: 'vuelto mal dado',
          difference: -3000,
          pos_check: null,
          pos_terminal_total: null,
          card_sales: null,
          review_source: 'manual',
        },
        {
          session_id: 41,
          branch_name: 'Mall',
          closed_at: null,
          notes: null,
          difference: 0,
          pos_check: 'unverified',
          pos_terminal_total: null,
          card_sales: null,
          review_source: 'sweep',
        },
      ],
    });
    server.route('POST', '/api/cash/sessions/40/review-ack', { body: {} });
    const { user } = await showPage(owner());

    const banner = await screen.findByRole('region', { name: 'Cierres para revisar' });
    expect(banner).toHaveTextContent('Hay 2 turnos de caja para revisar');
    expect(banner).toHaveTextContent('Se marcaron al cerrar o los encontró la revisión automática.');
    await user.click(within(banner).getByRole('button', { name: 'Verlos' }));
    expect(banner).toHaveTextContent('Casa Matriz · 14-12 — Faltaron $3.000 en el cajón.');
    expect(banner).toHaveTextContent('“vuelto mal dado”');
    expect(banner).toHaveTextContent('Mall · turno abierto — No se pudo comprobar la tarjeta con la máquina.');
    await user.click(within(banner).getAllByRole('button', { name: 'Listo' })[0]);
    await waitFor(() => expect(banner).toHaveTextContent('Hay un turno de caja para revisar'));
    expect(sentBodies(server, 'POST', '/api/cash/sessions/40/review-ack')).toEqual([{ note: null }]);
    expect(server.requests.find((r) => r.path === '/api/cash/reviews')?.query.get('days')).toBe('30');
  });

  it('are not asked for by a cashier', async () => {
    serveDrawer(server, null);
    await showPage();
    await screen.findByRole('region', { name: 'En el cajón' });
    expect(server.requests.some((r) => r.path === '/api/cash/reviews')).toBe(false);
  });
});
