// Each subsystem's module of screens, fetched the first time one of its screens opens.
export const authScreens = () => import('../auth/screens');
export const authorizationScreens = () => import('../authorization/screens');
export const pageScreens = () => import('../pages/screens');
export const securityScreens = () => import('../security/screens');
export const sellingScreens = () => import('../../selling/screens');
export const printingScreens = () => import('../../printing/screens');
export const cashScreens = () => import('../../cash/screens');
export const catalogueScreens = () => import('../../catalogue/screens');

export const paymentDeviceScreens = () => import('../../selling/terminals/settings/screens');

export const ALL_SCREENS = [
  authScreens,
  authorizationScreens,
  pageScreens,
  securityScreens,
  sellingScreens,
  printingScreens,
  cashScreens,
  catalogueScreens,
  paymentDeviceScreens,
];
