import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { fileTestServer } from '../core/api/test-support';
import { HIDDEN_BRANCHES_KEY } from './branchVisibility';
import { product } from './test-fixtures';
import { bodiesOf, cashier, listQueries, loadCatalogue, owner, renderCatalogue, serveCatalogue } from './test-support';

const server = fileTestServer();

async function showPage(account = owner(), entry = '/inventario') {
  const modules = await loadCatalogue(server);
  const view = await renderCatalogue(server, account, modules, (m) => <m.catalogue.InventoryPage />, entry);
  return { ...view, user: userEvent.setup() };
}

const row = (name: string) => screen.getByText(name, { selector: '.inv-name__name' }).closest('tr') as HTMLElement;

function toastText() {
  return document.querySelector('.toast')?.textContent ?? '';
}

/** The toast, given the time a loaded machine needs for the calls before it. */
function expectToast(text: string) {
  return waitFor(() => expect(toastText()).toBe(text), { timeout: 5000 });
}

describe('the inventory list', () => {
  it('asks the service for the page with the filters, the search and the visible branches', async () => {
    localStorage.setItem(HIDDEN_BRANCHES_KEY, '[11]');
    serveCatalogue(server, [product()], { total: 250, pages: 3, hiddenHere: 2 });
    const { user, location } = await showPage(owner(), '/inventario?q=anillo');

    await screen.findByText('Anillo de plata');
    expect(listQueries(server).at(-1)).toEqual({ scope: 'all', q: 'anillo', branches: '10,12' });
    expect(screen.getByRole('note')).toHaveTextContent(
      'Viendo solo Casa Matriz y Mall 2 productos no tienen stock acá y quedaron fuera de la lista.',
    );
    expect(screen.getByText('Mostrando 1–1 de 250')).toBeInTheDocument();
    expect(screen.getByText('Página 1 de 3')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Siguiente' }));
    await waitFor(() => expect(listQueries(server).at(-1)).toMatchObject({ page: '2' }));
    await user.selectOptions(screen.getByRole('combobox', { name: 'Ordenar:' }), 'priceAsc');
    await waitFor(() =>
      expect(listQueries(server).at(-1)).toEqual({ scope: 'all', q: 'anillo', branches: '10,12', sort: 'priceAsc' }),
    );
    await user.click(screen.getByRole('button', { name: 'Cadenas' }));
    await user.selectOptions(screen.getByRole('combobox', { name: 'Mostrar' }), 'no_stock');
    await waitFor(() =>
      expect(listQueries(server).at(-1)).toEqual({
        scope: 'all',
        q: 'anillo',
        category: 'Cadenas',
        show: 'no_stock',
        branches: '10,12',
        sort: 'priceAsc',
      }),
    );

    await user.click(screen.getByRole('button', { name: 'Ver todas las sucursales' }));
    await waitFor(() => expect(listQueries(server).at(-1)?.branches).toBeUndefined());
    expect(localStorage.getItem(HIDDEN_BRANCHES_KEY)).toBeNull();

    const field = screen.getByRole('searchbox', { name: 'Buscar en el inventario' });
    await user.clear(field);
    await user.type(field, 'aro');
    expect(location()).toBe('/inventario?q=aro');
    // Requests of quick keystrokes may arrive in any order; the last one typed is among them.
    await waitFor(() => expect(listQueries(server).map((query) => query.q)).toContain('aro'));
    await user.clear(field);
    expect(location()).toBe('/inventario');
  });

  it('shows a shop without products how to start', async () => {
    serveCatalogue(server, [], { counts: { active: 0, archived: 0 } });
    const { user, location } = await showPage();
    expect(await screen.findByRole('heading', { name: 'Aún no tienes productos' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Importar desde otro sistema' }));
    expect(location()).toBe('/inventario/importar');
  });

  it('says when nothing matches, offering the hidden branches when they hold matches', async () => {
    localStorage.setItem(HIDDEN_BRANCHES_KEY, '[11,12]');
    serveCatalogue(server, [], { total: 0, hiddenHere: 3, counts: { active: 4, archived: 0 } });
    await showPage();
    expect(
      await screen.findByText(
        'Nada de esto tiene stock en Casa Matriz, pero hay 3 productos que coinciden en las sucursales que desmarcaste.',
      ),
    ).toBeInTheDocument();
  });

  it('shows "No se pudo cargar el catálogo." with a retry when the list fails', async () => {
    serveCatalogue(server, [product()]);
    // Every load fails until the retry: under StrictMode the screen may load twice at first.
    let failing = true;
    server.route('GET', '/api/products', () =>
      failing
        ? { status: 500, body: { detail: 'caído' } }
        : { body: { items: [product()], total: 1, page: 1, page_size: 100, pages: 1, hidden_here: 0, categories: [] } },
    );
    const { user } = await showPage();
    expect(await screen.findByText('No se pudo cargar el catálogo.', {}, { timeout: 5000 })).toBeInTheDocument();
    failing = false;
    await user.click(screen.getByRole('button', { name: 'Reintentar' }));
    expect(await screen.findByText('Anillo de plata')).toBeInTheDocument();
  });

  it('lets a cashier print labels but not edit in place', async () => {
    serveCatalogue(server, [product()]);
    await showPage(cashier());
    await screen.findByText('Anillo de plata');
    expect(screen.queryByRole('button', { name: /^Editar nombre/ })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Desactivar' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Imprimir etiqueta (abre diálogo del navegador)' })).toBeEnabled();
    expect(listQueries(server).at(-1)).toEqual({ scope: 'all' });
  });
});

describe('editing in place', () => {
  it('saves a price on Enter, merges the answer and says so', async () => {
    serveCatalogue(server, [product()]);
    server.route('PATCH', '/api/products/41', { body: product({ price: 15_990 }) });
    const { user } = await showPage();
    await screen.findByText('Anillo de plata');
    await user.click(within(row('Anillo de plata')).getByRole('button', { name: 'Editar precio: $12.990' }));
    const field = screen.getByRole('textbox', { name: 'Precio de Anillo de plata' });
    await user.clear(field);
    await user.type(field, '$15.99O0{Enter}');
    expect(bodiesOf(server, 'PATCH', '/api/products/41')).toEqual([{ price: 15_990 }]);
    expect(await screen.findByRole('button', { name: 'Editar precio: $15.990' })).toHaveTextContent('$15.990');
    expect(toastText()).toBe('Precio actualizado: $15.990.');
  });

  it.each([
    ['an emptied price and Enter', 'price', '{Enter}'],
    ['Escape', 'price', '999{Escape}'],
    ['leaving the field', 'name', 'Otro nombre{Tab}'],
    ['an unchanged name', 'name', '{Enter}'],
  ])('sends nothing after %s', async (_case, field, keys) => {
    serveCatalogue(server, [product()]);
    const { user } = await showPage();
    await screen.findByText('Anillo de plata');
    const name = field === 'price' ? 'Editar precio: $12.990' : 'Editar nombre: Anillo de plata';
    await user.click(screen.getByRole('button', { name }));
    const input = screen.getByRole('textbox', {
      name: field === 'price' ? 'Precio de Anillo de plata' : 'Nombre de Anillo de plata',
    });
    if (field === 'price') await user.clear(input);
    await user.type(input, keys);
    await waitFor(() => expect(screen.queryByRole('textbox', { name: /de Anillo de plata$/ })).toBeNull());
    expect(bodiesOf(server, 'PATCH', '/api/products/41')).toEqual([]);
    expect(screen.getByRole('button', { name: 'Editar precio: $12.990' })).toHaveTextContent('$12.990');
  });

  it('keeps an emptied name open with a message, and a refused save open with the service’s words', async () => {
    serveCatalogue(server, [product()]);
    server.route('PATCH', '/api/products/41', {
      status: 409,
      body: { detail: 'Ya existe un producto con el SKU AN-99.' },
    });
    const { user } = await showPage();
    await screen.findByText('Anillo de plata');
    await user.click(screen.getByRole('button', { name: 'Editar nombre: Anillo de plata' }));
    const name = screen.getByRole('textbox', { name: 'Nombre de Anillo de plata' });
    await user.clear(name);
    await user.type(name, '{Enter}');
    expect(toastText()).toBe('El nombre no puede quedar vacío.');
    expect(name).toBeInTheDocument();
    await user.type(name, '{Escape}');

    await user.click(screen.getByRole('button', { name: 'Editar SKU: AN-12' }));
    const sku = screen.getByRole('textbox', { name: 'SKU de Anillo de plata' });
    await user.clear(sku);
    await user.type(sku, 'AN-99{Enter}');
    await expectToast('Ya existe un producto con el SKU AN-99.');
    expect(sku).toHaveValue('AN-99');
  });

  it('applies the suggested price of a product priced 0: 900 at 10% is $990', async () => {
    serveCatalogue(server, [product({ price: 0, cost: 900 })]);
    server.route('PATCH', '/api/products/41', { body: product({ price: 990, cost: 900 }) });
    const { user } = await showPage();
    const suggestion = await screen.findByRole('button', { name: 'Sugerido: $990' });
    expect(suggestion).toHaveAttribute('title', 'Aplica costo × margen y redondea a $X.990');
    await user.click(suggestion);
    await expectToast('Precio aplicado a Anillo de plata: $990.');
    expect(bodiesOf(server, 'PATCH', '/api/products/41')).toEqual([{ price: 990 }]);
  });
});

describe('archiving and deleting', () => {
  it('archives after confirming, and reloads', async () => {
    serveCatalogue(server, [product()]);
    server.route('DELETE', '/api/products/41', { status: 204 });
    const { user } = await showPage();
    await screen.findByText('Anillo de plata');
    const loads = listQueries(server).length;
    await user.click(screen.getByRole('button', { name: 'Desactivar' }));
    const dialog = screen.getByRole('dialog', { name: 'Archivar producto' });
    expect(dialog).toHaveTextContent(
      '"Anillo de plata" dejará de aparecer en el catálogo activo. Puedes reactivarlo más tarde desde la vista "Archivados".',
    );
    await user.click(within(dialog).getByRole('button', { name: 'Sí, archivar' }));
    await expectToast('Producto archivado.');
    // The reload follows the toast; it may still be on its way.
    await waitFor(() => expect(listQueries(server).length).toBeGreaterThan(loads));
  });

  it('asks twice before deleting a product with history, naming it', async () => {
    serveCatalogue(server, [product({ is_active: false })]);
    server.route('GET', '/api/products/41/delete-impact', { body: { sales_count: 1, transfers_count: 2 } });
    server.route('DELETE', '/api/products/41/permanent', { status: 204 });
    const { user } = await showPage();
    await user.click(await screen.findByRole('button', { name: 'Borrar definitivamente' }));
    const first = await screen.findByRole('dialog', { name: 'Producto con historial' });
    expect(first).toHaveTextContent('"Anillo de plata" tiene 1 venta y 2 traspasos registrados.');
    await user.click(within(first).getByRole('button', { name: 'Sí, entiendo y quiero continuar' }));
    const last = await screen.findByRole('dialog', { name: 'Última confirmación' });
    expect(server.requests.some((r) => r.method === 'DELETE')).toBe(false);
    await user.click(within(last).getByRole('button', { name: 'Sí, borrar ahora' }));
    await expectToast('"Anillo de plata" borrado definitivamente.');
  });

  it('restores an archived product', async () => {
    serveCatalogue(server, [product({ is_active: false })]);
    server.route('PATCH', '/api/products/41', { body: product() });
    const { user } = await showPage();
    await user.click(await screen.findByRole('button', { name: 'Reactivar' }));
    await expectToast('"Anillo de plata" reactivado.');
    expect(bodiesOf(server, 'PATCH', '/api/products/41')).toEqual([{ is_active: true }]);
  });
});

describe('the detail dialog', () => {
  it('opens from the "open" address parameter and removes it on closing', async () => {
    serveCatalogue(server, [product()]);
    server.route('GET', '/api/products/41', { body: product({ cost: 6000, price: 12_000 }) });
    const { user, location } = await showPage(owner(), '/inventario?open=41');
    const dialog = await screen.findByRole('dialog', { name: 'Detalle del producto' });
    await within(dialog).findByText('Anillo de plata');
    expect(dialog).toHaveTextContent('margen 50%');
    expect(dialog).toHaveTextContent('Casa Matriz5 unidadesumbral: 2');
    await user.click(within(dialog).getByRole('button', { name: 'Cerrar' }));
    expect(location()).toBe('/inventario');
  });
});
