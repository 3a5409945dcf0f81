// The offline copy of the book. precache.json (written by the build) names
// every file with a hash of its content; the cache of one version is named
// by the hash of that list. A new version is fetched into a cache of its own
// while the old one keeps serving the session in progress, and takes over
// when no page of the old version is open any more.
'use strict';

const PREFIX = 'vostrel-';
// Written by the build: the browser installs a new worker only when this
// file changes, so each version of the site has a worker of its own.
const VERSION = '@VERSION@';
let manifest = null;

async function readManifest() {
  if (manifest) return manifest;
  const r = await fetch(`precache.json?v=${VERSION}`, { cache: 'no-store' });
  if (!r.ok) throw new Error(`precache.json: HTTP ${r.status}`);
  const m = await r.json();
  if (m.version !== VERSION) throw new Error(`precache.json is of version ${m.version}, not ${VERSION}`);
  manifest = m;
  return manifest;
}

async function tell(message) {
  for (const c of await self.clients.matchAll({ includeUncontrolled: true })) c.postMessage(message);
}

// Stores the files not yet in the cache, a few at a time; a file that fails
// is named in a log line and left to the network.
async function store(cache, files) {
  const queue = files.slice();
  let failed = 0;
  const worker = async () => {
    while (queue.length) {
      const f = queue.shift();
      if (await cache.match(f.url)) continue;
      try {
        const r = await fetch(`${f.url}?v=${f.hash}`, { cache: 'no-store' });
        if (!r.ok) throw new Error(`HTTP ${r.status}`);
        await cache.put(f.url, r);
      } catch (e) {
        ++failed;
        await tell({ type: 'log', line: `offline: ${f.url} was not stored (${e.message})` });
      }
    }
  };
  await Promise.all([worker(), worker(), worker(), worker()]);
  return failed;
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const m = await readManifest();
      const cache = await caches.open(PREFIX + m.version);
      await store(cache, m.core);
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      const m = await readManifest();
      for (const key of await caches.keys())
        if (key.startsWith(PREFIX) && key !== PREFIX + m.version) await caches.delete(key);
      await self.clients.claim();
    })(),
  );
});

// The page says which encoding of the voices it plays; those are stored
// after the core, so the first visit leaves the whole book offline.
self.addEventListener('message', (event) => {
  if (!event.data || event.data.type !== 'precache') return;
  const encoding = event.data.voices === 'm4a' ? 'm4a' : 'opus';
  event.waitUntil(
    (async () => {
      try {
        const m = await readManifest();
        const cache = await caches.open(PREFIX + m.version);
        const failed = await store(cache, m.core.concat(m.voices[encoding] || []));
        if (failed === 0) await tell({ type: 'precached' });
      } catch (e) {
        await tell({ type: 'log', line: `offline: the offline copy could not be stored (${e.message})` });
      }
    })(),
  );
});

// This version's cache, opened once.
let opened = null;
function ownCache() {
  if (!opened) {
    opened = readManifest().then((m) => caches.open(PREFIX + m.version));
    opened.catch(() => (opened = null));
  }
  return opened;
}

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET') return;
  const url = new URL(req.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith(
    (async () => {
      let path = url.pathname.slice(new URL(self.registration.scope).pathname.length);
      if (req.mode === 'navigate' || path === '') path = 'index.html';
      // Storage the browser refuses, or a stored copy gone missing, leaves
      // the request to the network.
      let hit = null;
      try {
        const cache = await ownCache();
        hit = cache ? await cache.match(path) : null;
      } catch (e) {
        hit = null;
        opened = null;
      }
      if (hit) return hit;
      try {
        return await fetch(req);
      } catch (e) {
        return new Response('', { status: 504, statusText: 'offline and not stored' });
      }
    })(),
  );
});
