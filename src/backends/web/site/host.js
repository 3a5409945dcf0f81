// The page half of the browser host: the canvas and its drawing, pointer
// and keyboard input, the text overlay, Web Audio voices, the browser's
// services and the animation-frame loop. The app itself runs in the wasm
// module (vostrel-web.js); see web_host.h for the other half.
'use strict';

(() => {
  const STAGE_FONTS = {
    0: '"Vostrel Naskh", "Noto Naskh Arabic", serif', // Arabic
    1: '"Noto Sans Devanagari", "Noto Sans", sans-serif', // Hindi
    2: '"Noto Sans", sans-serif', // Latin
  };
  // The "Marks" faces hold only the vowel marks of their Arabic face (see
  // make_fonts.py): drawn over a line, they colour its marks. Vostrel Naskh
  // is the book's Arabic face, made by the content build from Amiri.
  const FONT_FILES = [
    ['Vostrel Naskh', 'fonts/VostrelNaskh-Regular.woff2', 'normal'],
    ['Vostrel Naskh Marks', 'fonts/VostrelNaskh-Regular-Marks.woff2', 'normal'],
    ['Noto Naskh Arabic', 'fonts/NotoNaskhArabic-Regular.woff2', 'normal'],
    ['Noto Naskh Arabic Marks', 'fonts/NotoNaskhArabic-Regular-Marks.woff2', 'normal'],
    ['Noto Sans Devanagari', 'fonts/NotoSansDevanagari-Regular.woff2', 'normal'],
    ['Noto Sans Devanagari', 'fonts/NotoSansDevanagari-Bold.woff2', 'bold'],
    ['Noto Sans', 'fonts/NotoSans-Regular.woff2', 'normal'],
    ['Noto Sans', 'fonts/NotoSans-Bold.woff2', 'bold'],
  ];
  const MARKS_FONT = '"Vostrel Naskh Marks", "Noto Naskh Arabic Marks"';
  const INPUT_BACKGROUND = 0xffffff;
  const INPUT_BORDER = 0x9ca3af;
  const FIELD_BORDER = 2;
  const INPUT_RADIUS = 12;
  const CARET_WIDTH = 3;
  const SELECTION = 0x99f6e4; // behind a field's selected text, as on the desktop
  const INPUT_PADDING = 12;
  const STOP_FADE_S = 0.012; // as the desktop's stop fade
  const OFFSET_FADE_S = 0.004; // a start in mid-recording fades in

  const launched = performance.now();
  // What the browser tests observe (never timing: events as they happen).
  const test = {
    ready: false,
    firstFrameMs: -1,
    frames: 0,
    voicesRequested: [],
    voicesStarted: [],
    logs: [],
    offlineReady: false,
    frameMs: [],
    locate: (path) => locate(path),
    text: (path) => textOf(path),
    draws: 0,
    fieldShown: false,
    fieldText: () => overlay.value,
    fieldSelected: () => overlay.value !== '' && overlay.selectionStart === 0 && overlay.selectionEnd === overlay.value.length,
    idle: false,
    playing: () => audio.playing.size + audio.pending.size,
    audioState: () => (audio.ctx ? audio.ctx.state : 'none'),
    openable: (url) => openable(url),
    phases: { script: performance.now() },
  };
  window.vostrelTest = test;

  function log(line) {
    test.logs.push(line);
    console.info('vostrel: ' + line);
  }

  // ---- canvas ---------------------------------------------------------

  const canvas = document.getElementById('stage');
  const ctx = canvas.getContext('2d', { alpha: false });
  const measureCtx = document.createElement('canvas').getContext('2d');
  let pixelW = 0;
  let pixelH = 0;
  let forceDraw = true;

  function resize() {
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

  function css(rgb, alpha) {
    return `rgba(${(rgb >> 16) & 255},${(rgb >> 8) & 255},${rgb & 255},${alpha})`;
  }

  function fitStage(sw, sh, w, h) {
    if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return { scale: 1, ox: 0, oy: 0 };
    const scale = Math.min(w / sw, h / sh);
    return { scale, ox: Math.round((w - sw * scale) / 2), oy: Math.round((h - sh * scale) / 2) };
  }

  // ---- text -----------------------------------------------------------

  const decoder = new TextDecoder();
  const MARKS = /[\u064B-\u065F\u0670\u06D6-\u06ED]/g;
  const HAS_MARK = /[\u064B-\u065F\u0670\u06D6-\u06ED]/;

  // The style record: face, bold, size, multiline, box x y w h, align,
  // valign, input, colour rgb a, mark rgb a, background rgb a, border rgb a.
  function styleAt(n, i) {
    return {
      face: n[i], bold: n[i + 1] === 1, size: n[i + 2], multiline: n[i + 3] === 1,
      bx: n[i + 4], by: n[i + 5], bw: n[i + 6], bh: n[i + 7], align: n[i + 8], valign: n[i + 9],
      input: n[i + 10] === 1, colour: n[i + 11], alpha: n[i + 12], mark: n[i + 13],
      markAlpha: n[i + 14], background: n[i + 15], backgroundAlpha: n[i + 16], border: n[i + 17],
      borderAlpha: n[i + 18],
    };
  }

  function fontOf(style, px) {
    return `${style.bold ? 'bold ' : ''}${Math.max(1, px)}px ${STAGE_FONTS[style.face] || STAGE_FONTS[2]}`;
  }

  // Lines of `text` in `style` at `scale` (layout units are stage units times
  // scale): wrapped at spaces to the box width when multiline, a word longer
  // than a line broken between characters. Each line: text and width; plus
  // the line height, ascent, and the widest line.
  const layouts = new Map();
  function layout(c, style, text, scale) {
    const key = `${style.face}|${style.bold}|${style.size}|${style.multiline}|${style.bw}|${scale}|${text}`;
    const hit = layouts.get(key);
    if (hit) return hit;
    c.font = fontOf(style, style.size * scale);
    c.direction = style.face === 0 ? 'rtl' : 'inherit';
    const probe = c.measureText('\u0628\u0915Hg');
    const ascent = probe.fontBoundingBoxAscent ?? style.size * scale * 0.9;
    const descent = probe.fontBoundingBoxDescent ?? style.size * scale * 0.3;
    const lineHeight = ascent + descent;
    const width = (s) => c.measureText(s).width;
    let lines = [];
    const limit = style.bw * scale;
    if (!style.multiline || style.bw <= 0) {
      lines.push({ text, width: width(text) });
    } else {
      for (const paragraph of text.split('\n')) {
        let line = '';
        for (const word of paragraph.split(' ')) {
          const candidate = line === '' ? word : line + ' ' + word;
          if (line === '' || width(candidate) <= limit) {
            line = candidate;
          } else {
            lines.push({ text: line, width: width(line) });
            line = word;
          }
          // A word wider than the line alone is broken between characters.
          while (width(line) > limit && [...line].length > 1) {
            const chars = [...line];
            let k = chars.length - 1;
            while (k > 1 && width(chars.slice(0, k).join('')) > limit) --k;
            lines.push({ text: chars.slice(0, k).join(''), width: width(chars.slice(0, k).join('')) });
            line = chars.slice(k).join('');
          }
        }
        lines.push({ text: line, width: width(line) });
      }
    }
    let widest = 0;
    for (const l of lines) widest = Math.max(widest, l.width);
    const result = { lines, lineHeight, ascent, widest, height: lineHeight * lines.length };
    if (layouts.size > 2000) layouts.clear();
    layouts.set(key, result);
    return result;
  }

  function measure(stylePtr, textPtr, length, outPtr) {
    const n = Module.HEAPF64.subarray(stylePtr >> 3, (stylePtr >> 3) + 20);
    const style = styleAt(n, 0);
    const text = decoder.decode(Module.HEAPU8.subarray(textPtr, textPtr + length));
    const l = layout(measureCtx, style, text, 1);
    const width = style.multiline && style.bw > 0 ? Math.min(l.widest, style.bw) : l.widest;
    Module.HEAPF64[outPtr >> 3] = width;
    Module.HEAPF64[(outPtr >> 3) + 1] = l.height;
  }

  function roundRect(c, x, y, w, h, r) {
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

  function drawText(c, style, text, focused, selected) {
    let background = style.background >= 0 ? [style.background, style.backgroundAlpha] : null;
    let border = style.border >= 0 ? [style.border, style.borderAlpha] : null;
    let radius = 0;
    if (style.input) {
      background = background || [INPUT_BACKGROUND, 1];
      border = border || [INPUT_BORDER, 1];
      radius = INPUT_RADIUS;
    }
    if ((background || border) && style.bw > 0 && style.bh > 0) {
      const inset = border ? FIELD_BORDER / 2 : 0;
      roundRect(c, style.bx + inset, style.by + inset, style.bw - 2 * inset, style.bh - 2 * inset, radius);
      if (background) {
        c.fillStyle = css(background[0], background[1]);
        c.fill();
      }
      if (border) {
        c.strokeStyle = css(border[0], border[1]);
        c.lineWidth = FIELD_BORDER;
        c.lineJoin = 'round';
        c.stroke();
      }
    }
    const caret = style.input && focused;
    if ((text === '' && !caret) || style.size <= 0) return;
    const t = c.getTransform();
    const scale = Math.sqrt(Math.abs(t.a * t.d - t.b * t.c));
    if (scale <= 0) return;
    const l = layout(c, style, text, scale);
    c.save();
    c.scale(1 / scale, 1 / scale);
    const pad = style.input ? Math.min(INPUT_PADDING, style.bw / 4) : 0;
    const bx = (style.bx + pad) * scale;
    const by = style.by * scale;
    const bw = (style.bw - 2 * pad) * scale;
    const bh = style.bh * scale;
    let y = by;
    if (style.valign === 1) y += (bh - l.height) / 2;
    if (style.valign === 2) y += bh - l.height;
    c.font = fontOf(style, style.size * scale);
    c.direction = style.face === 0 ? 'rtl' : 'inherit';
    c.textAlign = 'left';
    c.textBaseline = 'alphabetic';
    const marks = style.mark >= 0 && HAS_MARK.test(text);
    const aligned = t.b === 0 && t.c === 0;
    const highlight = style.input && selected && text !== '';
    let lastX = bx;
    let lastRight = bx;
    l.lines.forEach((line, i) => {
      let x = bx;
      if (style.align === 1) x = bx + (bw - line.width) / 2;
      if (style.align === 2) x = bx + bw - line.width;
      let baseline = y + i * l.lineHeight + l.ascent;
      if (aligned) {
        // Whole-pixel origins keep baselines and stems crisp.
        x = Math.round(x);
        baseline = Math.round(baseline);
      }
      // Right-to-left lines are anchored at their right edge, where they
      // start, so the two passes below line up from the first letter.
      const rtl = style.face === 0;
      c.textAlign = rtl ? 'right' : 'left';
      const ax = rtl ? x + line.width : x;
      if (highlight) {
        // The selected text on a highlight as tall as its line, inside the field.
        const inset = FIELD_BORDER * scale;
        const top = Math.max(by + inset, y + i * l.lineHeight);
        const bottom = Math.min(by + bh - inset, y + (i + 1) * l.lineHeight);
        c.fillStyle = css(SELECTION, 1);
        c.fillRect(x, top, line.width, bottom - top);
      }
      if (marks && marksFaces) {
        // The line in the main colour, then the same line in the marks-only
        // face in the mark colour: both shape alike, so the marks land
        // exactly on their own glyphs.
        c.fillStyle = css(style.colour, style.alpha);
        c.fillText(line.text, ax, baseline);
        c.font = `${style.bold ? 'bold ' : ''}${Math.max(1, style.size * scale)}px ${MARKS_FONT}`;
        c.fillStyle = css(style.mark, style.markAlpha);
        c.fillText(line.text, ax, baseline);
        c.font = fontOf(style, style.size * scale);
      } else if (marks) {
        // Without the marks faces: the whole line in the mark colour, then
        // the line without its marks over it (a ligature the marks would
        // have kept apart can show a rim in the mark colour).
        c.fillStyle = css(style.mark, style.markAlpha);
        c.fillText(line.text, ax, baseline);
        c.fillStyle = css(style.colour, style.alpha);
        c.fillText(line.text.replace(MARKS, ''), ax, baseline);
      } else if (rtl) {
        c.fillStyle = css(style.colour, style.alpha);
        c.fillText(line.text, ax, baseline);
      } else {
        c.fillStyle = css(style.colour, style.alpha);
        c.fillText(line.text, x, baseline);
      }
      lastX = x;
      lastRight = x + line.width;
    });
    if (caret && !highlight) {
      const cw = CARET_WIDTH * scale;
      const end = style.face === 0 ? lastX : lastRight;
      const cx = Math.min(Math.max(end - cw / 2, bx), Math.max(bx, bx + bw - cw));
      const inset = FIELD_BORDER * scale;
      const top = Math.max(by + inset, y + (l.lines.length - 1) * l.lineHeight);
      const bottom = Math.min(by + bh - inset, y + l.lines.length * l.lineHeight);
      c.fillStyle = css(style.colour, style.alpha);
      c.fillRect(cx, top, cw, bottom - top);
    }
    c.restore();
  }

  // ---- pictures -------------------------------------------------------

  const pictures = new Map(); // file -> {img, ok}
  function picture(file) {
    let p = pictures.get(file);
    if (p) return p;
    p = { img: new Image(), ok: false, done: null };
    p.done = new Promise((resolve) => {
      p.img.onload = () => {
        p.ok = true;
        forceDraw = true;
        wake();
        resolve();
      };
      p.img.onerror = () => {
        log(`art: ${file}: the picture could not be loaded; it is left out`);
        resolve();
      };
    });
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

  // ---- the draw list --------------------------------------------------

  function drawList(c, n, count, bytes, w, h) {
    // `c` changes while a group's layer is drawn into.
    const str = (i) => decoder.decode(bytes.subarray(n[i], n[i] + n[i + 1]));
    const stageW = n[0];
    const stageH = n[1];
    const fit = fitStage(stageW, stageH, w, h);
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.globalAlpha = 1;
    c.fillStyle = css(n[2], 1);
    c.fillRect(0, 0, w, h);
    const sx = fit.scale;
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
      c.save();
      if (n[i + 8] === 1) {
        c.setTransform(sx, 0, 0, sx, fit.ox, fit.oy);
        c.beginPath();
        c.rect(n[i + 9], n[i + 10], n[i + 11], n[i + 12]);
        c.clip();
      }
      // The item's matrix, then the stage fit.
      const a = n[i + 1], b = n[i + 2], cc = n[i + 3], d = n[i + 4], tx = n[i + 5], ty = n[i + 6];
      c.setTransform(sx * a, sx * b, sx * cc, sx * d, sx * tx + fit.ox, sx * ty + fit.oy);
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
        const file = str(j);
        const p = picture(file);
        if (p.ok && n[j + 4] > 0 && n[j + 5] > 0) c.drawImage(p.img, n[j + 2], n[j + 3], n[j + 4], n[j + 5]);
        j += 6;
      } else if (kind === 2) {
        const style = styleAt(n, j);
        const focused = n[j + 20] >= 1;
        const selected = n[j + 20] === 2;
        const text = str(j + 21);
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
      i = j;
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
    fillLetterbox(c, fit, stageW, stageH, w, h);
  }

  // The letterbox carries on the page's edges: the stage's row (or column)
  // just inside each edge, stretched over the bar beside it, so the bars
  // above and below a page take the colours of its own top and bottom.
  function fillLetterbox(c, fit, stageW, stageH, w, h) {
    const x0 = Math.ceil(fit.ox);
    const y0 = Math.ceil(fit.oy);
    const x1 = Math.floor(fit.ox + stageW * fit.scale);
    const y1 = Math.floor(fit.oy + stageH * fit.scale);
    if (x1 - x0 < 4 || y1 - y0 < 4 || (x0 <= 0 && y0 <= 0 && x1 >= w && y1 >= h)) return;
    const from = c.canvas;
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

  function draw(numbersPtr, count, bytesPtr, length) {
    const n = Module.HEAPF64.subarray(numbersPtr >> 3, (numbersPtr >> 3) + count);
    const bytes = Module.HEAPU8.subarray(bytesPtr, bytesPtr + length);
    test.draws++;
    drawList(ctx, n, count, bytes, pixelW, pixelH);
  }

  function snapshot(numbersPtr, count, bytesPtr, length, w, h, pixelsPtr) {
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

  // ---- sound ----------------------------------------------------------

  // Decoded voices are kept within a budget, as the desktop's: the least
  // recently used one that is not playing (nor, while decoding ahead, on the
  // page's list) makes room. A voice whose decoded size would exceed the
  // whole budget is refused before it is decoded.
  const VOICE_BUDGET_BYTES = 16 * 1024 * 1024;
  const DECODED_SAMPLE_BYTES = 4; // Web Audio keeps 32-bit float samples
  const VOICE_WAIT_MS = 10000; // a voice not here by then is given up
  const FAILED_AGAIN_MS = 5000; // a failed file is not asked for again sooner
  const audio = {
    ctx: null,
    decoder: null,
    buffers: new Map(), // file -> { buffer, bytes, lastUse } once decoded, or { loading }
    bytes: 0,
    uses: 0,
    failed: new Map(), // file -> { t: when it failed, why, logged }
    ahead: [],
    aheadBusy: false,
    pending: new Map(),
    playing: new Map(),
  };
  const probe = document.createElement('audio');
  // Browsers that cannot decode Ogg Opus (Safari on iOS) get the AAC copy;
  // "?voices=m4a" asks for it anywhere, to hear what those browsers play.
  const opus = new URLSearchParams(location.search).get('voices') !== 'm4a' && probe.canPlayType('audio/ogg; codecs=opus') !== '';
  const voiceFile = (file) => (opus ? file : file.replace(/\.opus$/, '.m4a'));
  test.voiceEncoding = opus ? 'opus' : 'm4a';
  test.decodedBytes = () => audio.bytes;
  test.decodedVoices = () => [...audio.buffers.keys()].filter((f) => audio.buffers.get(f).buffer);

  function unlockAudio() {
    if (!audio.ctx) {
      const Ctx = window.AudioContext || window.webkitAudioContext;
      if (!Ctx) {
        log('sound: this browser has no Web Audio; playing silently');
        audio.ctx = false;
        return;
      }
      audio.ctx = new Ctx();
    }
    if (audio.ctx && audio.ctx.state === 'suspended' && !document.hidden) audio.ctx.resume();
  }

  // Before the first tap there is no audio context (browsers start one only
  // for a gesture); voices decoded ahead then go through an offline one.
  function decodingContext() {
    if (audio.ctx) return audio.ctx;
    if (!audio.decoder) {
      const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
      audio.decoder = Offline ? new Offline(1, 1, 48000) : null;
    }
    return audio.decoder;
  }

  // The decoded size of an Ogg Opus recording from its headers, before any
  // decoding: the channel count of its OpusHead and the sample position of
  // its last page (Opus counts at 48 kHz). null when they cannot be read.
  function oggDecodedBytes(bytes, rate) {
    const b = new Uint8Array(bytes);
    const at = (i, s) => b[i] === s.charCodeAt(0) && b[i + 1] === s.charCodeAt(1) && b[i + 2] === s.charCodeAt(2) && b[i + 3] === s.charCodeAt(3);
    if (b.length < 47 || !at(0, 'OggS') || !at(28, 'Opus')) return null;
    const channels = b[37] || 1;
    for (let i = b.length - 27; i >= 0; --i) {
      if (!at(i, 'OggS')) continue;
      let granule = 0;
      for (let k = 7; k >= 0; --k) granule = granule * 256 + b[i + 6 + k];
      const skip = b[39] | (b[40] << 8); // the pre-skip
      return Math.max(0, granule - skip) / 48000 * rate * channels * DECODED_SAMPLE_BYTES;
    }
    return null;
  }

  function makeRoom(incoming, keepAhead) {
    while (audio.bytes + incoming > VOICE_BUDGET_BYTES) {
      let victim = null;
      let oldest = Infinity;
      const busy = new Set([...audio.playing.values()].map((p) => p.file));
      for (const [file, e] of audio.buffers) {
        if (!e.buffer || busy.has(file) || (keepAhead && audio.ahead.includes(file))) continue;
        if (e.lastUse < oldest) {
          oldest = e.lastUse;
          victim = file;
        }
      }
      if (victim === null) return false;
      audio.bytes -= audio.buffers.get(victim).bytes;
      audio.buffers.delete(victim);
    }
    return true;
  }

  // The decoded recording of `file`: from the kept ones, or fetched and
  // decoded once however many ask. `durationMs` is the library's length of
  // it, the size estimate where the file's own headers give none.
  function voiceBuffer(file, durationMs, keepAhead) {
    const e = audio.buffers.get(file);
    if (e && e.buffer) {
      e.lastUse = ++audio.uses;
      return Promise.resolve(e.buffer);
    }
    if (e) return e.loading;
    const decoder = decodingContext();
    if (!decoder) return Promise.reject(new Error('this browser cannot decode sound'));
    const loading = fetch('content/' + voiceFile(file))
      .then((r) => {
        if (!r.ok) throw new Error(`HTTP ${r.status}`);
        return r.arrayBuffer();
      })
      .then((bytes) => {
        const rate = decoder.sampleRate;
        const estimate = oggDecodedBytes(bytes, rate) ?? ((Math.max(0, durationMs) / 1000) * rate * DECODED_SAMPLE_BYTES);
        if (estimate > VOICE_BUDGET_BYTES) {
          throw new Error(`it would take ${(estimate / 1048576).toFixed(0)} MB decoded, over the ${VOICE_BUDGET_BYTES / 1048576} MB budget of voices`);
        }
        if (!makeRoom(estimate, keepAhead)) throw Object.assign(new Error('no room beside the voices kept'), { noRoom: true });
        return new Promise((resolve, reject) => decoder.decodeAudioData(bytes, resolve, reject));
      })
      .then((buffer) => {
        const bytes = buffer.length * buffer.numberOfChannels * DECODED_SAMPLE_BYTES;
        if (bytes > VOICE_BUDGET_BYTES) throw new Error(`it takes ${(bytes / 1048576).toFixed(0)} MB decoded, over the budget of voices`);
        if (!makeRoom(bytes, keepAhead)) throw Object.assign(new Error('no room beside the voices kept'), { noRoom: true });
        audio.buffers.set(file, { buffer, bytes, lastUse: ++audio.uses });
        audio.bytes += bytes;
        return buffer;
      });
    audio.buffers.set(file, { loading });
    loading.catch((err) => {
      if (audio.buffers.get(file) && !audio.buffers.get(file).buffer) audio.buffers.delete(file);
      if (!err || !err.noRoom) audio.failed.set(file, { t: performance.now(), why: err && err.message ? err.message : String(err), logged: false });
    });
    return loading;
  }

  function sounding(handle, file, name, buffer, offsetS, requested) {
    const src = audio.ctx.createBufferSource();
    src.buffer = buffer;
    const gain = audio.ctx.createGain();
    const now = audio.ctx.currentTime;
    if (offsetS > 0) {
      gain.gain.setValueAtTime(0, now);
      gain.gain.linearRampToValueAtTime(1, now + OFFSET_FADE_S);
    }
    src.connect(gain).connect(audio.ctx.destination);
    src.start(0, offsetS);
    src.onended = () => audio.playing.get(handle) && audio.playing.get(handle).src === src && audio.playing.delete(handle);
    audio.playing.set(handle, { src, gain, file });
    test.voicesStarted.push({ handle, name, file, offsetS, t: performance.now(), latencyMs: performance.now() - requested });
  }

  // Logged once for each failure of a file, however often it is asked for.
  function silent(name, file, why) {
    const f = audio.failed.get(file);
    if (f) {
      if (f.logged) return;
      f.logged = true;
    }
    log(`sound: the voice '${name}' (${voiceFile(file)}) could not be decoded (${why}); it stays silent`);
  }

  // Starts a voice at `offsetMs` into its recording, never further: one
  // whose file is still on its way sounds from there once it is decoded,
  // late. Answers 1 when it sounds now, 0 when it waits (the module is told
  // later through _vostrel_sound_state), -1 when it never will.
  function soundStart(handle, file, name, offsetMs, durationMs) {
    const requested = performance.now();
    test.voicesRequested.push({ handle, name, file, t: requested });
    if (!audio.ctx) return 1; // silent until the first tap unlocks sound, in time as if it played
    const offsetS = Math.max(0, offsetMs / 1000);
    const e = audio.buffers.get(file);
    if (e && e.buffer) {
      e.lastUse = ++audio.uses;
      if (offsetS >= e.buffer.duration) return 1;
      sounding(handle, file, name, e.buffer, offsetS, requested);
      return 1;
    }
    const failed = audio.failed.get(file);
    if (failed && requested - failed.t < FAILED_AGAIN_MS) {
      silent(name, file, failed.why);
      return -1;
    }
    audio.failed.delete(file); // asked again after a while: tried again
    const settle = (ok) => {
      if (!audio.pending.delete(handle)) return false; // stopped meanwhile
      Module._vostrel_sound_state(handle, ok ? 1 : 0);
      wake();
      return true;
    };
    const timer = setTimeout(() => {
      if (settle(false)) silent(name, file, `not here after ${VOICE_WAIT_MS / 1000} s`);
    }, VOICE_WAIT_MS);
    audio.pending.set(handle, timer);
    voiceBuffer(file, durationMs, false).then(
      (buffer) => {
        if (!audio.pending.has(handle)) return;
        clearTimeout(timer);
        if (offsetS < buffer.duration) sounding(handle, file, name, buffer, offsetS, requested);
        settle(true);
      },
      (err) => {
        clearTimeout(timer);
        if (settle(false)) silent(name, file, err && err.message ? err.message : err);
      },
    );
    return 0;
  }

  function soundStop(handle) {
    const timer = audio.pending.get(handle);
    if (timer !== undefined) {
      clearTimeout(timer);
      audio.pending.delete(handle);
    }
    const p = audio.playing.get(handle);
    if (!p) return;
    audio.playing.delete(handle);
    const now = audio.ctx.currentTime;
    p.gain.gain.cancelScheduledValues(now);
    p.gain.gain.setValueAtTime(p.gain.gain.value, now);
    p.gain.gain.linearRampToValueAtTime(0, now + STOP_FADE_S);
    p.src.stop(now + STOP_FADE_S + 0.001);
  }

  // The voices the page on the stage can start (one file a line): decoded
  // one after another while the page rests, as long as they fit the budget
  // beside each other.
  function soundAhead(list) {
    audio.ahead = list.split('\n').filter((f) => f !== '');
    test.aheadDone = false;
    if (!audio.aheadBusy) aheadNext();
  }

  function aheadNext() {
    const file = audio.ahead.find((f) => !audio.buffers.has(f) && !audio.failed.has(f));
    if (file === undefined) {
      audio.aheadBusy = false;
      test.aheadDone = true;
      return;
    }
    audio.aheadBusy = true;
    const later = window.requestIdleCallback || ((fn) => setTimeout(fn, 16));
    later(() =>
      voiceBuffer(file, 0, true).then(
        () => aheadNext(),
        (err) => {
          // A voice that does not fit beside the others ends the decoding
          // ahead; one that fails is skipped, and logged when a tap asks for it.
          if (err && err.noRoom) {
            audio.aheadBusy = false;
            test.aheadDone = true;
          } else {
            aheadNext();
          }
        },
      ),
    );
  }

  // ---- services -------------------------------------------------------

  // http, https and mailto links only, in printable ASCII; a mail link may
  // carry only the to, cc, bcc, subject and body headers.
  function openable(url) {
    if (!/^[\x21-\x7e]+$/.test(url)) return false;
    let u;
    try {
      u = new URL(url);
    } catch (e) {
      return false;
    }
    // No user information before the host: "https://good.example@evil.example/"
    // goes to evil.example.
    if (u.protocol === 'http:' || u.protocol === 'https:') return /^https?:\/\/[^/?#@]+([/?#]|$)/i.test(url);
    if (u.protocol !== 'mailto:') return false;
    if (u.pathname === '' && u.search === '') return false;
    for (const key of new URLSearchParams(u.search).keys()) {
      if (!['to', 'cc', 'bcc', 'subject', 'body'].includes(key.toLowerCase())) return false;
    }
    return true;
  }

  function open(url, target) {
    if (!openable(url)) return 0;
    test.opened = (test.opened || []).concat([url]);
    // The app stays where it is: every link opens in a new window or tab
    // (a popup blocker's refusal is not the link's fault, so it still counts).
    window.open(url, '_blank', 'noopener');
    return 1;
  }

  // Sharing always does something: the share sheet where the browser has
  // one, else the link is copied and a note says so.
  function canShare() {
    return 1;
  }

  let toastTimer = 0;
  function toast(message) {
    let t = document.getElementById('toast');
    if (!t) {
      t = document.createElement('div');
      t.id = 'toast';
      t.setAttribute('role', 'status');
      document.body.appendChild(t);
    }
    t.textContent = message;
    t.style.display = 'block';
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => (t.style.display = 'none'), 5000);
    test.toasts = (test.toasts || []).concat([message]);
  }

  function copyLink(text, link) {
    const what = link || text;
    const failed = () => toast('लिंक कॉपी नहीं हो सका। यह लिंक भेजें: ' + what);
    if (!navigator.clipboard || typeof navigator.clipboard.writeText !== 'function') {
      failed();
      return;
    }
    navigator.clipboard.writeText(what).then(() => toast('लिंक कॉपी हो गया है। अब इसे किसी को भी भेज सकते हैं।'), failed);
  }

  function share(text, link, pixelsPtr, w, h) {
    if (typeof navigator.share !== 'function') {
      copyLink(text, link);
      return 1;
    }
    const data = {};
    if (text) data.text = text;
    if (link) data.url = link;
    const send = (files) => {
      if (files && navigator.canShare && navigator.canShare({ ...data, files })) data.files = files;
      navigator.share(data).catch((e) => {
        if (e && e.name !== 'AbortError') log('share: ' + e.message);
      });
    };
    if (pixelsPtr && w > 0 && h > 0) {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const img = new ImageData(w, h);
      const src = Module.HEAPU32.subarray(pixelsPtr >> 2, (pixelsPtr >> 2) + w * h);
      for (let i = 0; i < w * h; ++i) {
        const p = src[i];
        const a = p >>> 24;
        const k = a === 0 ? 0 : 255 / a;
        img.data[4 * i] = ((p >>> 16) & 255) * k;
        img.data[4 * i + 1] = ((p >>> 8) & 255) * k;
        img.data[4 * i + 2] = (p & 255) * k;
        img.data[4 * i + 3] = a;
      }
      c.getContext('2d').putImageData(img, 0, 0);
      c.toBlob((blob) => send(blob ? [new File([blob], 'vostrel.png', { type: 'image/png' })] : null), 'image/png');
    } else {
      send(null);
    }
    return 1;
  }

  let wakeLock = null;
  let wantAwake = false;
  function keepAwake() {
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

  function stateRead(out, capacity, item) {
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

  function stateWrite(text, item) {
    try {
      window.localStorage.setItem(stateKey(item), text);
      return 0;
    } catch (e) {
      return e && (e.name === 'QuotaExceededError' || e.code === 22) ? 2 : 1;
    }
  }

  function withText(ptrFn, s) {
    const n = Module.lengthBytesUTF8(s) + 1;
    const p = Module._malloc(n);
    Module.stringToUTF8(s, p, n);
    try {
      ptrFn(p, n - 1);
    } finally {
      Module._free(p);
    }
  }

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

  function loadText(request, path, limit) {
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

  function loadImage(request, source) {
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

  // ---- the text overlay ------------------------------------------------

  const overlay = document.getElementById('field');
  // The app's field has its whole text selected (a dialog offering its old
  // value): the overlay selects it too whenever it takes the focus, so what
  // is typed replaces it and the browser shows it highlighted.
  let selectOnFocus = false;
  function field(shown, x, y, w, h, text, restrict, maxChars, size, selected) {
    test.fieldShown = shown === 1;
    selectOnFocus = shown === 1 && selected === 1;
    if (!shown) {
      if (document.activeElement === overlay) overlay.blur();
      overlay.style.display = 'none';
      return;
    }
    const dpr = window.devicePixelRatio || 1;
    overlay.style.display = 'block';
    overlay.style.left = x / dpr + 'px';
    overlay.style.top = y / dpr + 'px';
    overlay.style.width = w / dpr + 'px';
    overlay.style.height = h / dpr + 'px';
    overlay.style.fontSize = size / dpr + 'px';
    overlay.style.borderRadius = (INPUT_RADIUS * (w / dpr)) / Math.max(1, w) + 'px';
    const digits = /^0-9$/.test(restrict);
    overlay.inputMode = digits ? 'numeric' : 'text';
    overlay.pattern = digits ? '[0-9]*' : '';
    overlay.maxLength = maxChars > 0 ? maxChars : 524288;
    if (overlay.value !== text) overlay.value = text;
    if (document.activeElement !== overlay) overlay.focus({ preventScroll: true });
    if (selectOnFocus) overlay.select();
  }
  overlay.addEventListener('focus', () => {
    // After the browser has placed the caret for the tap that focused it.
    if (selectOnFocus) setTimeout(() => selectOnFocus && overlay.select(), 0);
  });
  // Keys are forwarded to the app's field, which keeps to its restriction
  // and length; the overlay then shows what the field holds. Edits the
  // browser makes itself (a composition, a paste) send the whole text.
  overlay.addEventListener('beforeinput', (e) => {
    if (!Module || e.isComposing) return;
    if (e.inputType === 'insertText' && typeof e.data === 'string') {
      e.preventDefault();
      selectOnFocus = false;
      withText((p) => Module._vostrel_type(p), e.data);
    } else if (e.inputType === 'deleteContentBackward') {
      e.preventDefault();
      selectOnFocus = false;
      Module._vostrel_delete();
    } else {
      return;
    }
    wake();
  });
  overlay.addEventListener('input', () => {
    selectOnFocus = false;
    withText((p) => Module._vostrel_field_text(p), overlay.value);
    wake();
  });
  overlay.addEventListener('keydown', (e) => {
    if (e.isComposing || (e.key !== 'Enter' && e.key !== 'Escape')) return;
    e.preventDefault();
    e.stopPropagation();
    // Return goes (a dialog that closes takes the overlay away with it; one
    // that refuses the number keeps it for a correction); Escape leaves.
    Module._vostrel_field_key(e.key === 'Enter' ? 1 : 2);
    wake();
  });
  overlay.addEventListener('blur', () => {
    if (overlay.style.display !== 'none') {
      Module._vostrel_field_blur();
      wake();
    }
  });

  // ---- input ----------------------------------------------------------

  let activePointer = null;
  function canvasPoint(e) {
    const r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * (canvas.width / r.width), (e.clientY - r.top) * (canvas.height / r.height)];
  }
  canvas.addEventListener('pointerdown', (e) => {
    if (activePointer !== null || (e.pointerType === 'mouse' && e.button !== 0)) return;
    activePointer = e.pointerId;
    canvas.setPointerCapture(e.pointerId);
    unlockAudio();
    const [x, y] = canvasPoint(e);
    // A press on a field shows the overlay over it and focuses it now,
    // inside this handler, so that a phone opens its keyboard.
    Module._vostrel_pointer(0, x, y);
    test.lastInputT = performance.now();
    e.preventDefault();
    wake();
  });
  canvas.addEventListener('pointermove', (e) => {
    if (e.pointerId !== activePointer) return;
    const [x, y] = canvasPoint(e);
    Module._vostrel_pointer(1, x, y);
    wake();
  });
  const release = (e) => {
    if (e.pointerId !== activePointer) return;
    activePointer = null;
    const [x, y] = canvasPoint(e);
    Module._vostrel_pointer(2, x, y);
    wake();
  };
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // ---- the loop -------------------------------------------------------

  let Module = null;
  let frameRequested = false;
  let timer = 0;
  let running = false;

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

  function frame(now) {
    frameRequested = false;
    if (!running || document.hidden) return;
    const t0 = performance.now();
    const force = forceDraw ? 1 : 0;
    forceDraw = false;
    const sleep = Module._vostrel_frame(now, pixelW, pixelH, force);
    trackPlace();
    test.frames++;
    test.idle = sleep < 0;
    test.frameMs.push(performance.now() - t0);
    if (test.frameMs.length > 2000) test.frameMs.splice(0, 1000);
    if (test.firstFrameMs < 0) {
      test.firstFrameMs = performance.now();
      test.ready = true;
      if (window.vostrelLoading) window.vostrelLoading.done();
      // The offline copy is stored once the book shows, from what the page
      // has fetched by then where it can, not in competition with it.
      setTimeout(registerWorker, 0);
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

  // ---- back, forward and the keyboard ------------------------------------

  // Each place the child goes to (the title, a page) is an entry of the
  // browser's history, so a phone's back button goes back through them to
  // the title. Back with a dialog open closes it and keeps the place.
  let place = -1;
  let following = null; // the place a back or forward is going to
  function trackPlace() {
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
    const key = KEYS[e.key];
    if (key === undefined) return;
    e.preventDefault();
    if (e.repeat && key >= 2) return;
    unlockAudio();
    Module._vostrel_key(key);
    wake();
  });

  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      if (audio.ctx) audio.ctx.suspend();
      return;
    }
    // The time the page was hidden does not count as time in the app.
    if (Module) Module._vostrel_resume(performance.now());
    if (audio.ctx) audio.ctx.resume();
    if (wantAwake) keepAwake();
    forceDraw = true;
    wake();
  });
  window.addEventListener('resize', resize);
  window.addEventListener('orientationchange', resize);
  window.addEventListener('online', wake);
  window.addEventListener('offline', wake);

  function textOf(path) {
    if (!Module) return null;
    let s = '';
    withText((p) => (s = Module.UTF8ToString(Module._vostrel_text(p))), path);
    return s;
  }

  function locate(path) {
    if (!Module) return null;
    const s = Module.UTF8ToString(Module._vostrel_locate_str(path));
    if (!s) return null;
    const [x, y, w, h, visible, frame] = s.split(' ').map(Number);
    const dpr = window.devicePixelRatio || 1;
    const r = canvas.getBoundingClientRect();
    return { x: r.left + x / dpr, y: r.top + y / dpr, w: w / dpr, h: h / dpr, visible: visible === 1, frame };
  }

  // ---- start ----------------------------------------------------------

  function fail(message) {
    log(message);
    const note = document.getElementById('note');
    note.textContent = message;
    note.style.display = 'block';
    if (window.vostrelLoading) window.vostrelLoading.failed();
  }

  let marksFaces = false;
  async function loadFonts() {
    if (!('fonts' in document) || typeof FontFace !== 'function') {
      log('fonts: this browser cannot load web fonts; the text uses a system face');
      return;
    }
    const loaded = await Promise.all(
      FONT_FILES.map(([family, file, weight]) =>
        new FontFace(family, `url(${file})`, { weight }).load().then(
          (face) => {
            document.fonts.add(face);
            return family;
          },
          () => {
            log(`fonts: ${file} failed to load; the text uses a system face`);
            return null;
          },
        ),
      ),
    );
    // The marks face is of use only with the face it was made from.
    marksFaces = loaded.includes('Vostrel Naskh') && loaded.includes('Vostrel Naskh Marks');
  }

  async function start() {
    resize();
    const library = fetch('content/app.json').then((r) => {
      if (!r.ok) throw new Error(`HTTP ${r.status}`);
      return r.text();
    });
    // The library's index lets the module read a symbol when it is first used,
    // rather than parse and check the whole library at start. It is checked
    // against the library it was made from; without it, or when it does not
    // match, the library is read in full.
    const index = fetch('content/library.index').then(
      (r) => (r.ok ? r.text() : null),
      () => null,
    );
    const mark = (name) => (value) => {
      test.phases[name] = performance.now();
      return value;
    };
    // The artwork is drawn synchronously, so it is loaded before the first
    // frame, while the fonts and the module still load. Its list comes with
    // the index (content/art.json, written by the site packager), so the
    // library is not parsed here; without the list it is, to find the art.
    const symbolsOf = (text) => {
      try {
        return JSON.parse(text).symbols || {};
      } catch (e) {
        return {}; // the library reader names the fault
      }
    };
    const artList = fetch('content/art.json').then(
      (r) => (r.ok ? r.json() : null),
      () => null,
    ).then((list) => (Array.isArray(list) && list.every((f) => typeof f === 'string') ? list : null), () => null);
    const artLoaded = artList
      .then(async (list) => {
        if (list) return list;
        const art = new Set();
        for (const s of Object.values(symbolsOf(await library))) if (s && s.kind === 'art' && typeof s.svg === 'string') art.add(s.svg);
        return [...art];
      })
      .then((art) => Promise.all(art.map((file) => picture(file).done)), () => {})
      .then(mark('art'));
    const parsed = library.then((text) => ({ text }));
    const [, { text }, mod] = await Promise.all([
      loadFonts().then(mark('fonts')),
      parsed.then(mark('library'), (e) => {
        throw new Error(`the book's library content/app.json could not be read (${e.message})`);
      }),
      createVostrel({ print: (s) => log(s), printErr: (s) => log(s) }).then(mark('module')),
    ]);
    Module = mod;
    Module.vostrelPage = { measure, draw, snapshot, soundStart, soundStop, soundAhead, open, canShare, share, keepAwake, loadText, loadImage, log, field, stateRead, stateWrite };
    Module._vostrel_locate_str = (path) => {
      let r = 0;
      withText((p) => (r = Module._vostrel_locate(p)), path);
      return r;
    };
    Module.FS.mkdir('/content');
    Module.FS.writeFile('/content/app.json', text);
    const indexText = await index;
    if (typeof indexText === 'string') Module.FS.writeFile('/content/library.index', indexText);
    const seed = Math.floor(Math.random() * 2 ** 32);
    const dirC = toC('/content');
    // Through a matching index the library is ready at once; otherwise it is
    // read and checked in full, and the checks look for every file it names.
    let ok = Module._vostrel_start(dirC, seed, 1);
    if (ok === 2) {
      writeStandIns(symbolsOf(text));
      ok = Module._vostrel_start(dirC, seed, 0);
    }
    if (ok !== 1) {
      fail('किताब नहीं खुल सकी। पेज को दोबारा लोड करें।');
      return;
    }
    test.phases.started = performance.now();
    // The first frame waits for the artwork, loaded while the app started.
    await artLoaded;
    running = true;
    wake();
  }

  // The files the library names stay on the site (fetched when drawn or
  // played), so empty stand-ins take their places in the module's file system.
  function writeStandIns(symbols) {
    const dirs = new Set(['/content']);
    const files = new Set();
    for (const s of Object.values(symbols)) {
      const file = s && (s.kind === 'art' ? s.svg : s.file);
      if (typeof file !== 'string' || file === '' || file.includes('..') || file.startsWith('/')) continue;
      const parts = file.split('/');
      let dir = '/content';
      for (const part of parts.slice(0, -1)) {
        dir += '/' + part;
        if (!dirs.has(dir)) {
          dirs.add(dir);
          if (!Module.FS.analyzePath(dir).exists) Module.FS.mkdir(dir);
        }
      }
      files.add('/content/' + file);
    }
    for (const file of files) if (!Module.FS.analyzePath(file).exists) Module.FS.writeFile(file, '');
  }

  function toC(s) {
    const n = Module.lengthBytesUTF8(s) + 1;
    const p = Module._malloc(n);
    Module.stringToUTF8(s, p, n);
    return p; // kept: the host reads it once at start
  }

  function registerWorker() {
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

  start().catch((e) => fail('किताब नहीं खुल सकी। पेज को दोबारा लोड करें। (' + e.message + ')'));
})();
