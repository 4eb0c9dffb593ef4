import { type ComponentType, type LazyExoticComponent, lazy } from 'react';

/**
 * A screen that is fetched the first time it is shown. `load` brings a subsystem's module of
 * screens, so the screens of one subsystem travel in one file and the start script stays small;
 * the nearest Suspense boundary shows the loading panel meanwhile.
 */
export function lazyScreen<K extends string>(
  load: () => Promise<Record<K, ComponentType>>,
  name: K,
): LazyExoticComponent<ComponentType> {
  return lazy(() => load().then((screens) => ({ default: screens[name] })));
}
