// The application's addresses and who may open each.
import { type ReactNode, Suspense } from 'react';
import { Navigate, Route, Routes, useLocation, useParams } from 'react-router';
import { FullScreenLoading } from '../auth/AuthLayout';
import { RequireSignedIn, RequireSignedOut } from '../auth/guards';
import { LoginPage } from '../auth/LoginPage';
import { PlaceholderPage } from '../pages/PlaceholderPage';
import { RequireOnboarding, RequireRole, SignedInArea } from './guards';
import { lazyScreen } from './lazyScreen';
import { MainLayout } from './MainLayout';
import { SETTINGS_GROUPS } from './navigation';
import { SettingsLayout } from './SettingsLayout';
import {
  authorizationScreens,
  authScreens,
  cashScreens,
  catalogueScreens,
  pageScreens,
  paymentDeviceScreens,
  printingScreens,
  securityScreens,
  sellingScreens,
} from './screenModules';

// Each subsystem's screens arrive in one file of their own the first time one of them opens. The
// sign-in page comes with the start script instead: it opens every visit that is not signed in,
// and it shows at once, never behind a loading step.
const AuthorizePage = lazyScreen(authorizationScreens, 'AuthorizePage');
const MobileApprovalPage = lazyScreen(authScreens, 'MobileApprovalPage');
const RecoverAccessPage = lazyScreen(authScreens, 'RecoverAccessPage');
const RecoverPasswordPage = lazyScreen(authScreens, 'RecoverPasswordPage');
const RegisterPage = lazyScreen(authScreens, 'RegisterPage');
const ResetPasswordPage = lazyScreen(authScreens, 'ResetPasswordPage');
const SupportPage = lazyScreen(authScreens, 'SupportPage');
const VerifyRecoveryPage = lazyScreen(authScreens, 'VerifyRecoveryPage');
const OnboardingPage = lazyScreen(pageScreens, 'OnboardingPage');
const PartnersPage = lazyScreen(pageScreens, 'PartnersPage');
const ProfilePage = lazyScreen(pageScreens, 'ProfilePage');
const SecurityPage = lazyScreen(securityScreens, 'SecurityPage');
const FingerprintReviewPage = lazyScreen(securityScreens, 'FingerprintReviewPage');
const SalesPage = lazyScreen(sellingScreens, 'SalesPage');
const HistoryPage = lazyScreen(sellingScreens, 'HistoryPage');
const DeliveriesPage = lazyScreen(sellingScreens, 'DeliveriesPage');
const PrintingSettingsPage = lazyScreen(printingScreens, 'PrintingSettingsPage');
const CashPage = lazyScreen(cashScreens, 'CashPage');
const CashSettingsPage = lazyScreen(cashScreens, 'CashSettingsPage');
const InventoryPage = lazyScreen(catalogueScreens, 'InventoryPage');
const TransfersPage = lazyScreen(catalogueScreens, 'TransfersPage');
const PaymentDevicesPage = lazyScreen(paymentDeviceScreens, 'PaymentDevicesPage');

const OWNER = ['owner'] as const;
const OWNER_AND_CASHIER = ['owner', 'cashier'] as const;

/** "/t/{slug}" is the short form of a shop window's address, printed on posters. */
function ShortShopAddress() {
  const { slug = '' } = useParams();
  const { search } = useLocation();
  return <Navigate to={`/tienda/${encodeURIComponent(slug)}${search}`} replace />;
}

const later = (title: string) => <PlaceholderPage title={title} />;
const laterOnItsOwn = (title: string) => <PlaceholderPage title={title} standalone />;

// The pages of the settings navigation; the fingerprint review is reached from the security page.
const SETTINGS_PAGES = SETTINGS_GROUPS.flatMap((group) => group.items);
const SETTINGS_SCREENS: Record<string, ReactNode> = {
  '/configuracion/caja': <CashSettingsPage />,
  '/configuracion/cobro': <PaymentDevicesPage />,
  '/configuracion/impresion': <PrintingSettingsPage />,
  '/configuracion/seguridad': <SecurityPage />,
};

export function AppRoutes() {
  // Pages outside the application's frame wait here for their screens; the frame has its own
  // boundary around the page, so the navigation stays on screen while a page arrives.
  return (
    <Suspense fallback={<FullScreenLoading />}>
      <Routes>
        {/* Open to anybody. */}
        <Route path="/tienda/:slug" element={laterOnItsOwn('Tienda')} />
        <Route path="/tienda/:slug/afiche" element={laterOnItsOwn('Afiche de la tienda')} />
        <Route path="/t/:slug" element={<ShortShopAddress />} />
        <Route path="/verificar" element={laterOnItsOwn('Verificar documento')} />
        <Route path="/boleta" element={laterOnItsOwn('Verificar boleta')} />
        <Route path="/partners" element={<PartnersPage />} />
        <Route path="/recuperar-acceso" element={<RecoverAccessPage />} />
        <Route path="/verificar-recuperacion" element={<VerifyRecoveryPage />} />

        {/* Only for visitors who are not signed in. */}
        <Route
          path="/login"
          element={
            <RequireSignedOut>
              <LoginPage />
            </RequireSignedOut>
          }
        />
        <Route
          path="/registro"
          element={
            <RequireSignedOut>
              <RegisterPage />
            </RequireSignedOut>
          }
        />
        <Route
          path="/recuperar"
          element={
            <RequireSignedOut>
              <RecoverPasswordPage />
            </RequireSignedOut>
          }
        />
        <Route
          path="/restablecer"
          element={
            <RequireSignedOut>
              <ResetPasswordPage />
            </RequireSignedOut>
          }
        />

        {/* Signed in, outside the application's frame. */}
        <Route
          path="/bienvenida"
          element={
            <RequireSignedIn>
              <RequireOnboarding>
                <OnboardingPage />
              </RequireOnboarding>
            </RequireSignedIn>
          }
        />
        <Route element={<SignedInArea onboarding={false} />}>
          <Route path="/desbloquear/:token" element={<MobileApprovalPage />} />
          <Route path="/autorizar" element={<AuthorizePage />} />
          <Route path="/autorizar/:token" element={<AuthorizePage />} />
        </Route>

        {/* The application itself. */}
        <Route element={<SignedInArea />}>
          <Route element={<MainLayout />}>
            <Route path="/" element={<Navigate to="/hoy" replace />} />
            <Route path="/hoy" element={later('Hoy')} />
            <Route path="/soporte" element={<SupportPage />} />
            <Route path="/vender" element={<SalesPage />} />
            <Route path="/inventario" element={<InventoryPage />} />
            <Route path="/materias-primas" element={<Navigate to="/insumos" replace />} />
            <Route path="/pedidos" element={later('Reponer')} />
            <Route path="/ventas" element={<HistoryPage />} />
            <Route path="/pendientes" element={<DeliveriesPage />} />
            <Route path="/caja" element={<CashPage />} />
            <Route path="/taller" element={later('Taller')} />
            <Route path="/reservas" element={later('Reservas')} />
            <Route path="/mi-espacio" element={later('Mi espacio')} />
            <Route path="/mi-perfil" element={<ProfilePage />} />

            <Route element={<RequireRole roles={OWNER_AND_CASHIER} />}>
              <Route path="/clientes" element={later('Clientes')} />
            </Route>

            <Route element={<RequireRole roles={OWNER} />}>
              <Route path="/inventario/importar" element={later('Importar')} />
              <Route path="/inventario/traspasos" element={<TransfersPage />} />
              <Route path="/catalogo/salud" element={later('Salud del catálogo')} />
              <Route path="/insumos" element={later('Alertas de mercado')} />
              <Route path="/compras" element={later('Compras')} />
              <Route path="/proveedores" element={later('Proveedores')} />
              <Route path="/reportes" element={later('Reportes')} />
              <Route path="/configuracion" element={<Navigate to="/configuracion/empresa" replace />} />
              <Route path="/configuracion/variantes" element={<Navigate to="/inventario" replace />} />
              <Route element={<SettingsLayout />}>
                {SETTINGS_PAGES.map((page) => (
                  <Route key={page.path} path={page.path} element={SETTINGS_SCREENS[page.path] ?? later(page.label)} />
                ))}
                <Route path="/configuracion/seguridad/revisar-huella" element={<FingerprintReviewPage />} />
              </Route>
            </Route>
          </Route>
        </Route>

        {/* Anything else leads to the start page, through the sign-in when needed. */}
        <Route path="*" element={<Navigate to="/hoy" replace />} />
      </Routes>
    </Suspense>
  );
}
