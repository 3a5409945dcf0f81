// The page half of the browser host: it makes the app's wasm module
// (vostrel-web.js; see src/backends/web for the other half) and starts it,
// with the canvas and its drawing, input, the text overlay, Web Audio
// voices, the browser's services and the animation-frame loop in the
// modules of host/.

import { targets } from './host/access.js';
import { canvas, resize } from './host/canvas.js';
import { keepAwake, stateRead, stateWrite } from './host/device.js';
import { draw, loadAll, loadFirstNeeds, snapshot } from './host/draw.js';
import { field } from './host/field.js';
import { loadImage, loadText } from './host/files.js';
import './host/input.js';
import './host/loop.js';
import { Module, afterFirstFrame, attachModule, log, startRunning, test, wake, withText } from './host/page.js';
import { canShare, open, share } from './host/share.js';
import { soundAhead, soundStart, soundStop } from './host/sound.js';
import { loadAllFonts, measure } from './host/text.js';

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

function fail(message) {
  log(message);
  const note = document.getElementById('note');
  note.textContent = message;
  note.style.display = 'block';
  if (window.vostrelLoading) window.vostrelLoading.failed();
}

async function start() {
  resize();
  loadFirstNeeds();
  // Bytes, as the module's file system takes them: the library is not
  // decoded into a string and encoded back (it is read as text only where
  // the index does not match).
  const library = fetch('content/app.json').then((r) => {
    if (!r.ok) throw new Error(`HTTP ${r.status}`);
    return r.arrayBuffer();
  });
  // The library's index lets the module read a symbol when it is first used,
  // rather than parse and check the whole library at start. It is checked
  // against the library it was made from; without it, or when it does not
  // match, the library is read in full.
  const index = fetch('content/library.index').then(
    (r) => (r.ok ? r.arrayBuffer() : null),
    () => null,
  );
  const mark = (name) => (value) => {
    test.phases[name] = performance.now();
    return value;
  };
  // The first frame waits only for the pictures and font faces it draws
  // (draw.js loads them as it first names them); the rest of the book's
  // pictures and faces load once it shows. The pictures' list comes with
  // the index (content/art.json, written by the site packager), so the
  // library is not parsed here; without the list it is, to find the art.
  const symbolsOf = (bytes) => {
    try {
      return JSON.parse(new TextDecoder().decode(bytes)).symbols || {};
    } catch (e) {
      return {}; // the library reader names the fault
    }
  };
  const artList = fetch('content/art.json').then(
    (r) => (r.ok ? r.json() : null),
    () => null,
  ).then((list) => (Array.isArray(list) && list.every((f) => typeof f === 'string') ? list : null), () => null);
  const allArt = artList.then(async (list) => {
    if (list) return list;
    const art = new Set();
    for (const s of Object.values(symbolsOf(await library))) if (s && s.kind === 'art' && typeof s.svg === 'string') art.add(s.svg);
    return [...art];
  });
  afterFirstFrame.push(() => {
    loadAllFonts();
    allArt.then(loadAll, () => {});
  });
  const parsed = library.then((bytes) => ({ bytes }));
  const [{ bytes }, mod] = await Promise.all([
    parsed.then(mark('library'), (e) => {
      throw new Error(`the book's library content/app.json could not be read (${e.message})`);
    }),
    createVostrel({ print: (s) => log(s), printErr: (s) => log(s) }).then(mark('module')),
  ]);
  attachModule(mod);
  Module.vostrelPage = { measure, draw, snapshot, soundStart, soundStop, soundAhead, open, canShare, share, keepAwake, loadText, loadImage, log, field, stateRead, stateWrite, targets };
  Module._vostrel_locate_str = (path) => {
    let r = 0;
    withText((p) => (r = Module._vostrel_locate(p)), path);
    return r;
  };
  Module.FS.mkdir('/content');
  Module.FS.writeFile('/content/app.json', new Uint8Array(bytes));
  const indexBytes = await index;
  if (indexBytes) Module.FS.writeFile('/content/library.index', new Uint8Array(indexBytes));
  test.phases.written = performance.now();
  const seed = Math.floor(Math.random() * 2 ** 32);
  const dirC = toC('/content');
  // Through a matching index the library is ready at once; otherwise it is
  // read and checked in full, and the checks look for every file it names.
  let ok = Module._vostrel_start(dirC, seed, 1);
  if (ok === 2) {
    writeStandIns(symbolsOf(bytes));
    ok = Module._vostrel_start(dirC, seed, 0);
  }
  if (ok !== 1) {
    fail('किताब नहीं खुल सकी। पेज को दोबारा लोड करें।');
    return;
  }
  test.phases.started = performance.now();
  startRunning();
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

test.locate = (path) => locate(path);
test.text = (path) => textOf(path);

start().catch((e) => fail('किताब नहीं खुल सकी। पेज को दोबारा लोड करें। (' + e.message + ')'));
