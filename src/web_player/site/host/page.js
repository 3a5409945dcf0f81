// What every part of the page shares: the wasm module once it is made,
// whether the loop runs, the log, and what the browser tests observe.

// What the browser tests observe (never timing: events as they happen).
// The other parts add what they can answer for (the field's text, the
// voices playing, ...).
export const test = {
  ready: false,
  firstFrameMs: -1,
  frames: 0,
  voicesRequested: [],
  voicesStarted: [],
  logs: [],
  offlineReady: false,
  frameMs: [],
  draws: 0,
  heldDraws: 0, // frames kept back until their pictures and fonts arrived
  drawnWithout: 0, // pictures left out of a frame drawn (failed, or too late)
  barsKept: 0, // frames that left the letterbox's bars as the last painted them
  barsFromSelf: false, // the bars read back from the canvas itself (as before; for measuring)
  fieldShown: false,
  idle: false,
  phases: { script: performance.now() },
};
window.vostrelTest = test;

export function log(line) {
  test.logs.push(line);
  console.info('vostrel: ' + line);
}

// The app's module (vostrel-web.js), null until it is made.
export let Module = null;
export function attachModule(mod) {
  Module = mod;
}

// Whether the animation-frame loop runs: from when the app has started.
export let running = false;
export function startRunning() {
  running = true;
}

// What the page still waits for once the book shows: the library's rest
// (the app takes no input until it is here).
export const pending = { rest: false };

// What waits for the book's first picture (the rest of its pictures and
// fonts, the library's rest), run just after it; the offline copy is
// stored once the promises they return have settled.
export const afterFirstFrame = [];

// Asks the loop for a frame (loop.js answers it); anything that changes what
// the app sees or knows calls it.
let waker = () => {};
export function wake() {
  waker();
}
export function setWaker(fn) {
  waker = fn;
}

export function withText(ptrFn, s) {
  const n = Module.lengthBytesUTF8(s) + 1;
  const p = Module._malloc(n);
  Module.stringToUTF8(s, p, n);
  try {
    ptrFn(p, n - 1);
  } finally {
    Module._free(p);
  }
}
