// The site's service worker: once loaded, the page runs offline too, and can
// be installed as an app. Each request goes to the server first, so that a
// newer site is taken as soon as it is there; the copy kept of the last
// answer stands in when the server cannot be reached.
const cacheName = 'nuclivo';
const siteFiles = [
  './', 'index.html', 'nuclivo.js', 'nuclivo.wasm', 'nuclivo.png', 'nuclivo.webmanifest',
  'inventory.html', 'inventory.js', 'nuclivo-calc.js', 'nuclivo-calc.wasm',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(siteFiles)).then(() => self.skipWaiting()));
});

// The open page is kept offline from now, not only after its next load.
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(
    fetch(request).then(
      (response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(cacheName).then((cache) => cache.put(request, copy)));
        }
        return response;
      },
      () => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error()),
    ),
  );
});
