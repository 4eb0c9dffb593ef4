// The counter, loaded the first time it opens; the terminal choice at start comes with it.

export { DeliveriesPage } from './deliveries/DeliveriesPage';
// The sales history and the pending deliveries.
export { HistoryPage } from './history/HistoryPage';
export { SalesPage } from './SalesPage';
export { applyCompanyChoice } from './terminals/startupSelection';
