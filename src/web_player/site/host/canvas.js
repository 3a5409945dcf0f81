// The canvas the app is drawn on, at the device's pixels, and the small
// drawing helpers the text and the draw list share.

import { wake } from './page.js';

export const canvas = document.getElementById('stage');
export const ctx = canvas.getContext('2d', { alpha: false });
export const measureCtx = document.createElement('canvas').getContext('2d');
export let pixelW = 0;
export let pixelH = 0;
let forceDraw = true;

// The next frame is drawn whole, changed or not (the canvas was resized or
// cleared, a picture arrived).
export function redraw() {
  forceDraw = true;
}
export function takeRedraw() {
  const force = forceDraw;
  forceDraw = false;
  return force;
}

export function resize() {
  const dpr = window.devicePixelRatio || 1;
  const w = Math.max(1, Math.round(window.innerWidth * dpr));
  const h = Math.max(1, Math.round(window.innerHeight * dpr));
  canvas.style.width = window.innerWidth + 'px';
  canvas.style.height = window.innerHeight + 'px';
  if (w !== pixelW || h !== pixelH) {
    canvas.width = w;
    canvas.height = h;
    pixelW = w;
    pixelH = h;
    forceDraw = true;
  }
  wake();
}

export function css(rgb, alpha) {
  return `rgba(${(rgb >> 16) & 255},${(rgb >> 8) & 255},${rgb & 255},${alpha})`;
}

// For a canvas kept between frames that a page at rest no longer needs:
// `used()` marks it asked for, `arm()` starts the wait, and once it has not
// been used for `idleMs` it is handed to `release`.
export function idleRelease(idleMs, release) {
  let used = 0;
  let timer = 0;
  const check = () => {
    timer = 0;
    const idle = performance.now() - used;
    if (idle < idleMs) {
      timer = setTimeout(check, idleMs - idle);
      return;
    }
    release();
  };
  return {
    used: () => {
      used = performance.now();
    },
    arm: () => {
      if (!timer) timer = setTimeout(check, idleMs);
    },
  };
}

// A canvas of no pixels gives its memory back at once.
export function emptyCanvas(c) {
  c.width = 0;
  c.height = 0;
}

export function fitStage(sw, sh, w, h) {
  if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return { scale: 1, ox: 0, oy: 0 };
  const scale = Math.min(w / sw, h / sh);
  return { scale, ox: Math.round((w - sw * scale) / 2), oy: Math.round((h - sh * scale) / 2) };
}

export function roundRect(c, x, y, w, h, r) {
  r = Math.max(0, Math.min(r, Math.min(w, h) / 2));
  c.beginPath();
  if (r <= 0) {
    c.rect(x, y, w, h);
    return;
  }
  c.moveTo(x + r, y);
  c.arcTo(x + w, y, x + w, y + h, r);
  c.arcTo(x + w, y + h, x, y + h, r);
  c.arcTo(x, y + h, x, y, r);
  c.arcTo(x, y, x + w, y, r);
  c.closePath();
}
