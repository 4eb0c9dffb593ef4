// The payment-device settings, loaded the first time they open.
export { PaymentDevicesPage } from './PaymentDevicesPage';
