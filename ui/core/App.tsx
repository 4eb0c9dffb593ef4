import type { ReactNode } from 'react';
import { BrowserRouter, Navigate, Route, Routes } from 'react-router';
import { RequireSignedIn, RequireSignedOut } from './auth/guards';
import { HomeLanding } from './auth/HomeLanding';
import { LoginPage } from './auth/LoginPage';
import { MobileApprovalPage } from './auth/MobileApprovalPage';
import { RecoverAccessPage } from './auth/RecoverAccessPage';
import { RecoverPasswordPage } from './auth/RecoverPasswordPage';
import { RegisterPage } from './auth/RegisterPage';
import { ResetPasswordPage } from './auth/ResetPasswordPage';
import { SupportPage } from './auth/SupportPage';
import { VerifyRecoveryPage } from './auth/VerifyRecoveryPage';
import type { SessionController } from './session/controller';
import { SessionProvider } from './session/SessionProvider';
import { ToastProvider } from './Toast';

const signedOut = (page: ReactNode) => <RequireSignedOut>{page}</RequireSignedOut>;
const signedIn = (page: ReactNode) => <RequireSignedIn>{page}</RequireSignedIn>;

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/recuperar-acceso" element={<RecoverAccessPage />} />
      <Route path="/verificar-recuperacion" element={<VerifyRecoveryPage />} />
      <Route path="/login" element={signedOut(<LoginPage />)} />
      <Route path="/registro" element={signedOut(<RegisterPage />)} />
      <Route path="/recuperar" element={signedOut(<RecoverPasswordPage />)} />
      <Route path="/restablecer" element={signedOut(<ResetPasswordPage />)} />
      <Route path="/desbloquear/:token" element={signedIn(<MobileApprovalPage />)} />
      <Route path="/hoy" element={signedIn(<HomeLanding />)} />
      <Route path="/soporte" element={signedIn(<SupportPage />)} />
      {/* Every other address leads to the start page, through the sign-in when needed. */}
      <Route path="*" element={signedIn(<Navigate to="/hoy" replace />)} />
    </Routes>
  );
}

export function App({ session }: { session?: SessionController } = {}) {
  return (
    <SessionProvider controller={session}>
      <ToastProvider>
        <BrowserRouter>
          <AppRoutes />
        </BrowserRouter>
      </ToastProvider>
    </SessionProvider>
  );
}
