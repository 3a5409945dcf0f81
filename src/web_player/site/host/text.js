// Text on the canvas: the book's fonts, lines laid out and measured for
// the module, and text items drawn with their marks, fields and carets.

import { css, measureCtx, redraw, roundRect } from './canvas.js';
import { Module, log, wake } from './page.js';

// A face not here within this is drawn around with a system face.
const FACE_WAIT_MS = 10000;

const STAGE_FONTS = {
  0: '"Vostrel Naskh", "Noto Naskh Arabic", serif', // Arabic
  1: '"Noto Sans Devanagari", "Noto Sans", sans-serif', // Hindi
  2: '"Noto Sans", sans-serif', // Latin
};
// The "Marks" faces hold only the vowel marks of their Arabic face (see
// make_fonts.py): drawn over a line, they colour its marks. Vostrel Naskh
// is the book's Arabic face, made by the content build from Amiri.
// Each is loaded when a text first needs it (the first picture waits only
// for the faces it draws), and all of them once the book shows.
const FONT_FILES = [
  ['Vostrel Naskh', 'fonts/VostrelNaskh-Regular.woff2', 'normal'],
  ['Vostrel Naskh Marks', 'fonts/VostrelNaskh-Regular-Marks.woff2', 'normal'],
  ['Noto Naskh Arabic', 'fonts/NotoNaskhArabic-Regular.woff2', 'normal'],
  ['Noto Naskh Arabic Marks', 'fonts/NotoNaskhArabic-Regular-Marks.woff2', 'normal'],
  ['Noto Sans Devanagari', 'fonts/NotoSansDevanagari-Regular.woff2', 'normal'],
  ['Noto Sans Devanagari', 'fonts/NotoSansDevanagari-Bold.woff2', 'bold'],
  ['Noto Sans', 'fonts/NotoSans-Regular.woff2', 'normal'],
  ['Noto Sans', 'fonts/NotoSans-Bold.woff2', 'bold'],
].map(([family, file, weight]) => ({ family, file, weight, state: 'idle', since: 0, late: false }));
const faceOf = (family, weight) => FONT_FILES.find((f) => f.family === family && f.weight === weight);
const LATIN = /[A-Za-z]/;
const MARKS_FONT = '"Vostrel Naskh Marks", "Noto Naskh Arabic Marks"';
const INPUT_BACKGROUND = 0xffffff;
const INPUT_BORDER = 0x9ca3af;
const FIELD_BORDER = 2;
export const INPUT_RADIUS = 12;
const CARET_WIDTH = 3;
const SELECTION = 0x99f6e4; // behind a field's selected text, as on the desktop
const INPUT_PADDING = 12;

export const decoder = new TextDecoder();
const MARKS = /[\u064B-\u065F\u0670\u06D6-\u06ED]/g;
const HAS_MARK = /[\u064B-\u065F\u0670\u06D6-\u06ED]/;

// The style record: face, bold, size, multiline, box x y w h, align,
// valign, input, colour rgb a, mark rgb a, background rgb a, border rgb a.
export function styleAt(n, i) {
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

export function measure(stylePtr, textPtr, length, outPtr) {
  const n = Module.HEAPF64.subarray(stylePtr >> 3, (stylePtr >> 3) + 20);
  const style = styleAt(n, 0);
  const text = decoder.decode(Module.HEAPU8.subarray(textPtr, textPtr + length));
  const l = layout(measureCtx, style, text, 1);
  const width = style.multiline && style.bw > 0 ? Math.min(l.widest, style.bw) : l.widest;
  Module.HEAPF64[outPtr >> 3] = width;
  Module.HEAPF64[(outPtr >> 3) + 1] = l.height;
}

export function drawText(c, style, text, focused, selected) {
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

let marksFaces = false;
const webFonts = 'fonts' in document && typeof FontFace === 'function';
let noWebFontsLogged = false;

function loadFace(f) {
  if (f.state !== 'idle') return;
  if (!webFonts) {
    f.state = 'failed';
    if (!noWebFontsLogged) log('fonts: this browser cannot load web fonts; the text uses a system face');
    noWebFontsLogged = true;
    return;
  }
  f.state = 'loading';
  f.since = performance.now();
  new FontFace(f.family, `url(${f.file})`, { weight: f.weight }).load().then(
    (face) => {
      document.fonts.add(face);
      f.state = 'loaded';
      // The marks face is of use only with the face it was made from.
      marksFaces = faceOf('Vostrel Naskh', 'normal').state === 'loaded' && faceOf('Vostrel Naskh Marks', 'normal').state === 'loaded';
      // Lines measured in a stand-in face are measured again.
      layouts.clear();
      redraw();
      wake();
    },
    () => {
      f.state = 'failed';
      log(`fonts: ${f.file} failed to load; the text uses a system face`);
      redraw();
      wake();
    },
  );
}

// The faces `text` in `style` is drawn in: the Arabic face with its marks
// face, the Devanagari face (with the Latin one for Latin letters in it), or
// the Latin face, in the style's weight. The fallbacks behind them (Noto
// Naskh Arabic) draw only what the book's faces lack.
function facesFor(style, text) {
  const weight = style.bold ? 'bold' : 'normal';
  if (style.face === 0) return [faceOf('Vostrel Naskh', 'normal'), faceOf('Vostrel Naskh Marks', 'normal')];
  if (style.face === 1) return LATIN.test(text) ? [faceOf('Noto Sans Devanagari', weight), faceOf('Noto Sans', weight)] : [faceOf('Noto Sans Devanagari', weight)];
  return [faceOf('Noto Sans', weight)];
}

// Whether the faces of `text` are here (or have failed, and a system face
// stands in); the first ask starts loading them.
export function textReady(style, text, now, needs) {
  if (text === '' || style.size <= 0) return true;
  let ready = true;
  for (const f of facesFor(style, text)) {
    needs.add(f.file);
    loadFace(f);
    if (f.state !== 'loading') continue;
    if (now - f.since < FACE_WAIT_MS) {
      ready = false;
    } else if (!f.late) {
      f.late = true;
      log(`fonts: ${f.file} is not here after ${FACE_WAIT_MS / 1000} s; the text uses a system face until it comes`);
    }
  }
  return ready;
}

// Starts loading the face of `file` (one of FONT_FILES), if it is one.
export function loadFontFile(file) {
  const f = FONT_FILES.find((x) => x.file === file);
  if (f) loadFace(f);
}

// The faces not yet asked for, loaded once the book shows.
export function loadAllFonts() {
  for (const f of FONT_FILES) loadFace(f);
}
