// The device's services: the screen kept awake while the book reads, and
// the kept state in local storage.

import { Module, log } from './page.js';

let wakeLock = null;
export let wantAwake = false;
export function keepAwake() {
  wantAwake = true;
  if (wakeLock || document.hidden || !('wakeLock' in navigator)) return;
  navigator.wakeLock.request('screen').then(
    (lock) => {
      wakeLock = lock;
      lock.addEventListener('release', () => (wakeLock = null));
    },
    (e) => log('keep awake: the screen wake lock was refused (' + e.message + ')'),
  );
}

// The app's kept state: one item of local storage. It may be missing, of
// any size or written by anyone; the app checks what it reads. Storage
// that is blocked (cookies refused) or full throws, which is answered with
// a code rather than let through.
const STATE_KEY = 'vostrel-state';
const PROGRESS_KEY = 'vostrel-progress';
// Item 0 is the reader's state, 1 the child's progress.
const stateKey = (item) => (item === 1 ? PROGRESS_KEY : STATE_KEY);

export function stateRead(out, capacity, item) {
  let text;
  try {
    text = window.localStorage.getItem(stateKey(item));
  } catch (e) {
    return -2;
  }
  if (text === null) return -1;
  if (typeof text !== 'string') return -2;
  // Each UTF-16 unit is at least one byte: a long text is refused unmeasured.
  if (text.length > capacity) return -3;
  const bytes = Module.lengthBytesUTF8(text);
  if (bytes > capacity) return -3;
  Module.stringToUTF8(text, out, capacity + 1);
  return bytes;
}

export function stateWrite(text, item) {
  try {
    window.localStorage.setItem(stateKey(item), text);
    return 0;
  } catch (e) {
    return e && (e.name === 'QuotaExceededError' || e.code === 22) ? 2 : 1;
  }
}
