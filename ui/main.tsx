import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './core/App';
import { installApiRedirect } from './host/redirect';
import { registerServiceWorker } from './host/serviceWorker';
import './static/tokens.css';

// Both decide for themselves whether they apply: the redirect only with the host's bridge, the
// service worker only without it. The redirect must be in place before anything is requested.
installApiRedirect();
registerServiceWorker();

const rootElement = document.getElementById('root');
if (rootElement) {
  createRoot(rootElement).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
