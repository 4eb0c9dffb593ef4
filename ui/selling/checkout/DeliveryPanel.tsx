// How the lines marked pending delivery leave the shop: picked up at another branch, or shipped.
import { useEffect } from 'react';
import type { Branch } from '../../core/api';
import { PesoInput } from '../../core/PesoInput';
import type { DeliveryData } from './types';

export const SHIPPING_ADDRESS_MAX = 500;

/** Active branches that take pickups, other than the one selling. */
export function pickupBranches(branches: readonly Branch[], activeBranchId: number | null): Branch[] {
  return branches.filter(
    (branch) => branch.id !== activeBranchId && branch.is_active !== false && branch.is_pickup_location === true,
  );
}

export interface DeliveryPanelProps {
  delivery: DeliveryData;
  branches: readonly Branch[];
  activeBranchId: number | null;
  onChange: (patch: Partial<DeliveryData>) => void;
}

export function DeliveryPanel({ delivery, branches, activeBranchId, onChange }: DeliveryPanelProps) {
  const options = pickupBranches(branches, activeBranchId);
  const only = options.length === 1 ? options[0].id : null;

  useEffect(() => {
    if (delivery.method === 'pickup' && delivery.pickupBranchId === null && only !== null) {
      onChange({ pickupBranchId: only });
    }
  }, [delivery.method, delivery.pickupBranchId, only, onChange]);

  return (
    <section className="checkout-delivery" aria-label="Modalidad de entrega">
      <strong>Modalidad de entrega</strong>
      <fieldset className="checkout-switch" aria-label="Modalidad de entrega">
        <button
          type="button"
          className="checkout-link-button"
          aria-pressed={delivery.method === 'pickup'}
          onClick={() => onChange({ method: 'pickup' })}
        >
          Retiro en sucursal
        </button>
        <button
          type="button"
          className="checkout-link-button"
          aria-pressed={delivery.method === 'shipping'}
          onClick={() => onChange({ method: 'shipping' })}
        >
          Envío a domicilio
        </button>
      </fieldset>
      {delivery.method === 'pickup' &&
        (options.length === 0 ? (
          <p className="checkout-hint">
            No hay otra sucursal habilitada para retiro. Activa una en Configuración → Sucursales.
          </p>
        ) : (
          <label className="checkout-field">
            <span>Sucursal de retiro</span>
            <select
              value={delivery.pickupBranchId === null ? '' : String(delivery.pickupBranchId)}
              onChange={(event) =>
                onChange({
                  pickupBranchId: event.currentTarget.value === '' ? null : Number(event.currentTarget.value),
                })
              }
            >
              <option value="">Elige sucursal…</option>
              {options.map((branch) => (
                <option key={branch.id} value={branch.id}>
                  {branch.name}
                </option>
              ))}
            </select>
          </label>
        ))}
      {delivery.method === 'shipping' && (
        <>
          <label className="checkout-field">
            <span>Dirección de envío</span>
            <textarea
              value={delivery.address}
              maxLength={SHIPPING_ADDRESS_MAX}
              placeholder="Calle, número, comuna…"
              onChange={(event) => onChange({ address: event.currentTarget.value })}
            />
          </label>
          <PesoInput
            label="Costo envío aprox"
            value={delivery.cost}
            onChange={(cost) => onChange({ cost: cost ?? 0 })}
          />
        </>
      )}
    </section>
  );
}
