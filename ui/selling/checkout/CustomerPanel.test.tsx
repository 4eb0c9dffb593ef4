import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { Company } from '../../core/api';
import { cashierAccount, renderSignedIn, withSalesService } from '../test-render';
import { CustomerPanel } from './CustomerPanel';
import { type Customer, type DocumentData, EMPTY_DOCUMENT } from './types';

vi.setConfig({ testTimeout: 20_000 });

const ctx = withSalesService();

function Host({ company }: { company: Company }) {
  const [customer, setCustomer] = useState<Customer | null>(null);
  const [document, setDocument] = useState<DocumentData>(EMPTY_DOCUMENT);
  return (
    <>
      <CustomerPanel
        company={company}
        sellerId={3}
        customer={customer}
        document={document}
        onDocument={(patch) => setDocument((d) => ({ ...d, ...patch }))}
        onLink={(linked) => {
          setCustomer(linked);
          setDocument((d) => ({ ...d, rut: linked.rut ?? '', name: linked.full_name }));
        }}
        onUnlink={() => setCustomer(null)}
      />
      <output data-testid="document">{JSON.stringify(document)}</output>
    </>
  );
}

async function open(company: Partial<Company> = {}) {
  const account = cashierAccount(company);
  await renderSignedIn(ctx.server, account, <Host company={account.company} />);
  return userEvent.setup();
}

describe('the customer of the sale', () => {
  it('nothing found: the query goes into the new customer, whose wrong check digit is offered corrected', async () => {
    ctx.server.route('GET', '/api/customers/search', { body: [] });
    ctx.server.route('POST', '/api/customers', (request) => ({
      status: 201,
      body: { id: 51, ...JSON.parse(request.body.toString()), purchase_count: 3, points_balance: 80 },
    }));
    const user = await open({
      dte_enabled: true,
      customer_field_defs: [
        { key: 'talla', label: 'Talla de anillo', type: 'text', show_in_pos: true },
        { key: 'rubro', label: 'Rubro', type: 'text', show_in_pos: false },
      ],
      customer_capture_tips: ['Pregúntale por su talla'],
    });
    expect(
      screen.getByText(
        (_, node) => node?.textContent === 'Por defecto, la boleta se emite a consumidor final (sin RUT).',
      ),
    ).toBeInTheDocument();

    await user.type(screen.getByRole('searchbox', { name: 'Cliente' }), '12.345.678-9');
    expect(await screen.findByText('No se encontró ningún cliente con "12.345.678-9".')).toBeInTheDocument();
    const search = ctx.server.requests.find((r) => r.path === '/api/customers/search');
    expect(search?.query.get('q')).toBe('12.345.678-9');
    expect(search?.query.get('limit')).toBe('8');

    await user.click(screen.getByRole('button', { name: 'Registrar como cliente nuevo' }));
    const dialog = screen.getByRole('dialog', { name: 'Registrar cliente nuevo' });
    expect(within(dialog).getByRole('textbox', { name: /RUT/ })).toHaveValue('12.345.678-9');
    expect(within(dialog).getByText('Pregúntale por su talla')).toBeInTheDocument();
    expect(within(dialog).getByRole('textbox', { name: 'Talla de anillo' })).toBeInTheDocument();
    expect(within(dialog).queryByRole('textbox', { name: 'Rubro' })).not.toBeInTheDocument();
    expect(within(dialog).getByText('Escribe al menos el nombre para continuar.')).toBeInTheDocument();

    await user.type(within(dialog).getByRole('textbox', { name: 'Nombre *' }), '  Ana Rojas ');
    expect(
      within(dialog).getByText('El RUT no cuadra. Aplica la corrección de arriba ↑ o guárdalo sin RUT.'),
    ).toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: 'Guardar sin RUT' })).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'Usar 12.345.678-5 (corrige el dígito)' }));
    expect(within(dialog).getByRole('textbox', { name: /RUT/ })).toHaveValue('12.345.678-5');
    await user.type(within(dialog).getByRole('textbox', { name: 'Teléfono' }), '9 8765 4321');
    await user.type(within(dialog).getByRole('textbox', { name: 'Talla de anillo' }), '14');
    await user.click(within(dialog).getByRole('checkbox', { name: 'Acepta recibir cupones y promociones' }));
    await user.click(within(dialog).getByRole('button', { name: 'Crear y vincular' }));

    const card = await screen.findByRole('region', { name: 'Cliente vinculado' });
    expect(card).toHaveTextContent('Ana Rojas');
    expect(card).toHaveTextContent('RUT 12.345.678-5');
    // A new customer has no purchase history yet, whatever the answer says.
    expect(card).not.toHaveTextContent('compras anteriores');
    const body = JSON.parse(ctx.server.requests.find((r) => r.path === '/api/customers')?.body.toString() ?? '{}');
    expect(body).toEqual({
      full_name: 'Ana Rojas',
      rut: '12.345.678-5',
      phone: '+56987654321',
      email: null,
      birthday: null,
      custom_fields: { talla: '14' },
      opt_in_marketing: true,
      consent_source: 'pos',
      attended_by_user_id: 3,
    });
    expect(JSON.parse(screen.getByTestId('document').textContent ?? '{}')).toMatchObject({
      rut: '12.345.678-5',
      name: 'Ana Rojas',
    });
  });

  it('an unreadable RUT is saved without it; a refusal keeps the dialog with the service’s words', async () => {
    ctx.server.route('GET', '/api/customers/search', { body: [{ id: 8, full_name: 'Otra Persona', rut: null }] });
    let calls = 0;
    ctx.server.route('POST', '/api/customers', (request) => {
      calls += 1;
      if (calls === 1) return { status: 422, body: { detail: 'Ya existe un cliente con ese correo.' } };
      return { status: 201, body: { id: 52, ...JSON.parse(request.body.toString()) } };
    });
    const user = await open();
    await user.type(screen.getByRole('searchbox', { name: 'Cliente' }), 'pe');
    await user.click(await screen.findByRole('button', { name: 'Registrar cliente nuevo' }));
    const dialog = screen.getByRole('dialog', { name: 'Registrar cliente nuevo' });
    expect(within(dialog).getByRole('textbox', { name: 'Nombre *' })).toHaveValue('pe');
    await user.type(within(dialog).getByRole('textbox', { name: /RUT/ }), '1K3456785');
    expect(within(dialog).getByText('RUT inválido. Revisa el cuerpo.')).toBeInTheDocument();
    expect(within(dialog).getByText('El RUT no cuadra. Revísalo o guárdalo sin RUT.')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'Guardar sin RUT' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('Ya existe un cliente con ese correo.');
    expect(within(dialog).getByRole('textbox', { name: 'Nombre *' })).toHaveValue('pe');
    await user.click(within(dialog).getByRole('button', { name: 'Guardar sin RUT' }));
    expect(await screen.findByRole('region', { name: 'Cliente vinculado' })).toHaveTextContent('Sin RUT');
    const bodies = ctx.server.requests
      .filter((r) => r.path === '/api/customers')
      .map((r) => JSON.parse(r.body.toString()));
    expect(bodies.map((b) => b.rut)).toEqual([null, null]);
  });

  it('an invoice opens the document editor with its required fields and warns about a wrong RUT', async () => {
    const user = await open({ dte_enabled: true, factura_enabled: true });
    await user.click(screen.getByRole('button', { name: 'Factura' }));
    expect(screen.getByRole('textbox', { name: 'RUT empresa (requerido)' })).toBeInTheDocument();
    for (const label of [
      'Razón social (requerido)',
      'Giro (requerido)',
      'Dirección (requerido)',
      'Comuna (requerido)',
    ]) {
      expect(screen.getByRole('textbox', { name: label })).toBeInTheDocument();
    }
    await user.type(screen.getByRole('textbox', { name: 'RUT empresa (requerido)' }), '76.086.428-4');
    expect(screen.getByText('RUT inválido. Revisa el dígito verificador (ej: 12.345.678-5).')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Boleta' }));
    // Typed data without a linked customer keeps the editor open, now for a receipt.
    expect(screen.getByRole('textbox', { name: 'RUT (ej: 12.345.678-9)' })).toHaveValue('76.086.428-4');
    expect(screen.queryByRole('textbox', { name: 'Giro (requerido)' })).not.toBeInTheDocument();
  });
});
