import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { Company } from '../core/api/auth';
import { fileTestServer, type RecordedRequest } from '../core/api/test-support';
import type { Account } from '../core/session/test-service';
import { accountWith, loadPrinting, renderWithSession, sentBodies } from './test-support';

const server = fileTestServer();

const json = (request: RecordedRequest) => JSON.parse(request.body.toString() || '{}');

/** The service's side of the page: what is saved is what the session reads back. */
function serveSettings(account: Account, categories: string[] = []) {
  server.route('GET', '/api/products/categories', { body: categories });
  server.route('PATCH', '/api/companies/me', (request) => {
    Object.assign(account.company, json(request));
    return { body: account.company };
  });
  for (const branch of account.branches) {
    server.route('PATCH', `/api/branches/${branch.id}`, (request) => {
      Object.assign(branch, json(request));
      return { body: branch };
    });
  }
}

async function openPage(company: Partial<Company>, printers: Record<number, string | null>, categories?: string[]) {
  const account = accountWith(company, printers);
  serveSettings(account, categories);
  const modules = await loadPrinting(server, { list_printers: () => ['POS-80', 'Oficina HP'] });
  await renderWithSession(server, account, modules, (m) => <m.printing.PrintingSettingsPage />);
  return account;
}

function section(title: string): HTMLElement {
  return screen.getByText(title).closest('details') as HTMLElement;
}

async function save(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole('button', { name: 'Guardar configuración' }));
  expect(await screen.findByText('Guardado')).toBeInTheDocument();
}

describe('the printing settings page', () => {
  it("shows a branch printer that is not on this computer as a text field with the other branch's note", async () => {
    await openPage({}, { 10: 'POS-80', 12: 'EPSON Mall' });
    const rows = section('Impresora de tickets por sucursal');

    const own = await within(rows).findByRole('combobox', { name: /Casa Matriz/ });
    expect(own).toHaveValue('POS-80');
    expect(within(rows).getByRole('textbox', { name: 'Mall' })).toHaveValue('EPSON Mall');
    expect(
      within(rows).getByText(
        'Esta impresora no está instalada en este computador (es de otra sucursal). Se guarda igual; debe coincidir EXACTO con el nombre en el PC de esa sucursal.',
      ),
    ).toBeInTheDocument();
    // The branch without a printer picks from this computer's list, asking each time by default.
    expect(within(rows).getByRole('combobox', { name: 'Bodega' })).toHaveValue('');
  });

  it.each([
    ['0', 48],
    ['100', 64],
  ])('stores "Ajuste fino" %s as %i columns', async (entry, columns) => {
    const user = userEvent.setup();
    await openPage({ ticket_paper_width: 42 }, { 10: 'POS-80' });
    const format = section('Formato base');

    const fine = await within(format).findByLabelText('Ajuste fino:');
    await user.clear(fine);
    await user.type(fine, entry);
    await user.tab();

    expect(fine).toHaveValue(columns);
    expect(within(format).getByLabelText('Ancho del papel')).toHaveValue('custom');
    expect(screen.getByText('Tienes cambios sin guardar.')).toBeInTheDocument();
    await save(user);
    const [body] = sentBodies(server, 'PATCH', '/api/companies/me');
    expect(body.ticket_paper_width).toBe(columns);
    // Nothing changed in the branches, so none of them was written.
    expect(server.requests.filter((r) => r.path.startsWith('/api/branches/'))).toHaveLength(0);
  });

  it('sends the custom label size only with "custom", and both measures as null with a preset', async () => {
    const user = userEvent.setup();
    await openPage({ label_size: 'small_38x25' }, {});
    const size = section('Impresora y tamaño de etiqueta');

    await user.selectOptions(within(size).getByLabelText('Tamaño de etiqueta'), 'custom');
    const width = within(size).getByLabelText('ancho ×');
    await user.clear(width);
    await user.type(width, '52.5');
    const height = within(size).getByLabelText('alto');
    await user.clear(height);
    await user.type(height, '300');
    await user.tab();
    await save(user);

    await user.selectOptions(within(size).getByLabelText('Tamaño de etiqueta'), 'medium_50x30');
    await save(user);

    const [custom, preset] = sentBodies(server, 'PATCH', '/api/companies/me');
    expect(custom).toMatchObject({ label_size: 'custom', label_custom_width_mm: 52.5, label_custom_height_mm: 200 });
    expect(preset).toMatchObject({
      label_size: 'medium_50x30',
      label_custom_width_mm: null,
      label_custom_height_mm: null,
    });
  });

  it('sends no category exceptions as null once the last one is removed', async () => {
    const user = userEvent.setup();
    await openPage({ label_category_overrides: { 'Oro 18k': ['name', 'measurement'] } }, {}, ['Anillos', 'Oro 18k']);
    const content = section('Contenido de la etiqueta');
    expect(await within(content).findByText('Oro 18k', { selector: 'strong' })).toBeInTheDocument();

    await user.click(within(content).getByRole('button', { name: 'Quitar excepción' }));
    expect(within(content).getByText('Sin excepciones: todas las categorías usan el default.')).toBeInTheDocument();
    await save(user);

    const [body] = sentBodies(server, 'PATCH', '/api/companies/me');
    expect(body.label_category_overrides).toBeNull();
    expect(body.label_default_fields).toEqual(['name', 'price', 'size']);
  });
});
