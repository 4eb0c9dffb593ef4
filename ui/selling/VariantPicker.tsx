import { resolveImageUrl } from '../core/api';
import { formatMoney } from '../core/money';
import { quantityText } from './catalog/labels';
import { availableThousandthsIn, totalAvailableThousandths } from './catalog/stock';
import { axisName, sortMembers } from './catalog/variants';
import { Dialog } from './Dialog';
import type { PosProduct, VariantGroup } from './types';

function memberStock(product: PosProduct, branchId: number | null): { text: string; disabled: boolean } {
  const here = availableThousandthsIn(product, branchId);
  const others = totalAvailableThousandths(product) - here;
  if (here >= 1000) return { text: `stock: ${quantityText(here)}`, disabled: false };
  if (others >= 1000) return { text: `${quantityText(others)} en otra`, disabled: false };
  return { text: 'sin stock', disabled: true };
}

export interface VariantPickerProps {
  group: VariantGroup;
  members: PosProduct[];
  branchId: number | null;
  onChoose: (product: PosProduct) => void;
  onClose: () => void;
}

/** The members of a variant group, to choose the one being sold. */
export function VariantPicker({ group, members, branchId, onChoose, onClose }: VariantPickerProps) {
  const sorted = sortMembers(members);
  const samePrice = sorted.every((member) => member.price === sorted[0]?.price);
  const pictures = new Set(sorted.map((member) => member.image_url).filter(Boolean));
  const showPictures = pictures.size > 1;
  let title = `Elige ${axisName(group)} — ${sorted.length} en total`;
  if (samePrice && sorted.length > 0) title += ` · ${formatMoney(sorted[0].price)}`;
  return (
    <Dialog title={title} onClose={onClose} className="sales-picker">
      <p className="sales-picker__group">{group.name}</p>
      <div className="sales-picker__members">
        {sorted.map((member) => {
          const stock = memberStock(member, branchId);
          const src = showPictures ? resolveImageUrl(member.image_url) : undefined;
          return (
            <button
              key={member.id}
              type="button"
              className="sales-picker__member"
              disabled={stock.disabled}
              onClick={() => onChoose(member)}
            >
              {showPictures && <span className="sales-picker__picture">{src && <img src={src} alt="" />}</span>}
              <span className="sales-picker__value">{member.variant_value?.trim() || '—'}</span>
              <span className="sales-picker__sku">{member.sku}</span>
              <span className="sales-picker__stock">{stock.text}</span>
              {!samePrice && <span className="sales-picker__price">{formatMoney(member.price)}</span>}
            </button>
          );
        })}
      </div>
      <div className="sales-dialog__actions">
        <button type="button" onClick={onClose}>
          Cerrar
        </button>
      </div>
    </Dialog>
  );
}
