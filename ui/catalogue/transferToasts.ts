// What the inventory and the transfer history say after a transfer or a distribution went through.
import { formatQuantity } from '../core/quantity';

export function transferDoneText(result: { id: number; total_items: number }): string {
  const items = Number.isInteger(result.total_items)
    ? String(result.total_items)
    : formatQuantity(Math.round(result.total_items * 1000));
  return `Traspaso #${result.id} registrado · ${items} items movidos.`;
}

/** The badge of a transfer's state; none for a completed one. */
export function transferBadge(status: string): string | null {
  if (status === 'in_transit') return 'En camino';
  if (status === 'cancelled') return 'Anulado';
  return null;
}
