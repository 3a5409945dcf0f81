// The picture of a moving page (a scroll, a slide), kept between frames so
// that a frame copies it instead of drawing the page's items again. The
// module decides when a frame's page is such a run and says how far the
// picture moves; this keeps the one canvas, at the region's device pixels,
// and draws into it only the bands the move brings into view.
//
// The picture wraps around: moving it by (sx, sy) pixels moves only where
// it starts (its origin), never its pixels, and a band coming into view is
// drawn where the pixels that left it were. Shown, it is copied in up to
// four pieces, split where it wraps.

import { css, emptyCanvas, fitStage, idleRelease, redraw } from './canvas.js';
import { Module, test, wake } from './page.js';

let layer = null; // { canvas, c, serial, w, h, ox, oy }
// Released once no frame has shown a moving page for 3 s, so that a phone
// does not keep a screen-sized canvas for a page at rest.
const kept = idleRelease(3000, () => {
  if (layer) emptyCanvas(layer.canvas);
  layer = null;
});
test.movingDraws = 0;
test.movingLayers = () => (layer ? 1 : 0);
// For measures: a moving page shown from its picture (as by default) or
// drawn whole each frame.
test.setMotionLayers = (on) => {
  Module._vostrel_motion_layers(on ? 1 : 0);
  redraw();
  wake();
};

// The module's plan (web_backend.cpp, planMotion) as an object; null when
// the frame is drawn whole.
export function planMoving(m) {
  if (!m.length || m[0] !== 1) return null;
  const areas = [];
  let k = 19;
  for (let a = 0; a < m[18]; a++) {
    const count = m[k + 4];
    areas.push({ x: m[k], y: m[k + 1], w: m[k + 2], h: m[k + 3], records: Array.from(m.subarray(k + 5, k + 5 + count)) });
    k += 5 + count;
  }
  return {
    start: m[1],
    end: m[2],
    clip: m[3] === 1 ? [m[4], m[5], m[6], m[7]] : null,
    lagX: m[8],
    lagY: m[9],
    shiftX: m[10],
    shiftY: m[11],
    serial: m[12],
    region: { x: m[13], y: m[14], w: m[15], h: m[16] },
    keepBars: m[17] === 1,
    areas,
  };
}

const mod = (a, b) => ((a % b) + b) % b;

// The pieces of screen rectangle `r` (inside the region) with where each
// lies in the wrapping picture: { x, y, w, h, u, v }.
function pieces(r, region) {
  const cut = (start, size, offset, whole) => {
    const u = mod(start + offset, whole);
    const first = Math.min(size, whole - u);
    const out = [[start, first, u]];
    if (size > first) out.push([start + first, size - first, 0]);
    return out;
  };
  const out = [];
  for (const [x, w, u] of cut(r.x - region.x, r.w, layer.ox, region.w)) {
    for (const [y, h, v] of cut(r.y - region.y, r.h, layer.oy, region.h)) {
      out.push({ x: x + region.x, y: y + region.y, w, h, u, v });
    }
  }
  return out;
}

// Brings the picture to this frame's page: moved and its new bands drawn,
// or drawn whole when it is not the picture the module means (a new run,
// a frame kept back, a released canvas).
export function updateMoving(m, n, bytes, w, h, drawItem) {
  const { region } = m;
  let areas = m.areas;
  let whole = false;
  if (!layer) {
    const canvas = document.createElement('canvas');
    layer = { canvas, c: canvas.getContext('2d', { alpha: false }), serial: -1, ox: 0, oy: 0 };
  }
  if (layer.canvas.width !== region.w || layer.canvas.height !== region.h) {
    layer.canvas.width = region.w;
    layer.canvas.height = region.h;
    layer.serial = -1;
  }
  if (layer.serial !== m.serial) {
    whole = true;
    layer.serial = m.serial;
    layer.ox = 0;
    layer.oy = 0;
  } else {
    layer.ox = mod(layer.ox - m.shiftX, region.w);
    layer.oy = mod(layer.oy - m.shiftY, region.h);
  }
  // Drawn whole, the picture starts at its corner: one piece, every record
  // of the run.
  if (whole) areas = [{ ...region, records: null }];
  const s = fitStage(n[0], n[1], w, h);
  const c = layer.c;
  for (const area of areas) {
    for (const p of pieces(area, region)) {
      c.save();
      c.setTransform(1, 0, 0, 1, 0, 0);
      c.beginPath();
      c.rect(p.u, p.v, p.w, p.h);
      c.clip();
      c.globalAlpha = 1;
      c.fillStyle = css(n[2], 1);
      c.fillRect(p.u, p.v, p.w, p.h);
      // Device pixel (x, y) of the screen is (u, v) here; the items are
      // drawn at their place less the lag.
      const place = { s: s.scale, ox: s.ox + p.u - p.x - s.scale * m.lagX, oy: s.oy + p.v - p.y - s.scale * m.lagY };
      if (area.records) for (const i of area.records) drawItem(c, n, i, bytes, place, false);
      else for (let i = m.start; i < m.end; ) i = drawItem(c, n, i, bytes, place, false);
      c.restore();
    }
  }
  kept.used();
}

// The picture in place of the run's items: within the run's clip, as they
// would be clipped.
export function showMoving(c, m, fit) {
  c.save();
  if (m.clip) {
    c.setTransform(fit.scale, 0, 0, fit.scale, fit.ox, fit.oy);
    c.beginPath();
    c.rect(m.clip[0], m.clip[1], m.clip[2], m.clip[3]);
    c.clip();
  }
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.globalAlpha = 1;
  for (const p of pieces(m.region, m.region)) c.drawImage(layer.canvas, p.u, p.v, p.w, p.h, p.x, p.y, p.w, p.h);
  c.restore();
}

// A frame drawn whole: the picture is kept for the next move a while.
export function restedMoving() {
  if (layer) kept.arm();
}

// The picture no longer matches the module's idea of it.
export function forgetMoving() {
  if (layer) layer.serial = -1;
}
