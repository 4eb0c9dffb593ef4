// The sign-in, recovery, approval and support pages, loaded together the first time one of them
// opens: a signed-in cashier at the counter never downloads them.
export { LoginPage } from './LoginPage';
export { MobileApprovalPage } from './MobileApprovalPage';
export { RecoverAccessPage } from './RecoverAccessPage';
export { RecoverPasswordPage } from './RecoverPasswordPage';
export { RegisterPage } from './RegisterPage';
export { ResetPasswordPage } from './ResetPasswordPage';
export { SupportPage } from './SupportPage';
export { VerifyRecoveryPage } from './VerifyRecoveryPage';
