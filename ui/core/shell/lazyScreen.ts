import { type ComponentType, type LazyExoticComponent, lazy } from 'react';

type Screens<K extends string> = Record<K, ComponentType>;

// The modules of screens that have arrived, by their loader.
const arrived = new Map<() => Promise<unknown>, unknown>();

function fetchScreens<M>(load: () => Promise<M>): Promise<M> {
  return load().then((screens) => {
    arrived.set(load, screens);
    return screens;
  });
}

/**
 * A screen that is fetched the first time it is shown. `load` brings a subsystem's module of
 * screens, so the screens of one subsystem travel in one file and the start script stays small;
 * the nearest Suspense boundary shows the loading panel meanwhile.
 */
export function lazyScreen<K extends string>(
  load: () => Promise<Screens<K>>,
  name: K,
): LazyExoticComponent<ComponentType> {
  return lazy(() => {
    const screens = arrived.get(load) as Screens<K> | undefined;
    if (screens) {
      // A module already here (another of its screens opened, or it was fetched ahead) answers at
      // once, so React shows the screen without passing through the loading panel.
      const ready = {
        // biome-ignore lint/suspicious/noThenProperty: React takes a module that answers at once only as a thenable
        then: (resolve: (module: { default: ComponentType }) => void) => resolve({ default: screens[name] }),
      };
      return ready as unknown as Promise<{ default: ComponentType }>;
    }
    return fetchScreens(load).then((fetched) => ({ default: fetched[name] }));
  });
}

/** Fetches a subsystem's screens ahead of their first showing. */
export function preloadScreens(load: () => Promise<unknown>): Promise<void> {
  return fetchScreens(load).then(() => undefined);
}
