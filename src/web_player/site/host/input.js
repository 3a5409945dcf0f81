// Input the page forwards to the module: the pointer on the canvas, the
// browser's back and forward through the places the child went, and a
// tablet's keys.

import { canvas } from './canvas.js';
import { overlay } from './field.js';
import { Module, running, test, wake } from './page.js';
import { unlockAudio } from './sound.js';

// Every finger on the canvas goes to the module by its pointer id: the
// first is the one that taps and swipes, and a second cancels its swipe (a
// pinch turns no page).
const down = new Set();
function canvasPoint(e) {
  const r = canvas.getBoundingClientRect();
  return [(e.clientX - r.left) * (canvas.width / r.width), (e.clientY - r.top) * (canvas.height / r.height)];
}
canvas.addEventListener('pointerdown', (e) => {
  if (down.has(e.pointerId) || (e.pointerType === 'mouse' && e.button !== 0)) return;
  down.add(e.pointerId);
  canvas.setPointerCapture(e.pointerId);
  unlockAudio();
  const [x, y] = canvasPoint(e);
  // A press on a field shows the overlay over it and focuses it now,
  // inside this handler, so that a phone opens its keyboard.
  Module._vostrel_pointer(0, e.pointerId, x, y);
  test.lastInputT = performance.now();
  e.preventDefault();
  wake();
});
canvas.addEventListener('pointermove', (e) => {
  if (!down.has(e.pointerId)) return;
  const [x, y] = canvasPoint(e);
  Module._vostrel_pointer(1, e.pointerId, x, y);
  wake();
});
const release = (e) => {
  if (!down.delete(e.pointerId)) return;
  const [x, y] = canvasPoint(e);
  Module._vostrel_pointer(2, e.pointerId, x, y);
  wake();
};
canvas.addEventListener('pointerup', release);
canvas.addEventListener('pointercancel', release);
canvas.addEventListener('contextmenu', (e) => e.preventDefault());

// Each place the child goes to (the title, a page) is an entry of the
// browser's history, so a phone's back button goes back through them to
// the title. Back with a dialog open closes it and keeps the place.
let place = -1;
let following = null; // the place a back or forward is going to
export function trackPlace() {
  const p = Module._vostrel_place();
  if (p === place || p < 0) return;
  if (place < 0 || following !== null) history.replaceState({ vostrel: p }, '');
  else history.pushState({ vostrel: p }, '');
  if (p === following) following = null;
  place = p;
}
window.addEventListener('popstate', (e) => {
  if (!Module || !running) return;
  const to = e.state && Number.isInteger(e.state.vostrel) ? e.state.vostrel : 0;
  if (Module._vostrel_history(to) === 1) {
    history.pushState({ vostrel: place }, ''); // a dialog closed: the place stays
  } else if (to !== place) {
    following = to;
  }
  wake();
});

// A tablet's keyboard: the arrows turn the pages (right to left: the left
// arrow is the next page), Space pauses (or plays from the title), Escape
// closes a dialog, Return confirms. The text overlay keeps its own keys.
const KEYS = { ArrowRight: 0, PageUp: 0, ArrowLeft: 1, PageDown: 1, ' ': 2, Escape: 3, Enter: 4 };
document.addEventListener('keydown', (e) => {
  if (!Module || !running || e.target === overlay || e.altKey || e.ctrlKey || e.metaKey) return;
  // A screen reader's button takes its own Return and Space (its click).
  if (e.target instanceof Element && e.target.closest('#controls')) return;
  const key = KEYS[e.key];
  if (key === undefined) return;
  e.preventDefault();
  if (e.repeat && key >= 2) return;
  unlockAudio();
  Module._vostrel_key(key);
  wake();
});
