'use strict';
// Keeps the page's few files for playing with no network, and the installed app with them.
// Each build has its own cache, named by a digest of its files: a new build fetches them all
// afresh, takes over, and the old build's cache goes.
const build = '@BUILD@';
const cacheName = 'quorevan-' + build;
const files = ['./', 'index.html', 'page.css', 'page.js', 'fame.js', 'worklet.js', 'quorevan.js', 'quorevan.wasm',
               'manifest.webmanifest', 'icon.png', 'icon-192.png', 'icon-512.png', 'icon-maskable-192.png',
               'icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  // Past any HTTP cache: a file kept from the build before would not match this one.
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('quorevan-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's files from the cache (the page itself whatever its query); anything else, such as
// a script to watch, from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: request.mode === 'navigate' }))
    .then((kept) => kept || fetch(request)));
});
