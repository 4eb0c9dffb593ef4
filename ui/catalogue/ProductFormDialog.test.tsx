import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { fileTestServer } from '../core/api/test-support';
import { BRANCHES, product } from './test-fixtures';
import { bodiesOf, loadCatalogue, owner, renderCatalogue, serveCatalogue } from './test-support';
import type { Product } from './types';

const server = fileTestServer();

async function showForm(mode: 'create' | 'edit', record: Product | null = null) {
  serveCatalogue(server, []);
  const modules = await loadCatalogue(server);
  const saved = vi.fn();
  const view = await renderCatalogue(server, owner(), modules, (m) => (
    <m.form.ProductFormDialog
      mode={mode}
      product={record}
      branches={BRANCHES}
      connectors={[]}
      onClose={() => undefined}
      onSaved={saved}
    />
  ));
  return { ...view, saved, user: userEvent.setup() };
}

describe('the product form', () => {
  it('warns that a code is taken, naming the product, with the product itself left out', async () => {
    server.route('GET', '/api/products/check-codes', (request) => ({
      body:
        request.query.get('sku') === 'AN-7'
          ? { sku_conflict: { name: 'Anillo viejo', is_active: false }, barcode_conflict: null }
          : { sku_conflict: null, barcode_conflict: null },
    }));
    const { user } = await showForm('edit', product());
    const sku = await screen.findByRole('textbox', { name: 'SKU' });
    await user.clear(sku);
    await user.type(sku, 'AN-7');
    expect(
      await screen.findByText(
        'SKU ya está en uso por Anillo viejo (desactivado). Si es el mismo producto, edita el existente en vez de crear uno nuevo.',
      ),
    ).toBeInTheDocument();
    const checks = server.requests
      .filter((r) => r.path === '/api/products/check-codes')
      .map((r) => Object.fromEntries(r.query));
    // The codes the form opened with were never checked; the last check is of what was typed.
    expect(checks.some((query) => query.sku === 'AN-12')).toBe(false);
    expect(checks.at(-1)).toEqual({ sku: 'AN-7', barcode: '7801234567893', exclude_id: '41' });
    await user.type(sku, '1');
    await waitFor(() => expect(screen.queryByText(/ya está en uso/)).toBeNull());
  });

  it('sends only the changed branch with the quantity it was changed from, and keeps everything after a stock clash', async () => {
    server.route('PATCH', '/api/products/41', {
      status: 409,
      body: {
        detail: {
          message: 'El stock de Casa Matriz cambió mientras editabas (ahora hay 4). Revisa y guarda de nuevo.',
          error_code: 'stock_changed',
          reason: 'stock_changed',
        },
      },
    });
    const { user, saved } = await showForm('edit', product());
    const name = await screen.findByRole('textbox', { name: 'Nombre' });
    await user.clear(name);
    await user.type(name, 'Anillo de plata 925');
    const quantity = screen.getByRole('textbox', { name: 'Cantidad en Casa Matriz' });
    await user.clear(quantity);
    await user.type(quantity, '8');
    await user.click(screen.getByRole('button', { name: 'Guardar cambios' }));

    expect(
      await screen.findByText(
        'El stock de Casa Matriz cambió mientras editabas (ahora hay 4). Revisa y guarda de nuevo.',
      ),
    ).toBeInTheDocument();
    const [body] = bodiesOf(server, 'PATCH', '/api/products/41');
    expect(body.stocks).toEqual([{ branch_id: 10, quantity: 8, previous_quantity: 5, reorder_point: 2 }]);
    expect(body.name).toBe('Anillo de plata 925');
    expect(saved).not.toHaveBeenCalled();
    expect(screen.getByRole('textbox', { name: 'Nombre' })).toHaveValue('Anillo de plata 925');
    expect(screen.getByRole('textbox', { name: 'Cantidad en Casa Matriz' })).toHaveValue('8');
  });

  it('creates a product with an uploaded photo, a category, the suggested price and its stock', async () => {
    server.route('POST', '/api/uploads/product-image', { body: { image_url: '/api/uploads/products/ab12.webp' } });
    server.route('POST', '/api/products', (request) => ({
      body: { ...product(), ...JSON.parse(request.body.toString()) },
    }));
    const { user, saved } = await showForm('create');
    await user.type(await screen.findByRole('textbox', { name: 'SKU' }), 'TZ-1');
    await user.type(screen.getByRole('textbox', { name: 'Nombre' }), 'Taza');
    await user.type(screen.getByRole('textbox', { name: 'Categorías' }), 'anillos{Enter}');
    await user.type(screen.getByRole('textbox', { name: 'Costo (CLP)' }), '900');
    await user.click(screen.getByRole('button', { name: 'Sugerido: $990' }));
    await user.type(screen.getByRole('textbox', { name: 'Cantidad en Mall' }), '3');
    const file = new File([new Uint8Array([0xff, 0xd8, 0xff])], 'taza.jpg', { type: 'image/jpeg' });
    await user.upload(screen.getByTestId('photo-file'), file);
    expect(await screen.findByText('Subida al servidor')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Crear producto' }));

    await waitFor(() => expect(saved).toHaveBeenCalled());
    const [body] = bodiesOf(server, 'POST', '/api/products');
    expect(body).toMatchObject({
      sku: 'TZ-1',
      barcode: null,
      name: 'Taza',
      category: 'Anillos',
      categories: [{ name: 'Anillos', is_primary: true }],
      cost: 900,
      price: 990,
      image_url: '/api/uploads/products/ab12.webp',
      stocks: [{ branch_id: 12, quantity: 3, reorder_point: null }],
    });
  });

  it('refuses a file that is not an image and keeps the photo empty', async () => {
    const { user } = await showForm('create');
    const input = await screen.findByTestId('photo-file');
    fireEvent.change(input, { target: { files: [new File(['x'], 'notas.txt', { type: 'text/plain' })] } });
    await waitFor(() => expect(document.querySelector('.toast')).toHaveTextContent('El archivo no es una imagen.'));
    expect(server.requests.some((r) => r.path === '/api/uploads/product-image')).toBe(false);
    expect(within(document.body).queryByText('Foto cargada')).toBeNull();
    void user;
  });
});
