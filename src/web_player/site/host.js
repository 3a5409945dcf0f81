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
import { frameNow } from './host/loop.js';
import { Module, afterFirstFrame, attachModule, log, pending, startRunning, test, wake, withText } from './host/page.js';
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

// Bytes, as the module's file system takes them: the library is not
// decoded into a string and encoded back (it is read as text only where
// the index does not match).
function bytesOf(url) {
  return fetch(url).then((r) => {
    if (!r.ok) throw new Error(`HTTP ${r.status}`);
    return r.arrayBuffer();
  });
}

// The library's index lets the module read a symbol when it is first used,
// rather than parse and check the whole library at start. It is checked
// against the library it was made from; without it, or when it does not
// match, the library is read in full.
function indexOf(url) {
  return fetch(url).then(
    (r) => (r.ok ? r.arrayBuffer() : null),
    () => null,
  );
}

// Where the library the app starts from lies (written by the site
// packager): content/start/ holds its first part, the symbols of the title
// alone, and the whole library in content/ follows once the first picture
// shows; content/ itself means the whole at once.
const startFrom = document.getElementById('loading')?.dataset.library === 'content/start/' ? 'content/start/' : 'content/';
const split = startFrom !== 'content/';
pending.rest = split;

// The rest of a library started from its first part: fetched once the
// first picture shows and handed to the module (which, until then, keeps
// the input it gets waiting). Should the app ask for a
// symbol beyond the first part before it came (a start that opens a page),
// the module asks for it at once and it is read there and then.
const rest = { handed: false };
function handRest(bytes, index) {
  if (rest.handed) return;
  rest.handed = true;
  pending.rest = false;
  const text = Module._malloc(Math.max(1, bytes.byteLength));
  const at = index ? Module._malloc(Math.max(1, index.byteLength)) : 0;
  Module.HEAPU8.set(new Uint8Array(bytes), text);
  if (index) Module.HEAPU8.set(new Uint8Array(index), at);
  const ok = Module._vostrel_library_rest(text, bytes.byteLength, at, index ? index.byteLength : 0);
  Module._free(text);
  if (at) Module._free(at);
  test.phases.rest = performance.now();
  if (ok !== 1) fail('किताब नहीं खुल सकी। पेज को दोबारा लोड करें।');
  wake();
}
function loadRest() {
  return Promise.all([bytesOf('content/app.json'), indexOf('content/library.index')]).then(
    ([bytes, index]) => handRest(bytes, index),
    (e) => {
      pending.rest = false;
      if (!rest.handed) fail(`किताब नहीं खुल सकी। पेज को दोबारा लोड करें। (content/app.json: ${e.message})`);
    },
  );
}
// Read there and then, as the app cannot go on without it.
function bytesNow(url) {
  const x = new XMLHttpRequest();
  x.open('GET', url, false);
  x.overrideMimeType('text/plain; charset=x-user-defined');
  try {
    x.send();
  } catch (e) {
    return null;
  }
  if (x.status !== 200) return null;
  const s = x.responseText;
  const b = new Uint8Array(s.length);
  for (let i = 0; i < s.length; ++i) b[i] = s.charCodeAt(i) & 0xff;
  return b.buffer;
}
function restNow() {
  if (rest.handed) return;
  test.restAskedEarly = true;
  const bytes = bytesNow('content/app.json');
  if (!bytes) {
    log('library: content/app.json, the rest of the library, could not be read');
    return;
  }
  handRest(bytes, bytesNow('content/library.index'));
}

// The module's code as the page compiled it while loading (index.html);
// without it, or when that failed (a server that does not send it as
// application/wasm), fetched whole and compiled here.
function instantiateWasm(imports, done) {
  const compiled = window.vostrelWasm || Promise.reject(new Error('not compiled ahead'));
  compiled
    .then(
      (module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)),
      () =>
        bytesOf('vostrel-web.wasm')
          .then((bytes) => WebAssembly.instantiate(bytes, imports))
          .then((r) => done(r.instance, r.module)),
    )
    .catch((e) => fail('किताब नहीं खुल सकी। पेज को दोबारा लोड करें। (vostrel-web.wasm: ' + e.message + ')'));
  return {}; // the exports come through done()
}

async function start() {
  resize();
  loadFirstNeeds();
  const library = bytesOf(startFrom + 'app.json');
  const index = indexOf(startFrom + 'library.index');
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
    // The offline copy is stored once the rest is here (from what the page fetched).
    return split ? loadRest() : null;
  });
  const parsed = library.then((bytes) => ({ bytes }));
  const [{ bytes }, mod] = await Promise.all([
    parsed.then(mark('library'), (e) => {
      throw new Error(`the book's library ${startFrom}app.json could not be read (${e.message})`);
    }),
    createVostrel({ print: (s) => log(s), printErr: (s) => log(s), instantiateWasm }).then(mark('module')),
  ]);
  attachModule(mod);
  Module.vostrelPage = { measure, draw, snapshot, soundStart, soundStop, soundAhead, open, canShare, share, keepAwake, loadText, loadImage, log, field, stateRead, stateWrite, targets, libraryRest: restNow };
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
    // The whole library, where the start was to be from its first part.
    const whole = split ? await bytesOf('content/app.json') : bytes;
    rest.handed = true;
    pending.rest = false;
    if (split) Module.FS.writeFile('/content/app.json', new Uint8Array(whole));
    if (indexBytes) Module.FS.unlink('/content/library.index');
    writeStandIns(symbolsOf(whole));
    ok = Module._vostrel_start(dirC, seed, 0);
  }
  if (ok !== 1) {
    fail('किताब नहीं खुल सकी। पेज को दोबारा लोड करें।');
    return;
  }
  test.phases.started = performance.now();
  startRunning();
  frameNow();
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
