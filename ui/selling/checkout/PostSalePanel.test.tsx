import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { PostSalePanel, type PostSalePrintingContext } from './PostSalePanel';
import type { Sale } from './types';

const sale: Sale = {
  id: 9,
  sale_number: 77,
  status: 'paid',
  total: 4_500,
  subtotal_net: 3_782,
  tax_amount: 718,
  points_discount: 0,
  items: [{ id: 1, quantity: 1.5, product_name: 'Queso Mantecoso', line_total: 4_500 }],
  customer_name: null,
  customer_rut: null,
};

function Printing({ sale: shown, showMessage }: PostSalePrintingContext) {
  return (
    <button type="button" onClick={() => showMessage(`Ticket de la venta #${shown.sale_number} impreso.`)}>
      Ticket de venta
    </button>
  );
}

function panel(patch: Partial<Sale> = {}) {
  const onClose = vi.fn();
  render(<PostSalePanel sale={{ ...sale, ...patch }} onClose={onClose} />);
  return { dialog: screen.getByRole('dialog', { name: 'Venta cobrada' }), onClose };
}

describe('the post-sale panel', () => {
  it.each([
    [{ status: 'emitted', folio: 1203, environment: 'sandbox' }, ['Boleta electrónica · pruebas', 'Folio 1203'], true],
    [{ status: 'emitted', folio: 88, environment: 'production' }, ['Boleta electrónica', 'Folio 88'], true],
    [
      { status: 'failed', error_message: 'El SII no respondió.' },
      [
        'No se pudo emitir la boleta electrónica',
        'El SII no respondió.',
        'La venta quedó registrada igual. Se puede reintentar la emisión más tarde.',
      ],
      false,
    ],
    [{ status: 'queued' }, ['Procesando boleta electrónica…'], false],
  ])('document %j reads %j; the PDF is offered only once emitted', (dte, texts, pdf) => {
    const { dialog } = panel({ dte_emision: dte });
    for (const text of texts) expect(within(dialog).getByText(text)).toBeInTheDocument();
    expect(within(dialog).queryByRole('button', { name: 'Descargar boleta (PDF)' }) !== null).toBe(pdf);
  });

  it('the sale, its points discount and who the document is for; "Nueva venta" closes', async () => {
    const { dialog, onClose } = panel({
      points_discount: 2_000,
      customer_rut: '12.345.678-5',
      customer_name: '',
    });
    expect(within(dialog).getByText('Pagada')).toBeInTheDocument();
    expect(within(dialog).getByText('#77')).toBeInTheDocument();
    expect(within(dialog).getByText('1,5× Queso Mantecoso')).toBeInTheDocument();
    expect(within(dialog).getByText('Descuento por puntos 🎁').nextSibling).toHaveTextContent('−$2.000');
    expect(within(dialog).getByText('Neto').nextSibling).toHaveTextContent('$3.782');
    expect(within(dialog).getByText('IVA').nextSibling).toHaveTextContent('$718');
    expect(within(dialog).getByText('Cliente')).toBeInTheDocument();
    expect(within(dialog).getByText('RUT 12.345.678-5')).toBeInTheDocument();
    expect(within(dialog).queryByText('Atribuida a')).not.toBeInTheDocument();
    await userEvent.setup().click(within(dialog).getByRole('button', { name: 'Nueva venta' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('mounts the printing actions with the sale, and lets them report in the panel', async () => {
    render(<PostSalePanel sale={sale} onClose={() => undefined} printing={Printing} />);
    await userEvent.setup().click(screen.getByRole('button', { name: 'Ticket de venta' }));
    expect(screen.getByRole('status')).toHaveTextContent('Ticket de la venta #77 impreso.');
  });
});
