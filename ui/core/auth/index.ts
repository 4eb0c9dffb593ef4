// The sign-in, recovery and support pages, and the guards that admit them.
export { ApprovalPanel } from './ApprovalPanel';
export { AuthLayout, FullScreenLoading } from './AuthLayout';
export { CopyLink } from './CopyLink';
export { RequireSignedIn, RequireSignedOut } from './guards';
export { LoginPage } from './LoginPage';
export { MobileApprovalPage } from './MobileApprovalPage';
export { RecoverAccessPage } from './RecoverAccessPage';
export { RecoverPasswordPage } from './RecoverPasswordPage';
export { RegisterPage } from './RegisterPage';
export { ResetPasswordPage } from './ResetPasswordPage';
export { SupportPage } from './SupportPage';
export { VerifyRecoveryPage } from './VerifyRecoveryPage';
