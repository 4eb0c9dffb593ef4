import { Suspense } from 'react';
import { NavLink, Outlet } from 'react-router';
import { LoadingPanel } from '../LoadingPanel';
import { SETTINGS_GROUPS } from './navigation';

/** The company settings: the grouped list beside the page, a row of tabs on narrow screens. */
export function SettingsLayout() {
  return (
    <div className="settings">
      <header className="settings__head">
        <h1>Configuración</h1>
        <p>Ajustes de tu empresa.</p>
      </header>
      <div className="settings__body">
        <nav className="settings-nav" aria-label="Configuración">
          {SETTINGS_GROUPS.map((group) => (
            <div className="settings-nav__group" key={group.label}>
              <p className="settings-nav__group-label">{group.label}</p>
              {group.items.map((item) => (
                <NavLink
                  key={item.path}
                  to={item.path}
                  className={({ isActive }) =>
                    isActive ? 'settings-nav__item settings-nav__item--active' : 'settings-nav__item'
                  }
                >
                  {item.label}
                </NavLink>
              ))}
            </div>
          ))}
        </nav>
        <div className="settings__page">
          <Suspense fallback={<LoadingPanel loading />}>
            <Outlet />
          </Suspense>
        </div>
      </div>
    </div>
  );
}
