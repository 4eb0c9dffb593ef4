import { useEffect, useRef, useState } from 'react';
import { resolveImageUrl } from '../api/links';
import { counterBranches } from '../session/branchChoice';
import { shownCompanyName } from '../session/names';
import { useSession } from '../session/SessionProvider';
import { Icon } from './Icon';
import { badgeInitials } from './initials';

export const BRANCH_SWITCH_NOTICE_MS = 2500;

/**
 * The company and branch the screens work on, at the top of the side navigation. Only an owner
 * of several counter branches can open it and switch; everybody else sees why they cannot.
 */
export function BranchSwitcher() {
  const { user, company, branches, selectedBranchId, selectBranch } = useSession();
  const [open, setOpen] = useState(false);
  const [switchedTo, setSwitchedTo] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);

  const counters = counterBranches(branches);
  const current = counters.find((branch) => branch.id === selectedBranchId) ?? counters[0] ?? null;
  const companyName = shownCompanyName(company);
  const isOwner = user?.role === 'owner';
  const canSwitch = isOwner && counters.length > 1;
  const hint = canSwitch
    ? 'Cambiar de sucursal'
    : isOwner
      ? 'Tu sucursal asignada'
      : 'Solo el administrador puede cambiar de sucursal';
  const locked = !isOwner && counters.length > 1;
  const logo = resolveImageUrl(company?.email_brand_logo_url);

  useEffect(() => {
    if (!open) return;
    const pressOutside = (event: MouseEvent) => {
      if (!(event.target instanceof Node) || !box.current?.contains(event.target)) setOpen(false);
    };
    const pressEscape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', pressOutside);
    document.addEventListener('keydown', pressEscape);
    return () => {
      document.removeEventListener('mousedown', pressOutside);
      document.removeEventListener('keydown', pressEscape);
    };
  }, [open]);

  useEffect(() => {
    if (switchedTo === null) return;
    const timer = setTimeout(() => setSwitchedTo(null), BRANCH_SWITCH_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [switchedTo]);

  function choose(id: number, name: string) {
    const changed = id !== current?.id;
    selectBranch(id);
    setOpen(false);
    if (changed) setSwitchedTo(name);
  }

  const card = (
    <>
      {logo ? (
        <img className="branch-card__picture" src={logo} alt="" width={36} height={36} />
      ) : (
        <span className="branch-card__picture branch-card__picture--initials" aria-hidden="true">
          {badgeInitials(companyName, 'Q')}
        </span>
      )}
      <span className="branch-card__text">
        <span className="branch-card__company">{companyName ?? 'Tu empresa'}</span>
        <span className="branch-card__branch" data-testid="current-branch">
          {current?.name ?? 'Sin sucursales'}
        </span>
        <span className="branch-card__hint">
          {locked && (
            <span className="branch-card__lock" title="Bloqueado">
              <Icon name="lock" size={12} />
            </span>
          )}
          {hint}
        </span>
      </span>
      {canSwitch && <Icon name="chevron" size={16} />}
    </>
  );

  return (
    <div className="branch-switcher" ref={box}>
      {canSwitch ? (
        <button
          type="button"
          className="branch-card branch-card--switch"
          aria-haspopup="menu"
          aria-expanded={open}
          onClick={() => setOpen((value) => !value)}
        >
          {card}
        </button>
      ) : (
        <div className="branch-card" data-testid="branch-card">
          {card}
        </div>
      )}
      {open && (
        <div className="branch-menu" role="menu" aria-label="Sucursales">
          <p className="branch-menu__title" aria-hidden="true">
            Sucursales
          </p>
          {counters.map((branch) => (
            <button
              key={branch.id}
              type="button"
              role="menuitemradio"
              aria-checked={branch.id === current?.id}
              className="branch-menu__item"
              onClick={() => choose(branch.id, branch.name)}
            >
              <span>{branch.name}</span>
              {branch.id === current?.id && <Icon name="check" size={16} />}
            </button>
          ))}
        </div>
      )}
      {switchedTo !== null && (
        <p className="branch-switcher__notice" role="status">
          Viendo {switchedTo}
        </p>
      )}
    </div>
  );
}
