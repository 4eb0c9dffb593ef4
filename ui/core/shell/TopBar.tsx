import type { ReactNode } from 'react';
import { Link, useLocation } from 'react-router';
import { Icon } from './Icon';
import { pageTitle } from './navigation';

/** The bar above the page: its title, the menu button of narrow screens, search and a new sale. */
export function TopBar({ onOpenMenu, search }: { onOpenMenu: () => void; search?: ReactNode }) {
  const { pathname } = useLocation();
  return (
    <header className="top-bar">
      <button
        type="button"
        className="top-bar__menu"
        onClick={onOpenMenu}
        aria-label="Abrir menú"
        aria-controls="side-nav"
      >
        <Icon name="menu" />
      </button>
      <p className="top-bar__title" data-testid="page-title">
        {pageTitle(pathname)}
      </p>
      {search && <div className="top-bar__search">{search}</div>}
      <Link to="/vender" className="top-bar__new-sale">
        <Icon name="plus" size={18} />
        <span>Nueva venta</span>
      </Link>
    </header>
  );
}
