import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { ProductQuickSearch, quickSearchResults } from './ProductQuickSearch';
import { product } from './test-fixtures';
import { cashierAccount, renderSignedIn, serveCounter, withSalesService } from './test-render';

// A whole page drawn under strict mode in this document model is slow on a busy two-core machine.
vi.setConfig({ testTimeout: 20_000 });

const ctx = withSalesService();

const products = [
  ...Array.from({ length: 9 }, (_, i) => product({ name: `Té verde ${i + 1}`, sku: `TE-${i + 1}`, brand: 'Hojas' })),
  product({ name: 'Té negro', sku: 'TE-N', is_active: false }),
  product({ name: 'Tetera', sku: 'TT-1', category: 'Cocina', price: 15990 }),
];

describe('top bar product search', () => {
  it('lists at most seven active products that match, in catalogue order', () => {
    expect(quickSearchResults(products, 'te').map((p) => p.sku)).toEqual([
      'TE-1',
      'TE-2',
      'TE-3',
      'TE-4',
      'TE-5',
      'TE-6',
      'TE-7',
    ]);
    expect(quickSearchResults(products, 'tetera').map((p) => p.sku)).toEqual(['TT-1']);
    expect(quickSearchResults(products, 'negro')).toEqual([]); // archived in the catalogue
    expect(quickSearchResults(products, '  ')).toEqual([]);
  });

  it('loads the catalogue on first focus, moves with the arrows and opens the product', async () => {
    serveCounter(ctx.server, { catalog: { products } });
    const { location } = await renderSignedIn(ctx.server, cashierAccount(), <ProductQuickSearch />);
    const user = userEvent.setup();
    const field = screen.getByRole('searchbox', { name: 'Buscar producto' });
    expect(ctx.server.requests.some((r) => r.path === '/api/products/pos-catalog')).toBe(false);

    await user.click(field);
    await user.type(field, 'te');
    const list = await screen.findByRole('list', { name: 'Productos' });
    await within(list).findByText('Té verde 1');
    expect(within(list).getAllByRole('listitem')).toHaveLength(7);
    expect(within(list).getAllByRole('listitem')[0]).toHaveTextContent('TE-1 · Hojas');

    await user.keyboard('{ArrowDown}{ArrowDown}{Enter}');
    expect(location()).toBe(`/inventario?open=${products[2].id}`);
    expect(field).toHaveValue('');
  });

  it('Enter without results, or "Ver todos en Inventario", opens the inventory search', async () => {
    serveCounter(ctx.server, { catalog: { products } });
    const { location } = await renderSignedIn(ctx.server, cashierAccount(), <ProductQuickSearch />);
    const user = userEvent.setup();
    const field = screen.getByRole('searchbox', { name: 'Buscar producto' });
    await user.click(field);
    await user.type(field, 'Tetera');
    await user.click(await screen.findByRole('button', { name: 'Ver todos en Inventario' }));
    expect(location()).toBe('/inventario?q=Tetera');

    await user.click(field);
    await user.clear(field);
    await user.type(field, 'café & té');
    expect(await screen.findByText('Sin resultados.')).toBeInTheDocument();
    await user.keyboard('{Enter}');
    expect(location()).toBe('/inventario?q=caf%C3%A9%20%26%20t%C3%A9');

    await user.keyboard('{Escape}');
    expect(screen.queryByText('Sin resultados.')).not.toBeInTheDocument();
    expect(field).not.toHaveFocus();
  });
});
