// The printing settings, loaded the first time they open; the print routines that the counter
// uses come with the counter.
export { PrintingSettingsPage } from './PrintingSettingsPage';
