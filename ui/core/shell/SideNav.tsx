import { NavLink } from 'react-router';
import { useSession } from '../session/SessionProvider';
import { BranchSwitcher } from './BranchSwitcher';
import { Icon, type IconName } from './Icon';
import { visibleNavItems } from './navigation';
import { UserBox } from './UserBox';

function Item({ to, icon, label }: { to: string; icon: IconName; label: string }) {
  return (
    <NavLink
      to={to}
      className={({ isActive }) => (isActive ? 'side-nav__item side-nav__item--active' : 'side-nav__item')}
    >
      <Icon name={icon} />
      <span>{label}</span>
    </NavLink>
  );
}

/** The side navigation: branch, the sections this user may open, settings and the user box. */
export function SideNav({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { user, company, isPlatformAdmin } = useSession();
  return (
    <aside className={open ? 'side-nav side-nav--open' : 'side-nav'} id="side-nav" aria-label="Navegación">
      <div className="side-nav__top">
        <BranchSwitcher />
        <button type="button" className="side-nav__close" onClick={onClose} aria-label="Cerrar menú">
          <Icon name="close" />
        </button>
      </div>
      <nav className="side-nav__items" aria-label="Secciones">
        {visibleNavItems(user, company).map((item) => (
          <Item key={item.path} to={item.path} icon={item.icon} label={item.label} />
        ))}
      </nav>
      <div className="side-nav__foot">
        {isPlatformAdmin && <Item to="/soporte" icon="lifebuoy" label="Soporte" />}
        {user?.role === 'owner' && <Item to="/configuracion" icon="gear" label="Configuración" />}
        <UserBox />
      </div>
    </aside>
  );
}
