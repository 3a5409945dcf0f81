// The site's files the module asks for while it runs: texts read within a
// size limit, pictures decoded into pixels.

import { Module, wake, withText } from './page.js';

// The file's bytes as they arrive, kept only up to `limit`: past it only
// its size is counted and reported, and the host refuses it by that size.
async function readCapped(r, limit) {
  const reader = r.body.getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size <= limit) parts.push(value);
    else parts.length = 0;
  }
  if (size > limit) return { size, bytes: null };
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    bytes.set(p, at);
    at += p.length;
  }
  return { size, bytes };
}

export function loadText(request, path, limit) {
  fetch('content/' + path)
    .then((r) => {
      if (!r.ok) throw new Error(`HTTP ${r.status}`);
      return readCapped(r, limit);
    })
    .then(
      ({ size, bytes }) => {
        if (!bytes) {
          Module._vostrel_text_loaded(request, 1, 0, Math.min(size, 0x7fffffff), 0);
          return;
        }
        const p = Module._malloc(size + 1);
        try {
          Module.HEAPU8.set(bytes, p);
          Module._vostrel_text_loaded(request, 1, p, size, 0);
        } finally {
          Module._free(p);
        }
      },
      (e) => withText((p) => Module._vostrel_text_loaded(request, 0, 0, 0, p), `cannot read '${path}': ${e.message}`),
    )
    .finally(wake);
}

export function loadImage(request, source) {
  const img = new Image();
  img.onload = () => {
    const w = img.naturalWidth;
    const h = img.naturalHeight;
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d', { willReadFrequently: true });
    g.drawImage(img, 0, 0);
    const data = g.getImageData(0, 0, w, h).data;
    const p = Module._malloc(w * h * 4);
    const out = Module.HEAPU32.subarray(p >> 2, (p >> 2) + w * h);
    for (let k = 0; k < w * h; ++k) {
      const a = data[4 * k + 3];
      out[k] = ((a << 24) | (Math.round((data[4 * k] * a) / 255) << 16) |
        (Math.round((data[4 * k + 1] * a) / 255) << 8) | Math.round((data[4 * k + 2] * a) / 255)) >>> 0;
    }
    Module._vostrel_image_loaded(request, p, w, h, 0);
    Module._free(p);
    wake();
  };
  img.onerror = () => {
    withText((m) => Module._vostrel_image_loaded(request, 0, 0, 0, m), `cannot load the picture '${source}'`);
    wake();
  };
  img.src = 'content/' + source;
}
