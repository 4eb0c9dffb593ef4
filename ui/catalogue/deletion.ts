// The questions before a product is deleted for good: one when it has no history, two when sales
// or transfers refer to it.
import type { Confirmation } from './ConfirmDialog';

const countOf = (n: number, one: string, many: string) => (n === 1 ? `1 ${one}` : `${n} ${many}`);

export function deletionSteps(name: string, impact: { sales_count: number; transfers_count: number }): Confirmation[] {
  const parts: string[] = [];
  if (impact.sales_count > 0) parts.push(countOf(impact.sales_count, 'venta', 'ventas'));
  if (impact.transfers_count > 0) parts.push(countOf(impact.transfers_count, 'traspaso', 'traspasos'));
  if (parts.length === 0) {
    return [
      {
        title: 'Borrar definitivamente',
        text: `"${name}" se eliminará por completo del sistema. Esta acción NO se puede deshacer.`,
        confirmLabel: 'Sí, borrar definitivamente',
        danger: true,
      },
    ];
  }
  return [
    {
      title: 'Producto con historial',
      text: `"${name}" tiene ${parts.join(' y ')} registrados. El historial se mantiene visible (con el nombre y SKU congelados al momento de la venta) y la boleta electrónica en el SII no se ve afectada. El producto desaparece del catálogo definitivamente. ¿Continuar?`,
      confirmLabel: 'Sí, entiendo y quiero continuar',
      danger: true,
    },
    {
      title: 'Última confirmación',
      text: `Esto es definitivo. ¿Borrar "${name}" del catálogo?`,
      confirmLabel: 'Sí, borrar ahora',
      danger: true,
    },
  ];
}
