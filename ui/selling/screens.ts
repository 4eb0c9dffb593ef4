// The counter, loaded the first time it opens.
export { SalesPage } from './SalesPage';
