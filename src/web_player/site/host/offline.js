// The offline copy: the service worker (sw.js) is registered once the book
// shows, and told which voices this browser plays.

import { log, test } from './page.js';
import { opus } from './sound.js';

export function registerWorker() {
  if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
  navigator.serviceWorker.addEventListener('message', (e) => {
    if (e.data && e.data.type === 'precached') test.offlineReady = true;
    if (e.data && e.data.type === 'log') log(e.data.line);
  });
  navigator.serviceWorker
    .register('sw.js')
    .then((reg) => {
      if (!reg) return null; // service workers blocked: the book needs the network
      // A worker that fails to install (storage refused, a file missing)
      // becomes redundant; the app goes on from the network.
      const watch = (w) =>
        w &&
        w.addEventListener('statechange', () => {
          if (w.state !== 'redundant') return;
          // An update that fails leaves the copy in use (the worker keeps
          // it until a new one is complete).
          if (reg.active && reg.active !== w) log('offline: the new version could not be stored; the offline copy in use stays');
          else log('offline: the offline copy could not be stored; the book needs the network');
        });
      watch(reg.installing);
      reg.addEventListener('updatefound', () => watch(reg.installing));
      return navigator.serviceWorker.ready;
    })
    .then((reg) => reg && reg.active && reg.active.postMessage({ type: 'precache', voices: opus ? 'opus' : 'm4a' }))
    .catch((e) => log('offline: the offline copy is not available (' + e.message + ')'));
}
