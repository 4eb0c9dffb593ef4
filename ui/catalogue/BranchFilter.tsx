// The menu of branches the inventory shows.
import { useState } from 'react';
import { branchButtonLabel, effectiveHidden, toggleBranch } from './branchVisibility';
import type { StockBranch } from './types';

export function BranchFilter({
  branches,
  hidden,
  onChange,
}: {
  branches: StockBranch[];
  hidden: number[];
  onChange: (hidden: number[]) => void;
}) {
  const [open, setOpen] = useState(false);
  const [refusal, setRefusal] = useState(false);
  const current = effectiveHidden(hidden, branches);
  const visible = branches.filter((branch) => !current.includes(branch.id));
  const label = current.length === 0 ? 'Todas las sucursales' : branchButtonLabel(visible, branches.length);
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: Escape anywhere in the open menu closes it
    <div
      className="inv-menu"
      onKeyDown={(event) => {
        if (event.key === 'Escape' && open) {
          event.stopPropagation();
          setOpen(false);
        }
      }}
    >
      <button
        type="button"
        className="inv-button"
        aria-expanded={open}
        aria-label={`Sucursales que estás viendo: ${label}`}
        onClick={() => setOpen(!open)}
      >
        {label}
      </button>
      {open && (
        <fieldset className="inv-menu__panel">
          <legend>Sucursales que estás viendo</legend>
          {branches.map((branch) => (
            <label key={branch.id} className="inv-check">
              <input
                type="checkbox"
                checked={!current.includes(branch.id)}
                onChange={() => {
                  const next = toggleBranch(current, branch.id, branches);
                  setRefusal(next === null);
                  if (next) onChange(next);
                }}
              />
              {branch.name}
              {branch.sells_at_counter === false && <span className="inv-muted"> · Bodega</span>}
            </label>
          ))}
          {refusal && (
            <p className="inv-notice inv-notice--err" role="alert">
              Tiene que quedar al menos una sucursal a la vista
            </p>
          )}
          <button
            type="button"
            className="inv-button inv-button--link"
            onClick={() => {
              setRefusal(false);
              onChange([]);
            }}
          >
            Marcar todas
          </button>
        </fieldset>
      )}
    </div>
  );
}
