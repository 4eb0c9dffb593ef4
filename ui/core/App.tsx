import { BrowserRouter } from 'react-router';
import type { SessionController } from './session/controller';
import { SessionProvider } from './session/SessionProvider';
import { CardTerminalChoice } from './shell/cardTerminalChoice';
import { AppRoutes } from './shell/routes';
import { ToastProvider } from './Toast';

export { AppRoutes };

export function App({ session }: { session?: SessionController } = {}) {
  return (
    <SessionProvider controller={session}>
      <CardTerminalChoice />
      <ToastProvider>
        <BrowserRouter>
          <AppRoutes />
        </BrowserRouter>
      </ToastProvider>
    </SessionProvider>
  );
}
