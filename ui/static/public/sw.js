// Service worker of the browser edition. It caches nothing, so a newly deployed page is always the
// one served: every request goes to the network as if no worker were there.

self.addEventListener('install', (event) => {
  // Take over at once instead of waiting for every open tab of the old version to close.
  event.waitUntil(self.skipWaiting());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

// No fetch handler on purpose: without one the browser sends requests straight to the network
// and never starts the worker just to pass them through.
