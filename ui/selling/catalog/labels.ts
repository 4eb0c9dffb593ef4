// The short texts a product carries on the counter: its stock, its price and its variant.
import { formatMoney } from '../../core/money';
import { formatQuantity } from '../../core/quantity';
import type { PosProduct, VariantGroup } from '../types';
import { availableThousandthsIn, totalAvailableThousandths } from './stock';

export type StockTone = 'ok' | 'elsewhere' | 'none' | 'on-order';

export interface StockLabel {
  text: string;
  tooltip?: string;
  tone: StockTone;
}

/** A stock quantity as the tiles show it: "3", "1,25". */
export function quantityText(thousandths: number): string {
  return formatQuantity(thousandths);
}

const ONE = 1000;

/** What the tile says about stock, with `a` free here and `o` free in the other branches. */
export function stockLabel(product: PosProduct, branchId: number | null): StockLabel {
  if (product.tracks_stock === false) return { text: 'A pedido', tone: 'on-order' };
  const here = availableThousandthsIn(product, branchId);
  const others = totalAvailableThousandths(product) - here;
  if (here < ONE && others >= ONE) {
    const o = quantityText(others);
    return { text: `${o} en otra`, tooltip: `Sin stock acá, ${o} en otra sucursal`, tone: 'elsewhere' };
  }
  if (here < ONE) {
    return {
      text: 'Sin stock',
      tooltip: 'El sistema no registra unidades. Si la tienes a la vista, puedes venderla igual.',
      tone: 'none',
    };
  }
  return { text: `stock: ${quantityText(here)}`, tone: 'ok' };
}

/** "$12.990", or "$2.490/kg" for a product sold in bulk. */
export function priceLabel(product: PosProduct): string {
  const price = formatMoney(product.price);
  return product.sale_mode === 'bulk' ? `${price}/${product.sale_unit ?? ''}` : price;
}

function measurementText(value: number): string {
  return Number.isInteger(value) ? String(value) : value.toFixed(2).replace('.', ',');
}

/** "talla M · 500 ml": the axis and value, the size when it says something else, the measurement. */
export function variantLabel(product: PosProduct, group?: VariantGroup | null): string {
  const parts: string[] = [];
  const value = product.variant_value?.trim() ?? '';
  const axis = group?.axis_label?.trim().toLowerCase() ?? '';
  let first = value === '' ? '' : axis === '' ? value : `${axis} ${value}`;
  const size = product.size?.trim() ?? '';
  if (size !== '' && size !== value) first = first === '' ? `talla ${size}` : `${first} talla ${size}`;
  if (first !== '') parts.push(first);
  const measurement = product.measurement_value;
  if (typeof measurement === 'number' && measurement > 0) {
    const unit = product.measurement_unit?.trim();
    parts.push(unit ? `${measurementText(measurement)} ${unit}` : measurementText(measurement));
  }
  return parts.join(' · ');
}
