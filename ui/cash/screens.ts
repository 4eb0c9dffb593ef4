// The cash screens, loaded the first time one of them opens.
export { CashPage } from './CashPage';
export { CashSettingsPage } from './CashSettingsPage';
