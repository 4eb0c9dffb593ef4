// The application fetches each subsystem's screens when one first opens. Tests that drive the
// routes fetch them all up front instead, so a screen renders at once as it does on any later
// visit, and a test's waits cover the page's own work, never the loading panel of a first visit.
import { beforeAll } from 'vitest';
import { preloadScreens } from './lazyScreen';
import { ALL_SCREENS } from './screenModules';

beforeAll(() => Promise.all(ALL_SCREENS.map((load) => preloadScreens(load))));
