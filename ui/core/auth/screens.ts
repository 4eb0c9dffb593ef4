// The registration, recovery, approval and support pages, loaded together the first time one of
// them opens (the sign-in page itself comes with the start script).
export { MobileApprovalPage } from './MobileApprovalPage';
export { RecoverAccessPage } from './RecoverAccessPage';
export { RecoverPasswordPage } from './RecoverPasswordPage';
export { RegisterPage } from './RegisterPage';
export { ResetPasswordPage } from './ResetPasswordPage';
export { SupportPage } from './SupportPage';
export { VerifyRecoveryPage } from './VerifyRecoveryPage';
