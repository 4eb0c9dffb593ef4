import { act, fireEvent, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { STAFF } from '../core/session/test-service';
import { SalesPage } from './SalesPage';
import { product, stock } from './test-fixtures';
import {
  type Account,
  COUNTER_BRANCH,
  cashierAccount,
  ownerAccount,
  renderSignedIn,
  type ServiceData,
  serveCounter,
  withSalesService,
} from './test-render';
import type { PosCatalog } from './types';

// A whole page drawn under strict mode in this document model is slow on a busy two-core machine.
vi.setConfig({ testTimeout: 20_000 });

const ctx = withSalesService();

const aceite = product({
  name: 'Aceite Maravilla 1 L',
  sku: 'ACE-1',
  barcode: '7801234567890',
  price: 2990,
  stocks: [stock(COUNTER_BRANCH, 5)],
});
const cafe = product({ name: 'Café de Grano', sku: 'CAF-1', price: 8990, stocks: [stock(COUNTER_BRANCH, 3)] });
const queso = product({
  name: 'Queso Mantecoso',
  sku: 'QSO-1',
  sale_mode: 'bulk',
  sale_unit: 'kg',
  price: 1000,
  stocks: [stock(COUNTER_BRANCH, 2.5)],
});
const vela = product({ name: 'Vela aromática', sku: 'VEL-1', price: 1500, stocks: [stock(COUNTER_BRANCH, 0)] });
const lampara = product({ name: 'Lámpara de mesa', sku: 'OLD-9', is_active: false });
const CATALOG: PosCatalog = { products: [aceite, cafe, queso, vela], archived: [lampara], variant_groups: [] };

async function openCounter(account: Account, data: ServiceData = {}, props: Parameters<typeof SalesPage>[0] = {}) {
  serveCounter(ctx.server, { catalog: CATALOG, ...data });
  const view = await renderSignedIn(ctx.server, account, <SalesPage {...props} />);
  const field = await screen.findByPlaceholderText('Pistolear o buscar por SKU, nombre, código…');
  await screen.findByText(/Aceite Maravilla/);
  return { ...view, field: field as HTMLInputElement, user: userEvent.setup() };
}

/** A tile of the grid by the text it shows (marks split a name in pieces for the accessible name). */
async function findTile(text: string): Promise<HTMLElement> {
  return vi.waitFor(() => {
    const found = [...document.querySelectorAll<HTMLElement>('.sales-grid .sales-tile')].find((tile) =>
      tile.textContent?.includes(text),
    );
    if (!found) throw new Error(`no tile shows ${text}`);
    return found;
  });
}

const cart = () => within(screen.getByRole('complementary', { name: 'Carrito' }));
const charge = () => cart().getByRole('button', { name: /^Cobrar|Procesando/ });

describe('finding and scanning', () => {
  it('a scanner typing a label fast adds the line without Enter, and the field is ready for the next', async () => {
    const { field } = await openCounter(cashierAccount());
    expect(field).toHaveFocus();

    // Every character its own change, as a scanner types.
    const label = '7801234567890';
    for (let i = 1; i <= label.length; i++) fireEvent.change(field, { target: { value: label.slice(0, i) } });

    expect(await cart().findByText('Aceite Maravilla 1 L')).toBeInTheDocument();
    expect(field.value).toBe('');
    expect(cart().getByText('$2.990 c/u')).toBeInTheDocument();
    expect(charge()).toHaveTextContent('Cobrar $2.990');
  });

  it('a label printed with the right check digit finds the product stored with a wrong one, and says so', async () => {
    const { field, user } = await openCounter(cashierAccount());
    await user.type(field, '7801234567894{Enter}');
    expect(await screen.findByText('Se agregó Aceite Maravilla 1 L, con la etiqueta antigua.')).toBeInTheDocument();
    expect(cart().getByText('Aceite Maravilla 1 L')).toBeInTheDocument();
    // Typing clears the notice.
    await user.type(field, 'c');
    expect(screen.queryByText(/con la etiqueta antigua/)).not.toBeInTheDocument();
  });

  it('a search without accents finds the accented product and marks what matched', async () => {
    const { field, user } = await openCounter(cashierAccount());
    await user.type(field, 'cafe');
    const tile = await findTile('Café de Grano');
    expect(within(tile).getByText('Café', { selector: 'mark' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /Aceite/ })).not.toBeInTheDocument();
    await user.click(tile);
    expect(cart().getByText('Café de Grano')).toBeInTheDocument();
  });

  it('Enter with nothing found, an archived code and an exchange ticket each say what happened', async () => {
    const onExchange = vi.fn();
    const { field, user } = await openCounter(cashierAccount(), {}, { onExchange });
    await user.type(field, 'zzz{Enter}');
    expect(screen.getByRole('alert')).toHaveTextContent('No se encontró producto con código "zzz"');

    await user.clear(field);
    await user.type(field, 'OLD-9{Enter}');
    expect(screen.getByRole('alert')).toHaveTextContent(
      '"Lámpara de mesa" está archivado. Reactívalo desde Inventario para poder venderlo.',
    );
    expect(field.value).toBe('');

    await user.type(field, 'qlx-120{Enter}');
    expect(onExchange).toHaveBeenCalledWith(120);
    expect(field.value).toBe('');
  });

  it('scans read while the catalogue is still loading are kept and resolved in order once it arrives', async () => {
    serveCounter(ctx.server, {});
    let release = () => {};
    const arrived = new Promise<void>((resolve) => {
      release = resolve;
    });
    ctx.server.route('GET', '/api/products/pos-catalog', async () => {
      await arrived;
      return { body: CATALOG };
    });
    await renderSignedIn(ctx.server, cashierAccount(), <SalesPage />);
    const field = screen.getByPlaceholderText('Pistolear o buscar por SKU, nombre, código…') as HTMLInputElement;
    const user = userEvent.setup();
    const scanWithoutEnter = async (text: string) => {
      for (let i = 1; i <= text.length; i++) fireEvent.change(field, { target: { value: text.slice(0, i) } });
      await vi.waitFor(() => expect(field.value).toBe(''));
    };

    // A scanner that sends Enter, one that does not, the first label again, and a word being typed.
    await user.type(field, 'CAF-1{Enter}');
    expect(field.value).toBe('');
    expect(screen.getByText('Cargando el catálogo: CAF-1 se agrega apenas esté listo.')).toBeInTheDocument();
    await scanWithoutEnter('7801234567890');
    await user.type(field, '7801234567890{Enter}');
    await scanWithoutEnter('aceit');
    expect(
      screen.getByText('Cargando el catálogo: los 4 códigos leídos se agregan apenas esté listo.'),
    ).toBeInTheDocument();
    expect(cart().getByText('Aún no hay líneas. Elige un producto o usa Venta libre.')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();

    release();
    await vi.waitFor(() =>
      expect(
        cart()
          .getAllByRole('listitem')
          .map((line) => line.querySelector('.sales-line__name')?.textContent),
      ).toEqual(['Café de Grano', 'Aceite Maravilla 1 L']),
    );
    const oil = cart().getByText('Aceite Maravilla 1 L').closest('li') as HTMLElement;
    expect(within(oil).getByRole('status', { name: 'Cantidad' })).toHaveTextContent('2');
    expect(charge()).toHaveTextContent('Cobrar $14.970');
    // What was only a search comes back to the field: nothing typed is lost.
    expect(field.value).toBe('aceit');
    expect(screen.queryByText(/Cargando el catálogo/)).not.toBeInTheDocument();
  });

  it('with an archived code typed, the empty grid names the product', async () => {
    const { field, user } = await openCounter(cashierAccount());
    await user.type(field, 'old-9');
    expect(await screen.findByText('Lámpara de mesa')).toBeInTheDocument();
    expect(screen.getByText('Está archivado. Reactívalo desde Inventario para poder venderlo.')).toBeInTheDocument();
  });
});

describe('the cart', () => {
  it('a bulk product is sold by weight, priced in whole pesos from thousandths', async () => {
    const { field, user } = await openCounter(cashierAccount());
    await user.click(screen.getByRole('button', { name: /Queso Mantecoso/ }));
    const dialog = await screen.findByRole('dialog', { name: 'Queso Mantecoso' });
    expect(within(dialog).getByText('2,50 kg')).toBeInTheDocument(); // available here
    await user.type(within(dialog).getByRole('textbox'), '3');
    expect(within(dialog).getByRole('alert')).toHaveTextContent(
      'Solo hay 2,50 kg en esta sucursal. No puedes vender más que eso.',
    );
    expect(within(dialog).getByRole('button', { name: 'Agregar al carro' })).toBeDisabled();

    await user.clear(within(dialog).getByRole('textbox'));
    await user.type(within(dialog).getByRole('textbox'), '1,005');
    expect(within(dialog).getByText('$1.005')).toBeInTheDocument();
    await user.keyboard('{Enter}');

    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(cart().getByText('$1.000/kg · 1,005 kg')).toBeInTheDocument();
    expect(charge()).toHaveTextContent('Cobrar $1.005');
    expect(field).toHaveFocus();
  });

  it('a product the system has none of is sold once the seller confirms having it', async () => {
    const { user } = await openCounter(cashierAccount());
    await user.type(screen.getByRole('textbox', { name: 'Buscar productos' }), 'vela');
    const tile = await findTile('Vela aromática');
    expect(within(tile).getByText('Sin stock')).toBeInTheDocument();
    await user.click(tile);

    const dialog = screen.getByRole('dialog', { name: 'El sistema no registra unidades' });
    expect(dialog).toHaveTextContent('De Vela aromática no queda ninguna según Quelmora.');
    await user.click(within(dialog).getByRole('button', { name: 'Sí, la tengo — vender' }));

    expect(cart().getByText('Sin stock en sistema')).toBeInTheDocument();
    await user.click(cart().getByRole('button', { name: 'Agregar una unidad' }));
    expect(cart().getByRole('status', { name: 'Cantidad' })).toHaveTextContent('2');
  });

  it('discounts, totals with the IVA share and "Limpiar carrito"', async () => {
    const { user } = await openCounter(cashierAccount());
    await user.click(screen.getByRole('button', { name: /Café de Grano/ }));
    await user.click(screen.getByRole('button', { name: /Aceite Maravilla/ }));
    expect(charge()).toHaveTextContent('Cobrar $11.980');
    expect(cart().getByText('Neto').nextSibling).toHaveTextContent('$10.067');
    expect(cart().getByText('IVA (19%)').nextSibling).toHaveTextContent('$1.913');
    expect(cart().queryByText('Subtotal')).not.toBeInTheDocument();

    await user.click(cart().getByRole('button', { name: '% Agregar descuento al total' }));
    await user.click(cart().getAllByRole('button', { name: '%' })[0]);
    await user.type(cart().getByRole('spinbutton', { name: 'Descuento al total' }), '10');
    expect(cart().getByText('Subtotal').nextSibling).toHaveTextContent('$11.980');
    expect(cart().getByText('Descuento (10%)').nextSibling).toHaveTextContent('−$1.198');
    expect(charge()).toHaveTextContent('Cobrar $10.782');

    await user.click(cart().getByRole('button', { name: 'Limpiar carrito' }));
    expect(cart().getByText('Aún no hay líneas. Elige un producto o usa Venta libre.')).toBeInTheDocument();
    expect(charge()).toBeDisabled();
    expect(cart().queryByRole('button', { name: /descuento al total/ })).not.toBeInTheDocument();
  });

  it('money discounts are whole pesos typed with thousands separators; the body sends them as such', async () => {
    ctx.server.route('GET', '/api/cash/current', { body: { id: 5 } });
    ctx.server.route('POST', '/api/sales', { status: 422, body: { detail: 'Revisa la venta.' } });
    const { user } = await openCounter(cashierAccount());
    await user.click(screen.getByRole('button', { name: /Café de Grano/ }));
    const line = cart().getByText('Café de Grano').closest('li') as HTMLElement;
    await user.click(within(line).getByRole('button', { name: '% Agregar descuento' }));
    const lineDiscount = within(line).getByRole('textbox', { name: 'Descuento de Café de Grano' });
    await user.type(lineDiscount, '1.500');
    expect(lineDiscount).toHaveValue('1.500');
    expect(within(line).getByText('Línea queda en $7.490')).toBeInTheDocument();

    await user.click(cart().getByRole('button', { name: '% Agregar descuento al total' }));
    await user.type(cart().getByRole('textbox', { name: 'Descuento al total' }), '$2.000,-');
    expect(cart().getByText('Descuento al total', { selector: 'dt' }).nextSibling).toHaveTextContent('−$2.000');
    expect(charge()).toHaveTextContent('Cobrar $5.490');

    await user.click(charge());
    await user.click(screen.getByRole('button', { name: 'Confirmar cobro' }));
    await screen.findByText('Revisa la venta.');
    const [body] = ctx.bodies('/api/sales') as Array<Record<string, unknown>>;
    expect(body).toMatchObject({ discount_value: 2000, discount_type: 'amount' });
    expect((body.items as unknown[])[0]).toMatchObject({ discount_value: 1500, discount_type: 'amount' });
  });

  it('the seller must be chosen before charging, and then the charge dialog opens for the total', async () => {
    const sellers = [
      { id: 3, full_name: 'Zoe Rivas', role: 'cashier' },
      { id: 7, full_name: 'Álvaro Díaz', role: 'owner' },
    ];
    const { user } = await openCounter(cashierAccount(), { sellers });
    const select = await cart().findByRole('combobox', { name: 'Atiende' });
    expect([...(select as HTMLSelectElement).options].map((o) => o.textContent)).toEqual([
      'Selecciona quién atiende…',
      'Álvaro Díaz (Admin)',
      'Zoe Rivas',
    ]);
    await user.click(screen.getByRole('button', { name: /Aceite Maravilla/ }));
    await user.click(charge());
    expect(screen.getByRole('alert')).toHaveTextContent('Selecciona quién atendió antes de cobrar.');
    expect(select).toHaveAttribute('aria-invalid', 'true');
    expect(screen.queryByRole('dialog', { name: 'Cobrar' })).not.toBeInTheDocument();

    await user.selectOptions(select, '3');
    await user.click(charge());
    const dialog = screen.getByRole('dialog', { name: 'Cobrar' });
    expect(within(dialog).getByRole('combobox', { name: 'Método 1' })).toHaveValue('card');
    expect(within(dialog).getByRole('textbox', { name: 'Monto 1' })).toHaveValue('2.990');
  });

  it('in "preselected" mode the signed-in seller is chosen; the day counter counts today’s sales', async () => {
    const sellers = [
      { id: 3, full_name: 'Zoe Rivas', role: 'cashier' },
      { id: 7, full_name: 'Pedro Caja', role: 'cashier' },
    ];
    await openCounter(cashierAccount({ seller_selection_mode: 'preselected' }), { sellers, todayCount: 4 });
    await vi.waitFor(() => expect(cart().getByRole('combobox', { name: 'Atiende' })).toHaveValue('7'));
    expect(await cart().findByText('Venta #5 del día')).toBeInTheDocument();
  });

  it('an open line for a cashier is held to what their maximum leaves', async () => {
    const company = { open_sale_policy: 'cashier', open_sale_cashier_max_amount: 50000 };
    const { user } = await openCounter(cashierAccount(company));
    await user.click(cart().getByRole('button', { name: 'Venta libre' }));
    let dialog = screen.getByRole('dialog', { name: 'Venta libre' });
    expect(within(dialog).getByRole('textbox', { name: 'Descripción' })).toHaveValue('Venta');
    expect(dialog).toHaveTextContent('IVA incluido. Disponible en esta venta: $50.000');
    await user.type(within(dialog).getByRole('textbox', { name: 'Monto final' }), '30000');
    await user.click(within(dialog).getByRole('button', { name: 'Agregar' }));
    expect(cart().getByText('No mueve inventario')).toBeInTheDocument();

    await user.click(cart().getByRole('button', { name: 'Venta libre' }));
    dialog = screen.getByRole('dialog', { name: 'Venta libre' });
    expect(dialog).toHaveTextContent('Disponible en esta venta: $20.000');
    await user.type(within(dialog).getByRole('textbox', { name: 'Monto final' }), '20001');
    await user.click(within(dialog).getByRole('button', { name: 'Agregar' }));
    expect(within(dialog).getByRole('alert')).toHaveTextContent('El monto no puede superar $20.000.');
  });

  it('suggestions are asked for the cart’s products 300 ms after it changes, and a tap adds one', async () => {
    const suggestions = [{ key: 'destacados', label: 'Lo que más se lleva', products: [cafe] }];
    const { user } = await openCounter(ownerAccount(), { suggestions });
    await user.click(screen.getByRole('button', { name: /Aceite Maravilla/ }));
    const panel = await screen.findByRole('region', { name: 'Sugerencias para esta venta' });
    expect(ctx.bodies('/api/products/pos-suggestions')).toEqual([
      { product_ids: [aceite.id], branch_id: COUNTER_BRANCH },
    ]);
    await user.click(within(panel).getByRole('button', { name: /Café de Grano/ }));
    expect(
      cart()
        .getAllByRole('listitem')
        .map((line) => line.querySelector('.sales-line__name')?.textContent),
    ).toEqual(['Aceite Maravilla 1 L', 'Café de Grano']);
  });
});

describe('the catalogue', () => {
  it('shows 120 entries at a time, and a new search starts again from 120', async () => {
    const many = Array.from({ length: 125 }, (_, i) =>
      product({ name: `Lápiz ${i + 1}`, sku: `L-${i + 1}`, stocks: [stock(COUNTER_BRANCH, 2)] }),
    );
    const { field, user } = await openCounter(cashierAccount(), { catalog: { products: [aceite, ...many] } });
    const tiles = () => document.querySelectorAll('.sales-grid .sales-tile').length;
    expect(tiles()).toBe(120);
    await user.click(screen.getByRole('button', { name: 'Mostrar más (6 restantes)' }));
    expect(tiles()).toBe(126);
    expect(screen.queryByRole('button', { name: /Mostrar más/ })).not.toBeInTheDocument();
    fireEvent.change(field, { target: { value: 'lapiz' } });
    await vi.waitFor(() => expect(tiles()).toBe(120));
    expect(screen.getByRole('button', { name: 'Mostrar más (5 restantes)' })).toBeInTheDocument();
  });

  it('a cart never follows the user into another company', async () => {
    serveCounter(ctx.server, { catalog: CATALOG });
    const { session } = await renderSignedIn(ctx.server, STAFF, <SalesPage />);
    const user = userEvent.setup();
    await user.click(await findTile('Aceite Maravilla'));
    expect(cart().getByText('Aceite Maravilla 1 L')).toBeInTheDocument();

    await act(() => session.impersonate(5));

    await vi.waitFor(() => expect(session.getState().company?.id).toBe(5));
    expect(cart().getByText('Aún no hay líneas. Elige un producto o usa Venta libre.')).toBeInTheDocument();
  });

  it('shows the device’s copy at once and says so when the service cannot refresh it', async () => {
    serveCounter(ctx.server, { catalog: CATALOG });
    localStorage.setItem(
      'quelmora.posCatalog.v2',
      JSON.stringify({ company_id: 5, saved_at: Date.now(), catalog: { products: [cafe] } }),
    );
    ctx.server.route('GET', '/api/products/pos-catalog', { status: 500, body: { detail: 'Falló' } });
    await renderSignedIn(ctx.server, cashierAccount(), <SalesPage />);
    expect(await screen.findByText('Café de Grano')).toBeInTheDocument();
    expect(
      await screen.findByText('No se pudo actualizar el catálogo. Estás viendo la última copia de este equipo.'),
    ).toBeInTheDocument();
  });

  it('without a copy a failed load shows the service’s message and "Reintentar" loads again', async () => {
    serveCounter(ctx.server, {});
    ctx.server.route('GET', '/api/products/pos-catalog', {
      status: 503,
      body: { detail: 'El catálogo está en mantención.' },
    });
    const { user } = { user: userEvent.setup() };
    await renderSignedIn(ctx.server, ownerAccount(), <SalesPage />);
    expect(await screen.findByText('El catálogo está en mantención.')).toBeInTheDocument();
    ctx.server.route('GET', '/api/products/pos-catalog', { body: CATALOG });
    await user.click(screen.getByRole('button', { name: 'Reintentar' }));
    expect(await screen.findByRole('button', { name: /Aceite Maravilla/ })).toBeInTheDocument();
  });

  it('an owner sees the branch selector and the day counter falls back to "·" when the summary fails', async () => {
    serveCounter(ctx.server, { catalog: CATALOG });
    ctx.server.route('GET', '/api/today/summary', { status: 500, body: {} });
    const { session } = await renderSignedIn(ctx.server, ownerAccount(), <SalesPage />);
    const selector = await screen.findByRole('combobox', { name: 'Cambiar de sucursal' });
    expect(selector).toHaveValue(String(COUNTER_BRANCH));
    await vi.waitFor(() => expect(ctx.server.requests.some((r) => r.path === '/api/today/summary')).toBe(true));
    expect(cart().getByText('·')).toBeInTheDocument();
    await act(async () => {
      fireEvent.change(selector, { target: { value: '12' } });
    });
    expect(session.getState().selectedBranchId).toBe(12);
  });
});

describe('variants, points and what is not there yet', () => {
  const s = product({
    name: 'Polera S',
    sku: 'POL-S',
    price: 9990,
    variant_group_id: 1,
    variant_value: 'S',
    stocks: [stock(COUNTER_BRANCH, 5)],
  });
  const m = product({
    name: 'Polera M',
    sku: 'POL-M',
    price: 9990,
    variant_group_id: 1,
    variant_value: 'M',
    stocks: [],
  });
  const grouped: PosCatalog = {
    products: [aceite, s, m],
    archived: [],
    variant_groups: [{ id: 1, name: 'Polera básica', axis_label: 'Talla' }],
  };

  it('a group tile opens the picker; a member without stock anywhere cannot be chosen', async () => {
    const { field, user } = await openCounter(cashierAccount(), { catalog: grouped });
    // With an empty search only M is missing (no stock), so S stands alone; a search lists both.
    expect(await findTile('Polera S')).toBeInTheDocument();
    await user.type(field, 'polera');
    const tile = await findTile('Polera básica');
    expect(tile).toHaveTextContent('2 tallas');
    expect(tile).toHaveTextContent('1 con stock');
    await user.click(tile);
    const picker = screen.getByRole('dialog', { name: 'Elige talla — 2 en total · $9.990' });
    const [first, second] = within(picker).getAllByRole('button');
    // Sorted by value: "M" before "S".
    expect(first).toHaveTextContent(/^MPOL-Msin stock$/);
    expect(first).toBeDisabled();
    expect(second).toHaveTextContent(/^SPOL-Sstock: 5$/);
    await user.click(second);
    expect(cart().getByText('Polera S')).toBeInTheDocument();
  });

  it('the points reward of a linked customer is offered, applied and charged', async () => {
    ctx.server.route('GET', '/api/customers/search', {
      body: [{ id: 9, full_name: 'Ana Rojas', rut: null, points_balance: 350, purchase_count: 4 }],
    });
    const company = { points_enabled: true, points_reward_threshold: 100, points_reward_value: 1000 };
    const { user } = await openCounter(cashierAccount(company));
    await user.click(screen.getByRole('button', { name: /Aceite Maravilla/ })); // $2.990: two rewards fit
    expect(cart().queryByText(/de descuento/)).not.toBeInTheDocument();
    await user.type(cart().getByRole('searchbox', { name: 'Cliente' }), 'Ana');
    await user.click(await cart().findByRole('button', { name: /Ana Rojas/ }));
    await user.click(cart().getByRole('button', { name: /Tiene \$2\.000 de descuento/ }));
    expect(cart().getByText('Premio aplicado')).toBeInTheDocument();
    expect(cart().getByText('Descuento por puntos 🎁').nextSibling).toHaveTextContent('−$2.000');
    expect(charge()).toHaveTextContent('Cobrar $990');

    // Unlinking the customer switches the reward off.
    await user.click(cart().getByRole('button', { name: 'Desvincular este cliente de la venta' }));
    expect(cart().queryByText('Premio aplicado')).not.toBeInTheDocument();
    expect(charge()).toHaveTextContent('Cobrar $2.990');
  });

  it('without exchanges yet, an exchange ticket says so', async () => {
    const { field, user } = await openCounter(cashierAccount());
    await user.type(field, 'QLX120{Enter}');
    expect(screen.getByRole('alert')).toHaveTextContent('venta #120');
  });
});
