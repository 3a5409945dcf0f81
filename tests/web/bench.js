// Figures of the web app, printed, not checked:
//   node bench.js --site DIR [--runs N] [--only motion]
// first frame of the title after navigation with a warm cache (the service
// worker's), the page's frame work while page 2 scrolls and pages turn (p50
// and p95; the moving page drawn whole, then copied from its picture), the
// code's size compressed, the offline book's size, and tap to audio start.
'use strict';

const { launch } = require('./chromium');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serve } = require('./serve');

function args() {
  const a = { runs: '7' };
  const v = process.argv.slice(2);
  for (let i = 0; i < v.length; i += 2) a[v[i].replace(/^--/, '')] = v[i + 1];
  if (!a.site) throw new Error('--site is required');
  return a;
}

const quantile = (v, q) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil(q * (s.length - 1)))] : NaN;
};
const kb = (n) => (n / 1024).toFixed(1) + ' KB';
const mb = (n) => (n / 1024 / 1024).toFixed(2) + ' MB';
const COMPRESSIBLE = /\.(js|wasm|json|html|svg|xml|webmanifest)$/;

function sizes(site) {
  const modules = fs.readdirSync(path.join(site, 'host')).filter((f) => f.endsWith('.js')).map((f) => 'host/' + f);
  const code = ['vostrel-web.js', 'vostrel-web.wasm', 'host.js', ...modules, 'sw.js'];
  let raw = 0;
  let gz = 0;
  let br = 0;
  for (const f of code) {
    const b = fs.readFileSync(path.join(site, f));
    raw += b.length;
    gz += zlib.gzipSync(b, { level: 9 }).length;
    br += zlib.brotliCompressSync(b).length;
  }
  console.log(`code (wasm + JavaScript): ${kb(raw)} raw, ${kb(gz)} gzip, ${kb(br)} brotli (goal 250 KB compressed)`);
  const list = JSON.parse(fs.readFileSync(path.join(site, 'precache.json'), 'utf8'));
  for (const enc of ['opus', 'm4a']) {
    let total = 0;
    let sent = 0;
    for (const f of list.core.concat(list.voices[enc])) {
      const b = fs.readFileSync(path.join(site, f.url));
      total += b.length;
      sent += COMPRESSIBLE.test(f.url) ? zlib.gzipSync(b, { level: 9 }).length : b.length;
    }
    let voices = 0;
    for (const f of list.voices[enc]) voices += fs.statSync(path.join(site, f.url)).size;
    let played = 0;
    for (const f of (list.played || {})[enc] || []) played += fs.statSync(path.join(site, f.url)).size;
    console.log(`offline book with ${enc} voices: ${mb(total)} stored, ${mb(sent)} transferred with gzip; voices ${mb(voices)} (goal 8 MB), slow voices ${mb(played)} more, each stored when played`);
  }
}

// The peer: the floor for the platform, a minimal canvas page that loads
// two of the book's fonts, draws one page's text and plays one Opus voice
// (decoded at load) on a tap. Written into a folder of its own.
const PEER_PAGE = `<!doctype html><html><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>html,body{margin:0;height:100%;background:#FFF8E7}canvas{display:block}</style></head>
<body><canvas id="c"></canvas><script src="peer.js"></script></body></html>`;
const PEER_SCRIPT = `'use strict';
const peer = { firstFrameMs: -1, taps: [] };
window.peer = peer;
const c = document.getElementById('c');
const dpr = devicePixelRatio || 1;
c.width = innerWidth * dpr; c.height = innerHeight * dpr;
c.style.width = innerWidth + 'px'; c.style.height = innerHeight + 'px';
const g = c.getContext('2d', { alpha: false });
const faces = [new FontFace('A', 'url(a.woff2)'), new FontFace('H', 'url(h.woff2)')];
function drawPage(dy) {
  g.fillStyle = '#FFF8E7'; g.fillRect(0, 0, c.width, c.height);
  const letters = ['\u0627', '\u0628', '\u062A', '\u062B', '\u062C', '\u062D', '\u062E', '\u062F', '\u0630', '\u0631', '\u0632', '\u0633'];
  const names = ['अलिफ़', 'बे', 'ते', 'से', 'जीम', 'हे', 'ख़े', 'दाल', 'ज़ाल', 'रे', 'ज़े', 'सीन'];
  g.fillStyle = '#1F2937';
  letters.forEach((l, i) => {
    const x = (0.2 + 0.3 * (i % 3)) * c.width, y = (0.15 + 0.2 * Math.floor(i / 3)) * c.height + dy;
    g.font = 48 * dpr + 'px A'; g.textAlign = 'center'; g.fillText(l, x, y);
    g.font = 18 * dpr + 'px H'; g.fillText(names[i], x, y + 36 * dpr);
  });
}
let ctx = null;
let clip = null;
const bytes = fetch('voice.opus').then((r) => r.arrayBuffer());
Promise.all(faces.map((f) => f.load())).then((loaded) => {
  loaded.forEach((f) => document.fonts.add(f));
  requestAnimationFrame(() => {
    drawPage(0);
    peer.firstFrameMs = performance.now();
  });
});
// Its page scrolled: the text drawn again a few pixels on, a frame at a
// time, timed as the app's frames are (the work in the frame's callback).
peer.scroll = (frames, drawOut) => new Promise((done) => {
  const times = [];
  let k = 0;
  const step = () => {
    const t0 = performance.now();
    drawPage(-((k * 15 * dpr) % (200 * dpr)));
    if (drawOut) g.getImageData(0, 0, 1, 1);
    times.push(performance.now() - t0);
    if (++k < frames) requestAnimationFrame(step);
    else done(times);
  };
  requestAnimationFrame(step);
});
c.addEventListener('pointerdown', () => {
  const t0 = performance.now();
  if (!ctx) ctx = new AudioContext();
  const play = (b) => { const s = ctx.createBufferSource(); s.buffer = b; s.connect(ctx.destination); s.start(); peer.taps.push(performance.now() - t0); };
  if (clip) play(clip);
  else bytes.then((b) => ctx.decodeAudioData(b.slice(0))).then((b) => { clip = b; play(b); });
});
`;

function makePeer(site) {
  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'vostrel-peer-'));
  fs.writeFileSync(path.join(dir, 'index.html'), PEER_PAGE);
  fs.writeFileSync(path.join(dir, 'peer.js'), PEER_SCRIPT);
  fs.copyFileSync(path.join(site, 'fonts', 'VostrelNaskh-Regular.woff2'), path.join(dir, 'a.woff2'));
  fs.copyFileSync(path.join(site, 'fonts', 'NotoSansDevanagari-Regular.woff2'), path.join(dir, 'h.woff2'));
  const list = JSON.parse(fs.readFileSync(path.join(site, 'precache.json'), 'utf8'));
  fs.copyFileSync(path.join(site, list.voices.opus[0].url), path.join(dir, 'voice.opus'));
  return dir;
}

// Bytes and requests the page had received by its first frame (the page
// itself and every resource that ended before then), and what they were
// for: the bytes of each kind of file.
function bytesBefore(page, firstFrame) {
  return page.evaluate((t) => {
    const all = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
    const before = all.filter((e) => e.responseEnd <= t);
    const kinds = [['wasm', /\.wasm$/], ['JavaScript', /\.js$/], ['fonts', /\.(woff2|ttf)$/], ['library', /\.(json|index)$/], ['pictures', /\.(svg|png)$/], ['page', /./]];
    const by = {};
    for (const e of before) {
      const kind = kinds.find(([, re]) => re.test(new URL(e.name).pathname))[0];
      by[kind] = by[kind] || { bytes: 0, files: 0 };
      by[kind].bytes += e.transferSize || e.encodedBodySize || 0;
      by[kind].files += 1;
    }
    return { bytes: before.reduce((n, e) => n + (e.transferSize || e.encodedBodySize || 0), 0), requests: before.length, by };
  }, firstFrame);
}
const byKind = (by) => Object.entries(by).sort((a, b) => b[1].bytes - a[1].bytes).map(([k, v]) => `${k} ${kb(v.bytes)} (${v.files})`).join(', ');

// First frames, cold (a fresh browser context: nothing cached) and warm
// (reloaded), with what arrived before the cold one; the same for the peer.
async function startFigures(browser, url, peerUrl, runs) {
  const device = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const rows = [];
  for (const [name, where, firstFrame] of [['app', url, () => window.vostrelTest && window.vostrelTest.firstFrameMs > 0 ? window.vostrelTest.firstFrameMs : 0], ['peer', peerUrl, () => window.peer && window.peer.firstFrameMs > 0 ? window.peer.firstFrameMs : 0]]) {
    const cold = [];
    const warm = [];
    let sent = null;
    for (let i = 0; i < runs; i++) {
      const context = await browser.newContext({ ...device, serviceWorkers: 'allow' });
      const page = await context.newPage();
      await page.goto(where);
      cold.push(await (await page.waitForFunction(firstFrame, null, { timeout: 30000 })).jsonValue());
      if (!sent) sent = await bytesBefore(page, cold[0]);
      if (name === 'app') await page.waitForFunction(() => window.vostrelTest.offlineReady, null, { timeout: 180000 });
      await page.reload();
      warm.push(await (await page.waitForFunction(firstFrame, null, { timeout: 30000 })).jsonValue());
      await context.close();
    }
    rows.push({ name, cold: quantile(cold, 0.5), warm: quantile(warm, 0.5), ...sent });
  }
  const [app, peer] = rows;
  console.log(`first frame, cold / warm (median of ${runs}): app ${app.cold.toFixed(0)} / ${app.warm.toFixed(0)} ms, peer ${peer.cold.toFixed(0)} / ${peer.warm.toFixed(0)} ms, ratio ${(app.cold / peer.cold).toFixed(1)}x / ${(app.warm / peer.warm).toFixed(1)}x (goal 2x)`);
  console.log(`received before the cold first frame: app ${mb(app.bytes)} in ${app.requests} requests, peer ${kb(peer.bytes)} in ${peer.requests} requests, ratio ${(app.bytes / peer.bytes).toFixed(1)}x (goal 4x)`);
  console.log(`  by kind (files): app ${byKind(app.by)}; peer ${byKind(peer.by)}`);
}

// The first tap of a session on the peer (its clip decoded at load) and
// then a second, for the tap-to-sound figures' peer.
async function peerTaps(browser, peerUrl) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(peerUrl);
  await page.waitForFunction(() => window.peer && window.peer.firstFrameMs > 0);
  await page.waitForTimeout(300); // its clip decoded
  for (let k = 0; k < 5; k++) {
    await page.touchscreen.tap(195, 400);
    await page.waitForFunction((n) => window.peer.taps.length > n, k);
  }
  const taps = await page.evaluate(() => window.peer.taps);
  await context.close();
  return taps;
}

async function main() {
  const opts = args();
  sizes(opts.site);
  const peerDir = makePeer(opts.site);
  const peerServer = await serve(peerDir, 0);
  const peerUrl = `http://127.0.0.1:${peerServer.address().port}/`;
  const server = await serve(opts.site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch();
  // --only motion: the figures of scrolling and turning alone.
  const motionOnly = opts.only === 'motion';
  if (!motionOnly) await startFigures(browser, url, peerUrl, Math.min(5, Number(opts.runs)));
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const ready = () => page.waitForFunction(() => window.vostrelTest && window.vostrelTest.ready, null, { timeout: 30000 });
  await page.goto(url);
  await ready();
  await page.waitForFunction(() => window.vostrelTest.offlineReady, null, { timeout: 180000 });

  if (!motionOnly) {
    // Warm loads: everything comes from the service worker's cache.
    const first = [];
    for (let i = 0; i < Number(opts.runs); i++) {
      await page.reload();
      await ready();
      first.push(await page.evaluate(() => window.vostrelTest.firstFrameMs));
    }
    const phases = await page.evaluate(() => window.vostrelTest.phases);
    console.log('start-up of the last load (ms after navigation): ' +
      Object.entries(phases).sort((a, b) => a[1] - b[1]).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ') +
      `, first frame ${first.at(-1).toFixed(0)}`);
    console.log(`first frame of the title after navigation, warm cache: median ${quantile(first, 0.5).toFixed(1)} ms, max ${Math.max(...first).toFixed(1)} ms over ${first.length} loads (goal 300 ms)`);
  }

  const locate = (p) => page.evaluate((q) => window.vostrelTest.locate(q), p);
  const tapAt = async (p) => {
    await page.waitForFunction((q) => {
      const o = window.vostrelTest.locate(q);
      return o && o.visible;
    }, p, { timeout: 15000 });
    const o = await locate(p);
    await page.touchscreen.tap(o.x + o.w / 2, o.y + o.h / 2);
  };
  await tapAt('btnPlay');
  await tapAt('mcCon.clip.mcChaptersBtn.btn1');
  await page.waitForFunction(() => {
    const o = window.vostrelTest.locate('mcCon');
    return o && o.frame === 2;
  });
  // The page at rest has decoded its voices ahead.
  await page.waitForFunction(() => window.vostrelTest.aheadDone, null, { timeout: 30000 }).catch(() => {});

  if (!motionOnly) {
    // Tap to audio: from the pointer's press to the voice's start in the
    // audio context, for letters not heard before (fetched and decoded on
    // demand) and again (decoded already).
    const latencies = { cold: [], warm: [] };
    for (const round of ['cold', 'warm']) {
      for (const k of [3, 4, 5, 6, 7]) {
        const n = await page.evaluate(() => window.vostrelTest.voicesStarted.length);
        await tapAt(`mcCon.clip.pad.mcBtnCon.btn${k}`);
        await page.waitForFunction((m) => window.vostrelTest.voicesStarted.length > m, n, { timeout: 10000 });
        latencies[round].push(await page.evaluate(() => {
          const t = window.vostrelTest;
          return t.voicesStarted.at(-1).t - t.lastInputT;
        }));
        await tapAt('btnPause').catch(() => {});
      }
    }
    const peer = await peerTaps(browser, peerUrl);
    for (const round of ['cold', 'warm']) {
      console.log(`tap to audio start, ${round}: median ${quantile(latencies[round], 0.5).toFixed(1)} ms, max ${Math.max(...latencies[round]).toFixed(1)} ms; peer median ${quantile(peer, 0.5).toFixed(1)} ms, max ${Math.max(...peer).toFixed(1)} ms (goal 2x the peer, never over 100 ms)`);
    }
  }

  // Page 2 scrolled, pages turned and a tile read: the page's work per
  // frame (runtime and drawing), with the moving page drawn whole each frame
  // (and the letterbox painted each frame, as before), then copied from its
  // kept picture, in this one run, beside the peer's page drawn again as it
  // scrolls.
  const cdp = await context.newCDPSession(page);
  const nextFrame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  const settle = () => page.waitForFunction(() => window.vostrelTest.idle, null, { timeout: 10000 }).catch(() => {});
  const takeFrames = () => page.evaluate(() => window.vostrelTest.frameMs.splice(0));
  // Each twice: as the page times its frames, and with the browser made to
  // draw out each frame's canvas within it (a pixel read back), which counts
  // what it would otherwise draw after the frame.
  const ms = (v, q) => quantile(v, q).toFixed(2);
  for (const drawOut of [false, true]) {
    await page.evaluate((v) => (window.vostrelTest.drawOut = v), drawOut);
    const how = drawOut ? ', drawn out' : '';
    const motion = {};
    // The bars beside the page drawn from its edge rows drawn apart, and
    // (as before) read back from the canvas.
    for (const [mode, on, barsFromSelf] of [['drawn whole', false, false], ['from its picture, bars read back', true, true], ['from its picture', true, false]]) {
      await page.evaluate((v) => window.vostrelTest.setMotionLayers(v), on);
      await page.evaluate((v) => (window.vostrelTest.barsFromSelf = v), barsFromSelf);
      await settle();
      await takeFrames();
      const before = await page.evaluate(() => window.vostrelTest.movingDraws);
      // Pressed on the page, clear of the bar below it.
      for (let s = 0; s < 4; s++) {
        const down = s % 2 === 0;
        const y0 = down ? 600 : 250;
        const y1 = down ? 250 : 600;
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 195, y: y0, id: 1 }] });
        for (let k = 1; k <= 30; k++) {
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 195, y: y0 + ((y1 - y0) * k) / 30, id: 1 }] });
          await nextFrame();
        }
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        await settle();
      }
      const scroll = await takeFrames();
      const copied = (await page.evaluate(() => window.vostrelTest.movingDraws)) - before;
      const turns = [];
      for (let k = 0; k < 6; k++) {
        await tapAt(k % 2 === 0 ? 'btnNext' : 'btnPrev');
        await page.waitForFunction((f) => window.vostrelTest.locate('mcCon').frame === f, k % 2 === 0 ? 3 : 2);
        await settle();
        turns.push(...(await takeFrames()));
      }
      // A tile read aloud, its ring pulsing, for a second and a half.
      await tapAt('mcCon.clip.pad.mcBtnCon.btn2');
      await page.waitForTimeout(1500);
      await tapAt('btnPause').catch(() => {});
      await settle();
      const reading = await takeFrames();
      motion[mode] = { scroll, turns, copied, reading };
    }
    const peerPage = await context.newPage();
    await peerPage.goto(peerUrl);
    await peerPage.waitForFunction(() => window.peer && window.peer.firstFrameMs > 0);
    const peerScroll = await peerPage.evaluate((v) => window.peer.scroll(120, v), drawOut);
    await peerPage.close();
    for (const [mode, f] of Object.entries(motion)) {
      console.log(`frame work while page 2 scrolls${how}, ${mode}: p50 ${ms(f.scroll, 0.5)} ms, p95 ${ms(f.scroll, 0.95)} ms over ${f.scroll.length} frames (${f.copied} copied from the picture); peer page scrolled p50 ${ms(peerScroll, 0.5)} ms, p95 ${ms(peerScroll, 0.95)} ms (goal 4 ms at the p95)`);
      console.log(`frame work of page turns${how}, ${mode}: p50 ${ms(f.turns, 0.5)} ms, p95 ${ms(f.turns, 0.95)} ms, max ${Math.max(...f.turns).toFixed(2)} ms over ${f.turns.length} frames of 6 turns`);
      console.log(`frame work while a tile is read, its ring pulsing${how}, ${mode}: p50 ${ms(f.reading, 0.5)} ms, p95 ${ms(f.reading, 0.95)} ms over ${f.reading.length} frames`);
    }
  }
  await page.evaluate(() => {
    window.vostrelTest.drawOut = false;
    window.vostrelTest.barsFromSelf = false;
  });
  await browser.close();
  server.close();
  peerServer.close();
  fs.rmSync(peerDir, { recursive: true, force: true });
}

main().catch((e) => {
  console.error('bench: ' + e.message);
  process.exit(1);
});
