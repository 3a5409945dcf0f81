// The module's draw list on a 2D canvas: shapes, pictures, text, the
// module's own rasters and groups at an opacity, fitted to the stage with
// its letterbox; and the same into a picture for sharing.

import { css, ctx, emptyCanvas, fitStage, idleRelease, pixelH, pixelW, redraw, roundRect } from './canvas.js';
import { Module, log, test, wake } from './page.js';
import { forgetMoving, planMoving, restedMoving, showMoving, updateMoving } from './motion.js';
import { decoder, drawText, loadFontFile, styleAt, textReady } from './text.js';

// A picture is loaded when a draw first names it (the first frame waits only
// for the title's), and every picture of the book once it shows.
const pictures = new Map(); // file -> {img, ok, settled}
export function picture(file) {
  let p = pictures.get(file);
  if (p) return p;
  p = { img: new Image(), ok: false, settled: false, since: performance.now(), late: false };
  p.img.onload = () => {
    p.ok = true;
    p.settled = true;
    redraw();
    wake();
  };
  p.img.onerror = () => {
    p.settled = true;
    log(`art: ${file}: the picture could not be loaded; it is left out`);
    redraw();
    wake();
  };
  p.img.src = 'content/' + file;
  pictures.set(file, p);
  return p;
}

const bitmaps = new Map(); // key -> canvas
function bitmapCanvas(key, w, h, ptr) {
  let b = bitmaps.get(key);
  if (b && b.width === w && b.height === h) return b;
  b = document.createElement('canvas');
  b.width = w;
  b.height = h;
  const data = new ImageData(w, h);
  const src = Module.HEAPU32.subarray(ptr >> 2, (ptr >> 2) + w * h);
  const out = data.data;
  for (let i = 0; i < w * h; ++i) {
    // Premultiplied ARGB to straight RGBA.
    const p = src[i];
    const a = p >>> 24;
    const k = a === 0 ? 0 : 255 / a;
    out[4 * i] = Math.min(255, ((p >>> 16) & 255) * k);
    out[4 * i + 1] = Math.min(255, ((p >>> 8) & 255) * k);
    out[4 * i + 2] = Math.min(255, (p & 255) * k);
    out[4 * i + 3] = a;
  }
  b.getContext('2d').putImageData(data, 0, 0);
  if (bitmaps.size > 64) bitmaps.clear();
  bitmaps.set(key, b);
  return b;
}

// Draws the record of one item at `i` (not a group's marker) with the stage
// placed at `place` (device pixels = stage units * s + ox, oy), within its
// clip when `clipped`; returns where the next record starts.
function drawItem(c, n, i, bytes, place, clipped) {
  const kind = n[i];
  const sx = place.s;
  c.save();
  if (clipped && n[i + 8] === 1) {
    c.setTransform(sx, 0, 0, sx, place.ox, place.oy);
    c.beginPath();
    c.rect(n[i + 9], n[i + 10], n[i + 11], n[i + 12]);
    c.clip();
  }
  // The item's matrix, then the stage fit.
  const a = n[i + 1], b = n[i + 2], cc = n[i + 3], d = n[i + 4], tx = n[i + 5], ty = n[i + 6];
  c.setTransform(sx * a, sx * b, sx * cc, sx * d, sx * tx + place.ox, sx * ty + place.oy);
  c.globalAlpha = n[i + 7];
  let j = i + 13;
  if (kind === 0) {
    const type = n[j], x = n[j + 1], y = n[j + 2], bw = n[j + 3], bh = n[j + 4], r = n[j + 5];
    if (type === 2) {
      c.beginPath();
      if (bw > 0 && bh > 0) c.ellipse(x + bw / 2, y + bh / 2, bw / 2, bh / 2, 0, 0, 2 * Math.PI);
    } else {
      roundRect(c, x, y, bw, bh, type === 1 ? r : 0);
    }
    if (n[j + 6] >= 0) {
      c.fillStyle = css(n[j + 6], n[j + 7]);
      c.fill();
    }
    if (n[j + 8] >= 0 && n[j + 10] > 0) {
      c.strokeStyle = css(n[j + 8], n[j + 9]);
      c.lineWidth = n[j + 10];
      c.lineJoin = 'round';
      c.stroke();
    }
    j += 11;
  } else if (kind === 1 || kind === 3) {
    const file = stringAt(n, bytes, j);
    const p = picture(file);
    if (p.ok && n[j + 4] > 0 && n[j + 5] > 0) c.drawImage(p.img, n[j + 2], n[j + 3], n[j + 4], n[j + 5]);
    else if (!p.ok) test.drawnWithout++;
    j += 6;
  } else if (kind === 2) {
    const style = styleAt(n, j);
    const focused = n[j + 20] >= 1;
    const selected = n[j + 20] === 2;
    const text = stringAt(n, bytes, j + 21);
    drawText(c, style, text, focused, selected);
    j += 23;
  } else if (kind === 4) {
    const canvasOf = bitmapCanvas(n[j], n[j + 1], n[j + 2], n[j + 3]);
    if (n[j + 6] > 0 && n[j + 7] > 0) {
      c.imageSmoothingQuality = 'high';
      c.drawImage(canvasOf, n[j + 4], n[j + 5], n[j + 6], n[j + 7]);
    }
    j += 8;
  }
  c.restore();
  return j;
}

const stringAt = (n, bytes, i) => decoder.decode(bytes.subarray(n[i], n[i] + n[i + 1]));

// `motion`, when the frame shows a moving page from its picture: the run of
// records [start, end) is copied from the picture (motion.js) in its place.
// With `keepBars`, the letterbox's bars are left as the last frame painted
// them, and only the whole pixels inside them are drawn. `bars` says where
// the bars take the page's edge rows from: 'self' reads them back from `c`
// itself; 'strips' draws the list again into a canvas of the same size
// clipped to those rows, so that `c` is not read back (reading a canvas
// makes the browser draw out at once all that was asked of it).
function drawList(c, n, count, bytes, w, h, motion = null, keepBars = false, bars = 'self') {
  const stageW = n[0];
  const stageH = n[1];
  const fit = fitStage(stageW, stageH, w, h);
  const inside = letterboxInside(fit, stageW, stageH);
  paintList(c, n, count, bytes, w, h, fit, motion, keepBars ? [insideRect(inside)] : null);
  if (keepBars || !hasBars(inside, w, h)) return;
  if (bars === 'self') {
    fillLetterbox(c, c.canvas, inside, w, h);
    return;
  }
  const s = stripCanvas(w, h);
  paintList(s.getContext('2d'), n, count, bytes, w, h, fit, motion, edgeRows(inside, w, h));
  fillLetterbox(c, s, inside, w, h);
}

// Draws the list onto `c`, within the device-pixel rectangles `clips` when
// given (the rest of `c` is left as it was).
function paintList(c, n, count, bytes, w, h, fit, motion, clips) {
  // `c` changes while a group's layer is drawn into.
  const stageW = n[0];
  const stageH = n[1];
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.globalAlpha = 1;
  if (clips) {
    c.save();
    c.beginPath();
    for (const r of clips) c.rect(r[0], r[1], r[2], r[3]);
    c.clip();
  }
  c.fillStyle = css(n[2], 1);
  c.fillRect(0, 0, w, h);
  const sx = fit.scale;
  const place = { s: sx, ox: fit.ox, oy: fit.oy };
  c.save();
  c.setTransform(sx, 0, 0, sx, fit.ox, fit.oy);
  c.beginPath();
  c.rect(0, 0, stageW, stageH);
  c.clip();
  c.fillStyle = css(n[2], 1);
  c.fillRect(0, 0, stageW, stageH);
  // Groups: their items go into a layer of the canvas's size, which is
  // composited at the group's opacity, inside its extents, at its end.
  const outer = c;
  const layers = [];
  let i = 3;
  while (i < count) {
    if (motion && i === motion.start) {
      showMoving(c, motion, fit);
      i = motion.end;
      continue;
    }
    const kind = n[i];
    if (kind === 5) {
      const layer = groupLayer(layers.length, w, h);
      layers.push({ layer, alpha: n[i + 7], clip: [n[i + 9], n[i + 10], n[i + 11], n[i + 12]], parent: c });
      c = layer.getContext('2d');
      c.setTransform(1, 0, 0, 1, 0, 0);
      c.clearRect(0, 0, w, h);
      c.setTransform(sx, 0, 0, sx, fit.ox, fit.oy);
      i += 13;
      continue;
    }
    if (kind === 6) {
      const g = layers.pop();
      if (g) {
        c = g.parent;
        c.save();
        c.setTransform(sx, 0, 0, sx, fit.ox, fit.oy);
        c.beginPath();
        c.rect(g.clip[0], g.clip[1], g.clip[2], g.clip[3]);
        c.clip();
        c.setTransform(1, 0, 0, 1, 0, 0);
        c.globalAlpha = Math.max(0, Math.min(1, g.alpha));
        c.drawImage(g.layer, 0, 0);
        c.restore();
      }
      i += 13;
      continue;
    }
    i = drawItem(c, n, i, bytes, place, true);
  }
  while (layers.length) {
    // A group left open ends with the list.
    const g = layers.pop();
    c = g.parent;
    c.save();
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.globalAlpha = Math.max(0, Math.min(1, g.alpha));
    c.drawImage(g.layer, 0, 0);
    c.restore();
  }
  c = outer;
  c.restore();
  if (clips) c.restore();
}

// The whole pixels the stage covers, inside the letterbox's bars.
function letterboxInside(fit, stageW, stageH) {
  return {
    x0: Math.ceil(fit.ox),
    y0: Math.ceil(fit.oy),
    x1: Math.floor(fit.ox + stageW * fit.scale),
    y1: Math.floor(fit.oy + stageH * fit.scale),
  };
}

const insideRect = (b) => [b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0];

// Whether the canvas shows bars beside the stage (none when it is too thin
// to take rows from, or when the stage fills the canvas).
function hasBars(b, w, h) {
  return b.x1 - b.x0 >= 4 && b.y1 - b.y0 >= 4 && !(b.x0 <= 0 && b.y0 <= 0 && b.x1 >= w && b.y1 >= h);
}

// A band about the row (or column) just inside each edge that has a bar
// beside it, whose pixels the bars are stretched from. Clipped to that one
// row alone, the browser draws some shapes' smoothing along it a level or
// so apart from the same shapes drawn whole; drawn with EDGE_MARGIN rows
// either side, the row comes out as the canvas shows it.
const EDGE_MARGIN = 8;
function edgeRows(b, w, h) {
  const rows = [];
  const k = EDGE_MARGIN;
  if (b.y0 > 0) rows.push([b.x0, b.y0 + 1 - k, b.x1 - b.x0, 1 + 2 * k]);
  if (b.y1 < h) rows.push([b.x0, b.y1 - 2 - k, b.x1 - b.x0, 1 + 2 * k]);
  if (b.x0 > 0) rows.push([b.x0 + 1 - k, b.y0, 1 + 2 * k, b.y1 - b.y0]);
  if (b.x1 < w) rows.push([b.x1 - 2 - k, b.y0, 1 + 2 * k, b.y1 - b.y0]);
  return rows;
}

// The letterbox carries on the page's edges: the stage's row (or column)
// just inside each edge, taken from `from` (a canvas of `c`'s size holding
// those rows as `c` shows them), stretched over the bar beside it, so the
// bars above and below a page take the colours of its own top and bottom.
function fillLetterbox(c, from, b, w, h) {
  const { x0, y0, x1, y1 } = b;
  c.save();
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.globalAlpha = 1;
  c.imageSmoothingEnabled = false;
  if (y0 > 0) c.drawImage(from, x0, y0 + 1, x1 - x0, 1, x0, 0, x1 - x0, y0);
  if (y1 < h) c.drawImage(from, x0, y1 - 2, x1 - x0, 1, x0, y1, x1 - x0, h - y1);
  if (x0 > 0) c.drawImage(from, x0 + 1, y0, 1, y1 - y0, 0, y0, x0, y1 - y0);
  if (x1 < w) c.drawImage(from, x1 - 2, y0, 1, y1 - y0, x1, y0, w - x1, y1 - y0);
  c.restore();
}

// The canvas the edge rows are drawn into for the bars: of the screen
// canvas's size, so that they are drawn exactly as there. It is as big as
// the screen (about 12 MB on a phone), so once no frame has asked for it a
// while (a page at rest draws nothing) it is given back, and made again by
// the next frame with bars.
let strips = null;
const stripsKept = idleRelease(3000, () => {
  if (strips) emptyCanvas(strips);
  strips = null;
});
test.stripCanvases = () => (strips ? 1 : 0);
function stripCanvas(w, h) {
  if (!strips) strips = document.createElement('canvas');
  if (strips.width !== w || strips.height !== h) {
    strips.width = w;
    strips.height = h;
  }
  stripsKept.used();
  stripsKept.arm();
  return strips;
}

const groupLayers = [];
function groupLayer(depth, w, h) {
  let l = groupLayers[depth];
  if (!l) {
    l = document.createElement('canvas');
    groupLayers[depth] = l;
  }
  if (l.width !== w || l.height !== h) {
    l.width = w;
    l.height = h;
  }
  return l;
}

// A picture of the stage is shown only whole: while a picture or a face it
// draws is on its way, the canvas keeps what it showed (the loading screen
// before the first frame) and the frame is drawn again when it arrives. One
// that has not come within ASSETS_WAIT_MS is drawn without.
const ASSETS_WAIT_MS = 10000;

function pictureReady(file, now) {
  const p = picture(file);
  if (p.settled) return true;
  if (now - p.since < ASSETS_WAIT_MS) return false;
  if (!p.late) log(`art: ${file}: the picture is not here after ${ASSETS_WAIT_MS / 1000} s; the page shows without it until it comes`);
  p.late = true;
  return true;
}

// Whether every picture and font face the list draws is here (or has
// failed and is left out); asking starts loading those that are not. The
// files it draws are added to `needs`.
function listReady(n, count, bytes, now, needs) {
  const str = (i) => decoder.decode(bytes.subarray(n[i], n[i] + n[i + 1]));
  let ready = true;
  for (let i = 3; i < count; ) {
    const kind = n[i];
    const j = i + 13;
    if (kind === 1 || kind === 3) {
      const file = str(j);
      needs.add(file);
      if (!pictureReady(file, now)) ready = false;
      i = j + 6;
    } else if (kind === 2) {
      if (!textReady(styleAt(n, j), str(j + 21), now, needs)) ready = false;
      i = j + 23;
    } else {
      i = j + (kind === 0 ? 11 : kind === 4 ? 8 : 0);
    }
  }
  return ready;
}

let shown = false;
let held = false;
let barsAt = ''; // the canvas's size when its letterbox's bars were last painted
let recheck = 0;
export const hasShown = () => shown;
// Whether the last frame was kept back (the page is not at rest then).
export const holding = () => held;

export function draw(numbersPtr, count, bytesPtr, length, w, h, motionPtr, motionCount) {
  const n = Module.HEAPF64.subarray(numbersPtr >> 3, (numbersPtr >> 3) + count);
  const bytes = Module.HEAPU8.subarray(bytesPtr, bytesPtr + length);
  const needs = new Set();
  held = !listReady(n, count, bytes, performance.now(), needs);
  if (held) {
    test.heldDraws++;
    forgetMoving(); // the picture did not follow this frame's page
    // Drawn again as each arrives; and at the latest when the wait is over.
    if (!recheck) {
      recheck = setTimeout(() => {
        recheck = 0;
        redraw();
        wake();
      }, ASSETS_WAIT_MS);
    }
    return;
  }
  test.draws++;
  const plan = Module.HEAPF64.subarray(motionPtr >> 3, (motionPtr >> 3) + motionCount);
  const motion = planMoving(plan);
  if (motion) {
    test.movingDraws++;
    updateMoving(motion, n, bytes, pixelW, pixelH, drawItem);
  } else {
    restedMoving();
  }
  // Painting the bars copies from the canvas, which makes the browser draw
  // everything asked of it so far at once: a frame that changed nothing
  // they take keeps the last ones.
  const keepBars = (motion ? motion.keepBars : plan[1] === 1) && barsAt === `${pixelW}x${pixelH}`;
  drawList(ctx, n, count, bytes, pixelW, pixelH, motion, keepBars, test.barsFromSelf ? 'self' : 'strips');
  if (keepBars) test.barsKept++;
  else barsAt = `${pixelW}x${pixelH}`;
  // A test may hold each frame up to the same frame drawn whole, its bars
  // read back from itself.
  if (test.compareFrame) test.compareFrame(Boolean(motion), (c) => drawList(c, n, count, bytes, pixelW, pixelH));
  if (!shown) keepFirstNeeds(needs);
  shown = true;
}

// The pictures and font files the first picture drew, kept for the next
// start, which loads them at once, beside the code, rather than when the
// first frame asks for them. Only a hint: a wrong or stale list costs a
// fetch, never a picture (the frame still waits for what it draws).
const FIRST_KEY = 'vostrel-first-picture';
const HINT = /^(art\/[\w.-]+\.svg|fonts\/[\w.-]+\.woff2)$/;
function keepFirstNeeds(needs) {
  try {
    window.localStorage.setItem(FIRST_KEY, JSON.stringify([...needs].filter((f) => HINT.test(f))));
  } catch (e) {
    /* storage refused or full: the next start finds the files itself */
  }
}
// Loaded at start with the pictures and fonts the page preloads (those
// the site packager found the title to draw), so that they are decoded,
// not only fetched, by the time the first frame draws.
export function loadFirstNeeds() {
  let files = [];
  try {
    files = JSON.parse(window.localStorage.getItem(FIRST_KEY) || '[]');
  } catch (e) {
    files = [];
  }
  if (!Array.isArray(files)) files = [];
  for (const link of document.querySelectorAll('link[rel="preload"][as="font"], link[rel="preload"][as="image"]')) {
    files.push((link.getAttribute('href') || '').replace(/^content\//, ''));
  }
  for (const f of files.slice(0, 64)) {
    if (typeof f !== 'string' || !HINT.test(f)) continue;
    if (f.startsWith('fonts/')) loadFontFile(f);
    else picture(f);
  }
}

// The pictures of the book (from the list beside the index) and every font
// face, loaded once the book shows, so that a page opened later finds them.
export function loadAll(art) {
  for (const file of art) picture(file);
}

export function snapshot(numbersPtr, count, bytesPtr, length, w, h, pixelsPtr) {
  try {
    const off = document.createElement('canvas');
    off.width = w;
    off.height = h;
    const c = off.getContext('2d', { willReadFrequently: true });
    const n = Module.HEAPF64.subarray(numbersPtr >> 3, (numbersPtr >> 3) + count);
    const bytes = Module.HEAPU8.subarray(bytesPtr, bytesPtr + length);
    drawList(c, n, count, bytes, w, h);
    const data = c.getImageData(0, 0, w, h).data;
    const out = Module.HEAPU32.subarray(pixelsPtr >> 2, (pixelsPtr >> 2) + w * h);
    for (let k = 0; k < w * h; ++k) {
      const a = data[4 * k + 3];
      const r = Math.round((data[4 * k] * a) / 255);
      const g = Math.round((data[4 * k + 1] * a) / 255);
      const b = Math.round((data[4 * k + 2] * a) / 255);
      out[k] = ((a << 24) | (r << 16) | (g << 8) | b) >>> 0;
    }
    return 1;
  } catch (e) {
    log('snapshot: ' + e);
    return 0;
  }
}
