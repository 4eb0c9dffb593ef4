// The catalogue screens, loaded the first time one of them opens.
export { InventoryPage } from './InventoryPage';
export { TransfersPage } from './TransfersPage';
