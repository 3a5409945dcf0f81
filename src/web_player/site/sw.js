// The offline copy of the book. precache.json (written by the build) names
// every file with a hash of its content; the cache of one version is named
// by the hash of that list and by the site's scope, so two sites on one
// origin (the book at /book/, the children's book at /kids/) keep their own.
//
// The list is fetched once per version, at install, and kept in the cache
// beside the files: a worker that starts again with no network (the browser
// reopened the next day) answers from its cache without asking for it.
//
// Voices are stored in the one encoding the browser plays (Ogg Opus, or the
// AAC copies where it takes no Opus), which the page names. The voices of a
// variant (the tortoise switch's slow ones) are stored when first played:
// most children never switch it on, and a phone keeps only what it plays.
// Offline, one not stored yet is answered with the voice it stands in for.
//
// A new version is stored whole into a cache of its own (the core, and the
// voices the browser plays when the old copy had them, with the slow ones it
// had played) before it can take over; while it installs, and if it fails, the old copy keeps serving. It
// takes over when no page of the old version is open any more, and only
// then are the site's older caches deleted.
'use strict';

// Written by the build: the browser installs a new worker only when this
// file changes, so each version of the site has a worker of its own.
const VERSION = '@VERSION@';
const SCOPE = new URL(self.registration.scope).pathname;
const PREFIX = `vostrel ${SCOPE} `;
const CACHE = PREFIX + VERSION;
// Caches of the worker before caches were named by scope: read from when a
// file is the same, and deleted once this version has taken over.
const LEGACY = /^vostrel-[0-9a-z]+$/;
// Entries of the cache that are not files of the site.
const LIST_KEY = '.vostrel/precache.json';
const ENCODING_KEY = '.vostrel/voices'; // the encoding of voices this browser plays
const COMPLETE_KEY = '.vostrel/complete'; // the encoding of the voices once all are stored
const ENCODINGS = ['opus', 'm4a'];

async function tell(message) {
  for (const c of await self.clients.matchAll({ includeUncontrolled: true })) c.postMessage(message);
}

// This version's file list: from the cache, or (at install, or when the
// browser dropped the cache) from the network, then kept.
let list = null;
async function readList() {
  if (list) return list;
  const kept = await caches.match(LIST_KEY, { cacheName: CACHE });
  if (kept) {
    list = await kept.json();
    return list;
  }
  const r = await fetch(`precache.json?v=${VERSION}`, { cache: 'no-store' });
  if (!r.ok) throw new Error(`precache.json: HTTP ${r.status}`);
  const m = await r.json();
  if (m.version !== VERSION) throw new Error(`precache.json is of version ${m.version}, not ${VERSION}`);
  list = m;
  return list;
}

async function keepList(cache, m) {
  await cache.put(LIST_KEY, new Response(JSON.stringify(m), { headers: { 'Content-Type': 'application/json' } }));
}

// The short hash the build writes (the first 16 hex digits of SHA-256).
async function hashOf(bytes) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  let s = '';
  for (let i = 0; i < 8; ++i) s += d[i].toString(16).padStart(2, '0');
  return s;
}

// A response whose body is `bytes`, with the headers of `r`.
function withBody(r, bytes) {
  const headers = new Headers();
  for (const name of ['Content-Type']) if (r.headers.get(name)) headers.set(name, r.headers.get(name));
  return new Response(bytes, { status: 200, headers });
}

// This site's other caches, newest first (an update's old copy, then older
// ones), where a file of the same content is copied from rather than fetched.
async function otherCaches() {
  const keys = (await caches.keys()).filter((k) => k !== CACHE && (k.startsWith(PREFIX) || LEGACY.test(k)));
  return Promise.all(keys.reverse().map((k) => caches.open(k)));
}

// One file of the list with the content its hash names: from another cache
// of the site, then from what the page already fetched (the browser's HTTP
// cache, taken as it is), then from the network past every cache.
async function obtain(f, sources) {
  for (const c of sources) {
    const hit = await c.match(f.url);
    if (!hit) continue;
    const bytes = await hit.arrayBuffer();
    if ((await hashOf(bytes)) === f.hash) return withBody(hit, bytes);
  }
  try {
    const r = await fetch(f.url, { cache: 'force-cache' });
    if (r.ok) {
      const bytes = await r.arrayBuffer();
      if ((await hashOf(bytes)) === f.hash) return withBody(r, bytes);
    }
  } catch (e) {
    /* not at hand: asked of the network below */
  }
  const r = await fetch(`${f.url}?v=${f.hash}`, { cache: 'no-store' });
  if (!r.ok) throw new Error(`HTTP ${r.status}`);
  return r;
}

// Stores the files not yet in the cache, a few at a time; a file that fails
// is named in a log line. Returns how many failed.
async function store(cache, files) {
  const sources = await otherCaches();
  const queue = files.slice();
  let failed = 0;
  const worker = async () => {
    while (queue.length) {
      const f = queue.shift();
      if (await cache.match(f.url)) continue;
      try {
        await cache.put(f.url, await obtain(f, sources));
      } catch (e) {
        ++failed;
        await tell({ type: 'log', line: `offline: ${f.url} was not stored (${e.message})` });
      }
    }
  };
  await Promise.all([worker(), worker(), worker(), worker()]);
  return failed;
}

// The encoding of voices an earlier copy of this site kept, if any.
async function keptEncoding(sources) {
  for (const c of sources) {
    const hit = await c.match(ENCODING_KEY);
    const e = hit ? await hit.text() : '';
    if (ENCODINGS.includes(e)) return e;
  }
  return null;
}

// The voices stored when played (`m.played`, by encoding) that one of
// `sources` holds: played under an earlier copy, they are kept by the new one.
async function playedBefore(m, encoding, sources) {
  const held = new Set();
  for (const c of sources) for (const r of await c.keys()) held.add(new URL(r.url).pathname.slice(SCOPE.length));
  return ((m.played && m.played[encoding]) || []).filter((f) => held.has(f.url));
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const m = await readList();
      const cache = await caches.open(CACHE);
      const sources = await otherCaches();
      // An update stores the voices the old copy had, so the book stays
      // whole offline; a first visit leaves them to the page's request.
      const encoding = await keptEncoding(sources);
      const files = encoding ? m.core.concat(m.voices[encoding] || [], await playedBefore(m, encoding, sources)) : m.core;
      const failed = await store(cache, files);
      // An incomplete new copy does not take over from a complete old one,
      // nor is it left taking room.
      if (failed && sources.length) {
        await caches.delete(CACHE);
        throw new Error(`${failed} file(s) of version ${VERSION} were not stored`);
      }
      if (encoding) await cache.put(ENCODING_KEY, new Response(encoding));
      await keepList(cache, m);
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const key of await caches.keys())
        if (key !== CACHE && (key.startsWith(PREFIX) || LEGACY.test(key))) await caches.delete(key);
      await self.clients.claim();
    })(),
  );
});

// The page says which encoding of the voices it plays; those are stored
// after the core, so the first visit leaves the whole book offline (the
// slow voices join as they are played).
self.addEventListener('message', (event) => {
  if (!event.data || event.data.type !== 'precache') return;
  const encoding = event.data.voices === 'm4a' ? 'm4a' : 'opus';
  event.waitUntil(
    (async () => {
      try {
        // Every start of the page asks; a copy already whole answers at
        // once rather than look up each of its thousand files again while
        // the page loads through this worker.
        const complete = await caches.match(COMPLETE_KEY, { cacheName: CACHE });
        if (complete && (await complete.text()) === encoding) {
          await tell({ type: 'precached' });
          return;
        }
        const m = await readList();
        const cache = await caches.open(CACHE);
        await cache.put(ENCODING_KEY, new Response(encoding));
        const failed = await store(cache, m.core.concat(m.voices[encoding] || []));
        await keepList(cache, m);
        if (failed === 0) {
          await cache.put(COMPLETE_KEY, new Response(encoding));
          await tell({ type: 'precached' });
        }
      } catch (e) {
        await tell({ type: 'log', line: `offline: the offline copy could not be stored (${e.message})` });
      }
    })(),
  );
});

// Offline, a slow voice never played (so not stored) is answered with the
// stored voice it stands in for, so that a tap with the tortoise switch on
// is never silent.
async function plainStored(path) {
  try {
    const m = await readList();
    for (const e of ENCODINGS) {
      const f = ((m.played || {})[e] || []).find((v) => v.url === path);
      if (f && f.plain) return (await caches.match(f.plain, { cacheName: CACHE })) || null;
    }
  } catch (e) {
    /* no list, no stand-in */
  }
  return null;
}

// A voice of the list that was not stored yet (a slow voice played for the
// first time, or one the page asked for before the offline copy was
// complete): kept when the network brings the content the list names, in
// the encoding this browser plays once the page has named it.
async function keepVoice(path, response) {
  try {
    if (!(await caches.has(CACHE))) return;
    const cache = await caches.open(CACHE);
    const m = await readList();
    const stored = await cache.match(ENCODING_KEY);
    const encoding = stored ? await stored.text() : null;
    let f = null;
    for (const e of ENCODINGS) {
      if (encoding && e !== encoding) continue;
      for (const group of [m.voices, m.played || {}]) f = f || (group[e] || []).find((v) => v.url === path);
    }
    if (!f) return;
    const bytes = await response.arrayBuffer();
    if ((await hashOf(bytes)) === f.hash) await cache.put(path, withBody(response, bytes));
  } catch (e) {
    /* left to the network next time */
  }
}

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET') return;
  const url = new URL(req.url);
  if (url.origin !== self.location.origin || !url.pathname.startsWith(SCOPE)) return;
  event.respondWith(
    (async () => {
      let path = url.pathname.slice(SCOPE.length);
      if (req.mode === 'navigate' || path === '') path = 'index.html';
      // Storage the browser refuses, or a stored copy gone missing, leaves
      // the request to the network. A cache that is gone is not opened here
      // (a newer version may have deleted it while this worker still serves
      // a page): opening would make it anew.
      let hit = null;
      try {
        hit = await caches.match(path, { cacheName: CACHE });
      } catch (e) {
        hit = null;
      }
      if (hit) return hit;
      let r;
      try {
        r = await fetch(req);
      } catch (e) {
        const stand = await plainStored(path);
        if (stand) return stand;
        return new Response('', { status: 504, statusText: 'offline and not stored' });
      }
      if (r.ok && path.startsWith('content/voices/')) event.waitUntil(keepVoice(path, r.clone()));
      return r;
    })(),
  );
});
