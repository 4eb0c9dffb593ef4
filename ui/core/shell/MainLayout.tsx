import { Suspense, useEffect, useState } from 'react';
import { Outlet, useLocation } from 'react-router';
import { ProductQuickSearch } from '../../selling/ProductQuickSearch';
import { LoadingPanel } from '../LoadingPanel';
import { ScreenLockOverlay } from '../lock/ScreenLockOverlay';
import { useSession } from '../session/SessionProvider';
import { Banners } from './banners/Banners';
import { SideNav } from './SideNav';
import { TopBar } from './TopBar';
import './shell.css';

/** The frame of every signed-in screen: side navigation (a drawer on narrow screens), top bar, banners. */
export function MainLayout() {
  const { pathname } = useLocation();
  const { screenLocked, user } = useSession();
  const locked = screenLocked && user !== null;
  const [drawerOpen, setDrawerOpen] = useState(false);

  // Following a link closes the drawer, whichever way the page changed.
  // biome-ignore lint/correctness/useExhaustiveDependencies: runs on each change of page
  useEffect(() => {
    setDrawerOpen(false);
  }, [pathname]);

  return (
    <>
      {/* While locked the frame stays as it was underneath, out of reach of the keyboard and pointer. */}
      <div className="shell" inert={locked}>
        <SideNav open={drawerOpen} onClose={() => setDrawerOpen(false)} />
        {drawerOpen && (
          // A tap beside the drawer closes it; keyboards have the drawer's own close button.
          // biome-ignore lint/a11y/noStaticElementInteractions: the shade is only a pointer target
          // biome-ignore lint/a11y/useKeyWithClickEvents: the close button serves the keyboard
          <div className="shell__shade" data-testid="drawer-shade" onClick={() => setDrawerOpen(false)} />
        )}
        <div className="shell__main">
          <TopBar onOpenMenu={() => setDrawerOpen(true)} search={<ProductQuickSearch />} />
          <Banners />
          <main className="shell__page">
            {/* A page whose screens have not arrived yet shows the loading panel inside the frame. */}
            <Suspense fallback={<LoadingPanel loading />}>
              <Outlet />
            </Suspense>
          </main>
        </div>
      </div>
      {locked && <ScreenLockOverlay />}
    </>
  );
}
