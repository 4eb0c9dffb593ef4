// The counter, loaded the first time it opens; the terminal choice at start comes with it.
export { SalesPage } from './SalesPage';
export { applyCompanyChoice } from './terminals/startupSelection';
