import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './core/App';
import { installWheelRule } from './core/shell/wheelRule';
import { installApiRedirect } from './host/redirect';
import { registerServiceWorker } from './host/serviceWorker';
import './static/tokens.css';

// Each decides for itself whether it applies: the redirect only with the host's bridge, the
// service worker only without it. The redirect must be in place before anything is requested.
installApiRedirect();
registerServiceWorker();
installWheelRule();

const rootElement = document.getElementById('root');
if (rootElement) {
  createRoot(rootElement).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
