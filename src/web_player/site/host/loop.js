// The animation-frame loop: a frame when the module has something to do
// (or on input), asleep otherwise; hidden time does not count.

import { ctx, pixelH, pixelW, redraw, resize, takeRedraw } from './canvas.js';
import { keepAwake, wantAwake } from './device.js';
import { hasShown, holding } from './draw.js';
import { trackPlace } from './input.js';
import { registerWorker } from './offline.js';
import { Module, afterFirstFrame, pending, running, setWaker, test } from './page.js';
import { audio } from './sound.js';

let frameRequested = false;
let timer = 0;

function wake() {
  test.idle = false; // until a frame finds nothing more to do
  if (!running || document.hidden || frameRequested) return;
  if (timer) {
    clearTimeout(timer);
    timer = 0;
  }
  frameRequested = true;
  requestAnimationFrame(frame);
}
setWaker(wake);

// The app's first frame, drawn at once once it has started rather than at
// the next animation frame: the browser shows it at its next frame.
export function frameNow() {
  if (!running || document.hidden || frameRequested) {
    wake();
    return;
  }
  frame(performance.now());
}

function frame(now) {
  frameRequested = false;
  if (!running || document.hidden) return;
  const t0 = performance.now();
  const force = takeRedraw() ? 1 : 0;
  const sleep = Module._vostrel_frame(now, pixelW, pixelH, force);
  // For measures: the browser made to draw out what the frame asked of the
  // canvas now, inside the frame's time, rather than later on its own.
  if (test.drawOut) ctx.getImageData(0, 0, 1, 1);
  trackPlace();
  test.frames++;
  test.idle = sleep < 0 && !holding() && !pending.rest;
  test.frameMs.push(performance.now() - t0);
  if (test.frameMs.length > 2000) test.frameMs.splice(0, 1000);
  if (test.firstFrameMs < 0 && hasShown()) {
    test.firstFrameMs = performance.now();
    test.ready = true;
    if (window.vostrelLoading) window.vostrelLoading.done();
    // The rest of the book's pictures and fonts load once it shows, and the
    // offline copy is stored from what the page has fetched by then where
    // it can, not in competition with the first picture.
    // A step that returns a promise (the library's rest) is waited for.
    setTimeout(() => {
      Promise.allSettled(afterFirstFrame.map((fn) => fn())).then(registerWorker);
    }, 0);
  }
  // Sleeps when nothing moves: the next frame only when the runtime has
  // something to do then, or on input.
  if (sleep === 0) {
    frameRequested = true;
    requestAnimationFrame(frame);
  } else if (sleep > 0) {
    timer = setTimeout(() => {
      timer = 0;
      wake();
    }, Math.max(0, sleep - 8));
  }
}

document.addEventListener('visibilitychange', () => {
  if (document.hidden) {
    if (audio.ctx) audio.ctx.suspend();
    return;
  }
  // The time the page was hidden does not count as time in the app.
  if (Module) Module._vostrel_resume(performance.now());
  if (audio.ctx) audio.ctx.resume();
  if (wantAwake) keepAwake();
  redraw();
  wake();
});
window.addEventListener('resize', resize);
window.addEventListener('orientationchange', resize);
window.addEventListener('online', wake);
window.addEventListener('offline', wake);
