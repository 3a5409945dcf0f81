// Figures of the web app, printed, not checked:
//   node bench.js --site DIR [--runs N]
// first frame of the title after navigation with a warm cache (the service
// worker's), the page's frame work while page 2 scrolls (p50 and p95), the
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
  const code = ['vostrel-web.js', 'vostrel-web.wasm', 'host.js', 'sw.js'];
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
    console.log(`offline book with ${enc} voices: ${mb(total)} stored, ${mb(sent)} transferred with gzip; voices ${mb(voices)} (goal 8 MB)`);
  }
}

async function main() {
  const opts = args();
  sizes(opts.site);
  const server = await serve(opts.site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch();
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const ready = () => page.waitForFunction(() => window.vostrelTest && window.vostrelTest.ready, null, { timeout: 30000 });
  await page.goto(url);
  await ready();
  await page.waitForFunction(() => window.vostrelTest.offlineReady, null, { timeout: 180000 });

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
  for (const round of ['cold', 'warm']) {
    console.log(`tap to audio start, ${round}: median ${quantile(latencies[round], 0.5).toFixed(1)} ms, max ${Math.max(...latencies[round]).toFixed(1)} ms (goal 50 ms)`);
  }

  // Scrolling page 2: the page's work per frame (runtime and drawing).
  await page.evaluate(() => (window.vostrelTest.frameMs.length = 0));
  const cdp = await context.newCDPSession(page);
  for (let s = 0; s < 4; s++) {
    const down = s % 2 === 0;
    const y0 = down ? 700 : 250;
    const y1 = down ? 250 : 700;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 195, y: y0, id: 1 }] });
    for (let k = 1; k <= 30; k++) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 195, y: y0 + ((y1 - y0) * k) / 30, id: 1 }] });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForFunction(() => window.vostrelTest.idle, null, { timeout: 10000 }).catch(() => {});
  }
  const frames = await page.evaluate(() => window.vostrelTest.frameMs.slice());
  console.log(`frame work while page 2 scrolls: p50 ${quantile(frames, 0.5).toFixed(2)} ms, p95 ${quantile(frames, 0.95).toFixed(2)} ms over ${frames.length} frames (goal 4 ms at the p95)`);
  await browser.close();
  server.close();
}

main().catch((e) => {
  console.error('bench: ' + e.message);
  process.exit(1);
});
