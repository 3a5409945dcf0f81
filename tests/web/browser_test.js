// Browser tests of the web app, in the system's Chromium through
// playwright-core:
//   node browser_test.js --site DIR --sim VOSTREL_SIM --assets DIR [--shots DIR] [--docs DIR] [--only PARTS]
// On a phone (390 x 844 at 3x, touch) and a tablet (820 x 1180 at 2x): launch
// to the title, play, a chapter, a pad's voice, a swipe, the page dialog
// through the keyboard overlay, the loop switch and pause, an offline reload,
// and no error in the console. Then pictures of the title, the contents and
// three lesson pages against the desktop renderer's pictures of the same
// state. Every wait is for an event the page reports, never a fixed sleep.
'use strict';

const { launch, launchProfile } = require('./chromium');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve } = require('./serve');
const { check, failures, openApp, locate, shown, settled, tap, frameOf, waitFrame, goToPage } = require('./app_page');

// Pictures: a pixel differs when one of its channels differs by more than
// CHANNEL_TOLERANCE; at most DIFFERENT_SHARE of the stage's pixels may. Text
// is drawn by two engines (Pango with FreeType on the desktop, the browser's
// own here), so glyph edges differ by a pixel here and there; a missing or
// misplaced item, a wrong colour or a blank page exceeds this by far.
const CHANNEL_TOLERANCE = 8;
const DIFFERENT_SHARE = 0.04;
// Pixels in the mark colour: where the desktop has them, the browser has at
// least this share of its count (and at most 1 / this share).
const MARK_COLOUR = [0xc0, 0x26, 0x2d];
const MARK_SHARE = 0.8;

const DEVICES = [
  { name: 'phone', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { name: 'tablet', viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
];
const PICTURE_PAGES = [2, 13, 18, 22];

function args() {
  const a = {};
  const v = process.argv.slice(2);
  for (let i = 0; i < v.length; i += 2) a[v[i].replace(/^--/, '')] = v[i + 1];
  for (const k of ['site', 'sim', 'assets']) if (!a[k]) throw new Error(`--${k} is required`);
  return a;
}

// A horizontal swipe of real touch events, through the DevTools protocol.
async function swipe(page, x0, y, x1) {
  const cdp = await page.context().newCDPSession(page);
  const point = (x) => [{ x, y, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(x0) });
  for (let k = 1; k <= 8; k++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(x0 + ((x1 - x0) * k) / 8) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// From the title: the first lesson page, and a tap on a letter that starts
// its voice.
async function playFirstPage(page, letter = 'btn3') {
  await shown(page, 'btnPlay');
  await settled(page); // the title wires its play button a moment after it shows
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await tap(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await shown(page, `mcCon.clip.pad.mcBtnCon.${letter}`);
  await settled(page);
  const n = await page.evaluate(() => window.vostrelTest.voicesStarted.length);
  await tap(page, `mcCon.clip.pad.mcBtnCon.${letter}`);
  await page.waitForFunction((k) => window.vostrelTest.voicesStarted.length > k, n, { timeout: 10000 });
}

async function device(browser, url, d) {
  const errors = [];
  const context = await browser.newContext({ ...d, serviceWorkers: 'allow' });
  const page = await openApp(context, url, errors);
  const tag = (s) => `${d.name}: ${s}`;
  await shown(page, 'btnPlay');
  check(true, tag('launches to the title'));

  await settled(page);
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon');
  await waitFrame(page, 'mcCon', 1);
  check(true, tag('play opens the contents'));

  await shown(page, 'mcCon.clip.mcChaptersBtn.btn3');
  await tap(page, 'mcCon.clip.mcChaptersBtn.btn3');
  await waitFrame(page, 'mcCon', 12);
  check(true, tag('a chapter opens its first page'));

  // Page 2 has a pad of letters; a tap on one starts its voice.
  await goToPage(page, 2);
  check(true, tag('the page dialog opens with its number selected in the keyboard overlay; a typed number replaces it and Return goes'));
  await shown(page, 'mcCon.clip.pad.mcBtnCon.btn2');
  await settled(page); // the page has come to rest where the tap will land
  const before = await page.evaluate(() => window.vostrelTest.voicesStarted.length);
  await tap(page, 'mcCon.clip.pad.mcBtnCon.btn2');
  await page.waitForFunction((n) => window.vostrelTest.voicesStarted.length > n, before, { timeout: 10000 });
  const latency = await page.evaluate(() => window.vostrelTest.voicesStarted.at(-1).latencyMs);
  check(true, tag(`a pad tap starts its voice (${latency.toFixed(1)} ms after the request)`));

  // Pause stops it; the loop switch turns off and on.
  await shown(page, 'btnPause');
  await tap(page, 'btnPause');
  await page.waitForFunction(() => window.vostrelTest.playing() === 0, null, { timeout: 10000 });
  check(true, tag('pause stops the voice'));
  const loop = await frameOf(page, 'mcLoop');
  await tap(page, 'mcLoop');
  await waitFrame(page, 'mcLoop', loop === 1 ? 2 : 1);
  await tap(page, 'mcLoop');
  await waitFrame(page, 'mcLoop', loop);
  check(true, tag('the loop switch turns off and on'));

  // A hidden page sleeps with its sound suspended, and wakes on return.
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await page.waitForFunction(() => window.vostrelTest.audioState() === 'suspended', null, { timeout: 10000 });
  const framesHidden = await page.evaluate(() => window.vostrelTest.frames);
  await setHidden(false);
  await page.waitForFunction((f) => window.vostrelTest.audioState() === 'running' && window.vostrelTest.frames > f, framesHidden, { timeout: 10000 });
  check(true, tag('a hidden page suspends its sound and draws again on return'));

  // Pages run right to left: a swipe to the right turns to the next page.
  const vw = d.viewport.width;
  const vh = d.viewport.height;
  await swipe(page, vw * 0.2, vh * 0.5, vw * 0.8);
  await waitFrame(page, 'mcCon', 3);
  check(true, tag('a swipe turns the page'));

  // Turned on its side and back: the stage fits each shape whole, and taps
  // land on what they show.
  for (const [w, h] of [[vh, vw], [vw, vh]]) {
    const drawn = await page.evaluate(() => window.vostrelTest.frames);
    await page.setViewportSize({ width: w, height: h });
    await page.waitForFunction((f) => window.vostrelTest.frames > f, drawn, { timeout: 10000 });
    await settled(page);
    const next = await locate(page, 'btnNext');
    const inside = next && next.x >= 0 && next.y >= 0 && next.x + next.w <= w && next.y + next.h <= h;
    check(inside, tag(`turned to ${w} x ${h}, the controls stay on the screen (${JSON.stringify(next)})`));
    // A phone on its side asks to be turned upright (its picture covers the
    // page, which takes no tap then); a tablet fits the page.
    const turn = await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
    check(turn === (h < 500), tag(`turned to ${w} x ${h}, the turn-the-phone picture ${turn ? 'shows' : 'stays away'}`));
    if (turn) continue;
    const at = await frameOf(page, 'mcCon');
    await tap(page, 'btnNext');
    await waitFrame(page, 'mcCon', at + 1);
  }
  check(true, tag('turned on its side and back, a tap on next still turns the page'));

  // Offline: once the service worker has stored the book, a reload works
  // without the network and a voice still plays.
  await page.waitForFunction(() => window.vostrelTest.offlineReady, null, { timeout: 120000 });
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.vostrelTest && window.vostrelTest.ready, null, { timeout: 30000 });
  await playFirstPage(page);
  check(true, tag('an offline reload opens the book and plays a voice'));
  await context.setOffline(false);

  check(errors.length === 0, tag(`no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`));
  // After the console's check, where the browser reports the refusal: a
  // script the site did not ship (an inline one, as an injection would be)
  // does not run.
  const refused = await page.evaluate(() => {
    const s = document.createElement('script');
    s.textContent = 'window.__injected = 1';
    document.head.appendChild(s);
    return window.__injected !== 1;
  });
  check(refused, tag('the page runs under its content security policy, which refuses a script it did not ship'));
  await context.close();
}

// ---- services -----------------------------------------------------------

// Links: http, https and mailto only, printable ASCII, mail links without
// attachments. Sharing goes to navigator.share with the picture of the
// screen; the browser's own sheet is replaced by a recorder.
async function services(browser, url) {
  const context = await browser.newContext({ ...DEVICES[0], serviceWorkers: 'block' });
  await context.addInitScript(() => {
    window.__shared = [];
    navigator.share = (data) => {
      window.__shared.push({ text: data.text, url: data.url, files: (data.files || []).map((f) => f.type) });
      return Promise.resolve();
    };
    navigator.canShare = () => true;
    window.open = (u) => {
      (window.__opened = window.__opened || []).push(u);
      return null;
    };
  });
  const page = await openApp(context, url, []);
  const links = [
    ['https://example.org/page', true], ['http://example.org', true], ['mailto:a@example.org?subject=Hi&body=x', true],
    ['mailto:a@example.org?attach=/etc/passwd', false], ['javascript:alert(1)', false], ['file:///etc/passwd', false],
    ['https://example.org/a b', false], ['https://exa\u202Emple.org', false], ['http:/example.org', false], ['', false],
    ['https://good.example@evil.example/', false], ['https://u:p@example.org', false], ['https://example.org/@name', true],
  ];
  for (const [link, ok] of links) {
    check((await page.evaluate((u) => window.vostrelTest.openable(u), link)) === ok, `links: '${link}' is ${ok ? 'opened' : 'refused'}`);
  }
  await shown(page, 'btnPlay');
  await tap(page, 'btnPlay');
  await shown(page, 'mcHelp');
  await tap(page, 'mcHelp');
  await shown(page, 'CreditsScreen.btnShareToFriends');
  // The screen takes taps once it has armed itself.
  let shared = false;
  for (let k = 0; k < 30 && !shared; k++) {
    await tap(page, 'CreditsScreen.btnShareToFriends');
    shared = await page.waitForFunction(() => window.__shared.length > 0, null, { timeout: 200 }).then(() => true, () => false);
  }
  const got = await page.evaluate(() => window.__shared[0]);
  check(shared && got.text && got.files.includes('image/png'), `share: the text and a picture of the screen go to navigator.share (${JSON.stringify(got)})`);
  // The AAC copies, which browsers without Ogg Opus play, decode and sound.
  const aac = await openApp(context, url + '?voices=m4a', []);
  await playFirstPage(aac);
  const played = await aac.evaluate(() => window.vostrelTest.voicesStarted.at(-1).file);
  check(/\.opus$/.test(played) && (await aac.evaluate(() => window.vostrelTest.voiceEncoding)) === 'm4a', 'sound: the AAC copy of a voice plays where Opus is not taken');
  await aac.close();
  await tap(page, 'CreditsScreen.btnOurWork');
  const opened = await page.waitForFunction(() => (window.__opened || []).length > 0, null, { timeout: 5000 }).then(() => page.evaluate(() => window.__opened[0]), () => null);
  check(Boolean(opened && /^https:\/\//.test(opened)), `links: a link of the app opens in a new window (${opened})`);
  await context.close();
}

// ---- sound --------------------------------------------------------------

// The first lesson page, from the title, with the loop switch off so each
// tap reads once.
async function firstPage(page) {
  await shown(page, 'btnPlay');
  await settled(page);
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await tap(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await shown(page, 'mcCon.clip.pad.mcBtnCon.btn2');
  await settled(page);
  const loop = await frameOf(page, 'mcLoop');
  await tap(page, 'mcLoop');
  await waitFrame(page, 'mcLoop', loop === 1 ? 2 : 1);
}

const started = (page) => page.evaluate(() => window.vostrelTest.voicesStarted.length);
const voiceLogged = (page, pattern) => page.waitForFunction((p) => window.vostrelTest.logs.some((l) => new RegExp(p).test(l)), pattern, { timeout: 15000 }).then(() => true, () => false);
// The reading ends as the pause button ends it: the button goes.
const readingEnded = (page) => page.waitForFunction(() => !window.vostrelTest.locate('btnPause').visible, null, { timeout: 10000 }).then(() => true, () => false);

// Voices decoded ahead, within their budget; a press and release in one
// frame; a voice 1.2 s late; one that cannot load; one too long to decode.
async function sound(browser, url) {
  const phone = { ...DEVICES[0], serviceWorkers: 'block' };
  let context = await browser.newContext(phone);
  let page = await openApp(context, url, []);
  await firstPage(page);
  await page.waitForFunction(() => window.vostrelTest.aheadDone, null, { timeout: 30000 });
  const decoded = await page.evaluate(() => window.vostrelTest.decodedVoices());
  // A press and its release delivered in one frame.
  const o = await locate(page, 'mcCon.clip.pad.mcBtnCon.btn2');
  const before = await page.evaluate(() => window.vostrelTest.voicesRequested.length);
  const cdp = await context.newCDPSession(page);
  const point = [{ x: o.x + o.w / 2, y: o.y + o.h / 2, id: 1 }];
  await Promise.all([cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point }), cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] })]);
  await page.waitForFunction((b) => window.vostrelTest.voicesStarted.length > 0 && window.vostrelTest.voicesRequested.length > b, before, { timeout: 10000 });
  await settled(page).catch(() => {});
  const tapped = await page.evaluate((b) => window.vostrelTest.voicesRequested.slice(b), before);
  const first = await page.evaluate(() => window.vostrelTest.voicesStarted.at(-1));
  check(decoded.length > 1 && decoded.includes(first.file), `sound: the page's ${decoded.length} voices are decoded ahead once it rests, the tapped one among them`);
  check(tapped.length === 1, `sound: a press and release in one frame start the voice once (${tapped.map((v) => v.name).join(', ')})`);
  for (let k = 0; k < 6; k++) {
    const at = await frameOf(page, 'mcCon');
    await tap(page, 'btnNext');
    await waitFrame(page, 'mcCon', at + 1);
    await settled(page).catch(() => {});
    await page.waitForFunction(() => window.vostrelTest.aheadDone, null, { timeout: 30000 });
  }
  const bytes = await page.evaluate(() => window.vostrelTest.decodedBytes());
  check(bytes > 0 && bytes <= 16 * 1024 * 1024, `sound: decoded voices stay within 16 MB over seven pages (${(bytes / 1048576).toFixed(1)} MB)`);
  await context.close();

  // Every voice 1.2 s late: the tap's voice sounds from its beginning.
  context = await browser.newContext(phone);
  await context.route('**/content/voices/*', (r) => setTimeout(() => r.continue().catch(() => {}), 1200));
  page = await openApp(context, url, []);
  await firstPage(page);
  let n = await started(page);
  await tap(page, 'mcCon.clip.pad.mcBtnCon.btn3');
  await page.waitForFunction((k) => window.vostrelTest.voicesStarted.length > k, n, { timeout: 15000 });
  const late = await page.evaluate(() => window.vostrelTest.voicesStarted.at(-1));
  check(late.offsetS === 0 && late.latencyMs >= 1000, `sound: a voice 1.2 s late sounds from its start (at ${late.offsetS} s, ${late.latencyMs.toFixed(0)} ms after the tap)`);
  await context.close();

  // Voices that cannot load, or would decode past the budget: each is named
  // in the log, refused before decoding, and the reading ends.
  const long = path.join(os.tmpdir(), `vostrel-long-${process.pid}.opus`);
  execFileSync('ffmpeg', ['-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'anullsrc=r=48000:cl=mono', '-t', '300', '-c:a', 'libopus', '-b:a', '6k', long]);
  const cases = [
    ['missing', (r) => r.fulfill({ status: 404, body: '' }), 'HTTP 404'],
    ['5 minutes long', (r) => r.fulfill({ status: 200, contentType: 'audio/ogg', body: fs.readFileSync(long) }), 'it would take \\d+ MB decoded, over the 16 MB budget of voices'],
  ];
  for (const [what, answer, why] of cases) {
    context = await browser.newContext(phone);
    await context.route('**/content/voices/*', answer);
    page = await openApp(context, url, []);
    await firstPage(page);
    n = await started(page);
    await tap(page, 'mcCon.clip.pad.mcBtnCon.btn2');
    const named = await voiceLogged(page, `^sound: the voice '.*' \\(voices/.*\\) could not be decoded \\(${why}\\); it stays silent$`);
    const ended = await readingEnded(page);
    const after = await page.evaluate(() => [window.vostrelTest.voicesStarted.length, window.vostrelTest.decodedBytes()]);
    check(named && ended && after[0] === n && after[1] === 0, `sound: a voice ${what} is named in the log, stays silent and ends its reading (${JSON.stringify({ named, ended, after })})`);
    await context.close();
  }
  fs.rmSync(long, { force: true });
}

// ---- offline ------------------------------------------------------------

const cacheName = (scope, version) => `vostrel ${scope} ${version}`;

// Waits until `fn` (run in the page, and able to answer with a promise, as
// the storage and worker calls do) holds; waitForFunction would take the
// promise itself for a true answer.
async function until(page, fn, arg, timeout, what) {
  const end = Date.now() + timeout;
  while (!(await page.evaluate(fn, arg))) {
    if (Date.now() > end) throw new Error(`not within ${timeout / 1000} s: ${what}`);
    await page.waitForTimeout(100);
  }
}
const versionOf = (dir) => JSON.parse(fs.readFileSync(path.join(dir, 'precache.json'), 'utf8')).version;

// A copy of the site as a new version would be: host.js changed, so its
// hash and the list's do. `extra` entries join the list (a file the server
// does not have makes an update that cannot complete).
function nextVersion(dir, tag, extra = []) {
  const listing = JSON.parse(fs.readFileSync(path.join(dir, 'precache.json'), 'utf8'));
  const old = listing.version;
  listing.core = listing.core.filter((f) => fs.existsSync(path.join(dir, f.url)));
  fs.appendFileSync(path.join(dir, 'host.js'), `\n// ${tag}\n`);
  listing.core.find((f) => f.url === 'host.js').hash = tag;
  listing.core.push(...extra);
  listing.version = (tag + old).slice(0, old.length);
  fs.writeFileSync(path.join(dir, 'precache.json'), JSON.stringify(listing));
  const worker = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  fs.writeFileSync(path.join(dir, 'sw.js'), worker.replace(old, listing.version));
  return listing.version;
}

// The service workers stopped, as the browser stops an idle one: the next
// request starts it again from nothing.
async function stopWorkers(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('ServiceWorker.enable');
  await cdp.send('ServiceWorker.stopAllWorkers');
  await cdp.detach();
}

// From the title, the first lesson page; then `n` taps on its letters, each
// of which must start its voice (paused before the next, as the loop switch
// repeats it). Returns how many did.
async function tapVoices(page, n) {
  await shown(page, 'btnPlay');
  await settled(page);
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await tap(page, 'mcCon.clip.mcChaptersBtn.btn1');
  let started = 0;
  for (let k = 0; k < n; k++) {
    const letter = `mcCon.clip.pad.mcBtnCon.btn${2 + (k % 3)}`;
    await shown(page, letter);
    await settled(page);
    const before = await page.evaluate(() => window.vostrelTest.voicesStarted.length);
    await tap(page, letter);
    const ok = await page.waitForFunction((b) => window.vostrelTest.voicesStarted.length > b, before, { timeout: 10000 }).then(() => true, () => false);
    if (ok) started++;
    await shown(page, 'btnPause');
    await tap(page, 'btnPause');
    await page.waitForFunction(() => window.vostrelTest.playing() === 0, null, { timeout: 10000 });
  }
  return started;
}

// On the first lesson page: the tortoise switch on, then a tap on `letter`,
// which must start its slow voice. Returns the voice's file, or null.
async function slowVoice(page, letter) {
  if ((await frameOf(page, 'mcSlow')) !== 2) {
    await tap(page, 'mcSlow');
    await waitFrame(page, 'mcSlow', 2);
  }
  await shown(page, letter);
  await settled(page);
  const before = await page.evaluate(() => window.vostrelTest.voicesStarted.length);
  await tap(page, letter);
  const ok = await page.waitForFunction((b) => window.vostrelTest.voicesStarted.length > b, before, { timeout: 10000 }).then(() => true, () => false);
  if (!ok) return null;
  const file = await page.evaluate(() => window.vostrelTest.voicesStarted.at(-1).file);
  await tap(page, 'btnPause');
  await page.waitForFunction(() => window.vostrelTest.playing() === 0, null, { timeout: 10000 });
  return file;
}

// From the title, the first lesson page's slow voice of its first letter,
// played once and then stored by the worker. Returns its file, or null.
async function slowVoiceStored(page) {
  await shown(page, 'btnPlay');
  await settled(page);
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await tap(page, 'mcCon.clip.mcChaptersBtn.btn1');
  const file = await slowVoice(page, 'mcCon.clip.pad.mcBtnCon.btn2');
  const kept = /_slow_/.test(file || '') && (await until(page, (f) => caches.match(f).then(Boolean), 'content/' + file, 10000, 'the slow voice stored').then(() => true, () => false));
  return kept ? file : null;
}

// The voices the site's caches hold, by kind.
const storedVoices = (page) => page.evaluate(async () => {
  const found = { slow: [], m4a: 0, opus: 0 };
  for (const name of await caches.keys()) {
    for (const r of await (await caches.open(name)).keys()) {
      const p = new URL(r.url).pathname;
      if (!p.includes('/content/voices/')) continue;
      if (p.endsWith('.m4a')) found.m4a++;
      if (p.endsWith('.opus')) found.opus++;
      if (p.includes('_slow_')) found.slow.push(p.slice(p.indexOf('content/') + 'content/'.length));
    }
  }
  return found;
});

// The next day: the worker stopped, the server gone and the browser opened
// again on the same profile. The server forbids the HTTP cache's heuristics
// (Cache-Control: no-cache), so only the worker's copy can answer. A slow
// voice played the day before (stored when it played, as the slow voices
// are not stored up front) plays again.
async function nextDay(site) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vostrel-profile-'));
  const server = await serve(site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const options = { ...DEVICES[0], serviceWorkers: 'allow' };
  let context = await launchProfile(profile, options);
  try {
    const page = await openApp(context, url, []);
    await page.waitForFunction(() => window.vostrelTest.offlineReady, null, { timeout: 120000 });
    const lists = server.requests.filter((r) => r.startsWith('/precache.json')).length;
    const library = server.requests.filter((r) => r.startsWith('/content/app.json')).length;
    check(lists === 1 && library === 1, `offline: the file list fetched once (${lists}) and the library once (${library}) while the book is stored`);
    const up = await storedVoices(page);
    check(up.slow.length === 0 && up.m4a === 0 && up.opus > 0, `offline: the book is stored with the voices this browser plays (${up.opus} Opus, ${up.m4a} AAC) and no slow voice (${up.slow.length})`);
    const slow = await slowVoiceStored(page);
    const listed = JSON.parse(fs.readFileSync(path.join(site, 'precache.json'), 'utf8')).played.opus.length;
    const after = await storedVoices(page);
    check(slow !== null && after.slow.length < listed / 4, `offline: a slow voice played (${slow}) is stored, beside ${after.slow.length - 1} of the page's others of ${listed}`);
    await stopWorkers(page);
    await context.close();
    await server.stop();

    context = await launchProfile(profile, options);
    const errors = [];
    const again = await openApp(context, url, errors);
    // A slow voice the page may have stored ahead the day before is taken
    // out, before the tortoise switch goes on, to stand for one never played.
    const unplayed = JSON.parse(fs.readFileSync(path.join(site, 'precache.json'), 'utf8')).played.opus.map((v) => v.url).find((u) => /\/xcxc_6_slow_/.test(u));
    await again.evaluate(async (u) => {
      for (const n of await caches.keys()) await (await caches.open(n)).delete(u);
    }, unplayed);
    await again.waitForFunction(() => window.vostrelTest.phases.rest > 0, null, { timeout: 15000 });
    const split = await again.evaluate(() => ({ first: window.vostrelTest.firstFrameMs, rest: window.vostrelTest.phases.rest, askedEarly: Boolean(window.vostrelTest.restAskedEarly) }));
    check(split.rest > split.first && !split.askedEarly, `offline the next day: the title shows from the library's first part and the rest follows from the offline copy (${JSON.stringify(split)})`);
    const played = await tapVoices(again, 5);
    check(played === 5, `offline the next day: the worker started again without network opens the book, and 5 taps play ${played} voices`);
    const slowAgain = await slowVoice(again, 'mcCon.clip.pad.mcBtnCon.btn2');
    check(slowAgain !== null && slowAgain === slow, `offline the next day: the slow voice played the day before plays again (${slowAgain})`);
    // A slow voice never played is not stored: offline it plays the voice
    // it stands in for rather than nothing.
    const standIn = await slowVoice(again, 'mcCon.clip.pad.mcBtnCon.btn6');
    check(standIn !== null && 'content/' + standIn === unplayed, `offline the next day: a slow voice not stored (${unplayed}) sounds as its plain voice (${standIn})`);
    // With the switch on the page decodes its slow voices ahead, the ones
    // never played among them: none may fail.
    await again.waitForFunction(() => window.vostrelTest.aheadDone, null, { timeout: 15000 }).catch(() => {});
    check(errors.length === 0, `offline the next day: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  } finally {
    await context.close();
    await server.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// A new version of the site (another hash) is fetched while a child reads
// the old one: the session goes on from the old copy, and the next launch,
// with no network, opens the new version with the voices still there. An
// update that cannot be stored whole leaves the old copy in use.
async function update(browser, site) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vostrel-site-'));
  fs.cpSync(site, dir, { recursive: true });
  const server = await serve(dir, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const context = await browser.newContext({ ...DEVICES[0], serviceWorkers: 'allow' });
  try {
    const page = await openApp(context, url, []);
    await page.waitForFunction(() => window.vostrelTest.offlineReady, null, { timeout: 120000 });
    const old = versionOf(dir);
    const slow = await slowVoiceStored(page);
    await page.reload(); // back to the title

    const broken = nextVersion(dir, 'broken', [{ url: 'content/missing.bin', hash: '0000000000000000' }]);
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await page.waitForFunction(() => window.vostrelTest.logs.some((l) => l.startsWith('offline: the new version could not be stored')), null, { timeout: 60000 });
    const kept = await page.evaluate(() => caches.keys());
    check(kept.includes(cacheName('/', old)) && !kept.includes(cacheName('/', broken)), `update: one that cannot be stored whole leaves the copy in use (${kept.join(', ')})`);

    const next = nextVersion(dir, 'next');
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await until(page, () => navigator.serviceWorker.getRegistration().then((r) => Boolean(r && r.waiting)), null, 60000, 'the new version waiting');
    await playFirstPage(page);
    const during = await page.evaluate(() => caches.keys());
    check(during.includes(cacheName('/', old)), 'update: the session in progress goes on from its own copy while the new one waits');

    await page.close();
    await server.stop();
    const later = await openApp(context, url, []);
    await until(later, (c) => caches.keys().then((k) => k.length === 1 && k[0] === c), cacheName('/', next), 60000, 'the new version alone');
    const played = await tapVoices(later, 5);
    check(played === 5, `update: the next launch, with no network, opens the new version with only its copy left, and 5 taps play ${played} voices`);
    const slowAgain = await slowVoice(later, 'mcCon.clip.pad.mcBtnCon.btn2');
    check(slow !== null && slowAgain === slow, `update: the slow voice played under the old version plays from the new one (${slowAgain})`);
    // The old worker may still have been storing what its last page asked
    // for when the new one took over: it left no copy behind.
    const left = await later.evaluate(() => caches.keys());
    check(left.length === 1 && left[0] === cacheName('/', next), `update: only the new version's copy is left (${left.join(', ')})`);
  } finally {
    await context.close();
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Two sites on one origin, each a version of its own: the book at /book/
// and the children's book at /kids/. Neither deletes the other's copy.
async function twoSites(browser, site) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vostrel-origin-'));
  fs.cpSync(site, path.join(root, 'book'), { recursive: true });
  fs.cpSync(site, path.join(root, 'kids'), { recursive: true });
  const kids = nextVersion(path.join(root, 'kids'), 'kids');
  const book = versionOf(path.join(root, 'book'));
  const server = await serve(root, 0);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const context = await browser.newContext({ ...DEVICES[0], serviceWorkers: 'allow' });
  try {
    for (const s of ['book', 'kids']) {
      const page = await openApp(context, `${origin}/${s}/`, []);
      await page.waitForFunction(() => window.vostrelTest.offlineReady, null, { timeout: 120000 });
      await page.close();
    }
    const page = await openApp(context, `${origin}/book/`, []);
    const keys = await page.evaluate(() => caches.keys());
    check(keys.includes(cacheName('/book/', book)) && keys.includes(cacheName('/kids/', kids)), `two sites on one origin keep a copy each (${keys.join(', ')})`);
    await stopWorkers(page);
    await server.stop();
    await page.reload();
    await page.waitForFunction(() => window.vostrelTest && window.vostrelTest.ready, null, { timeout: 30000 });
    const played = await tapVoices(page, 5);
    check(played === 5, `two sites on one origin: the book opens offline after the other site stored its copy, and 5 taps play ${played} voices`);
  } finally {
    await context.close();
    await server.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

// ---- loading ------------------------------------------------------------

// On a slow link the page shows its Hindi loading screen from its first
// byte, with the progress of what the first picture needs, until the book
// shows. The link is a family's slow phone connection: 1.6 Mbit/s down with
// 150 ms of latency, for every request of a cold load.
async function loading(browser, url, opts) {
  const context = await browser.newContext({ ...DEVICES[0], serviceWorkers: 'block' });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
  });
  const errors = [];
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.vostrelLoading && window.vostrelLoading.progress() > 0, null, { timeout: 15000 });
  const screen = await page.evaluate(() => {
    const box = document.getElementById('loading');
    return { visible: !box.hidden && box.getBoundingClientRect().height > 0, text: box.innerText, bg: getComputedStyle(box).backgroundColor };
  });
  check(screen.visible && /किताब खुल रही है… [०-९0-9]+%/.test(screen.text) && screen.bg === 'rgb(255, 248, 231)',
    `loading: the Hindi loading screen shows its progress while the code loads (${JSON.stringify(screen)})`);
  const dir = opts.shots || fs.mkdtempSync(path.join(os.tmpdir(), 'vostrel-pictures-'));
  fs.mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: path.join(dir, 'web_loading.png') });
  if (opts.docs) {
    fs.mkdirSync(opts.docs, { recursive: true });
    fs.copyFileSync(path.join(dir, 'web_loading.png'), path.join(opts.docs, 'loading.png'));
  }
  await page.waitForFunction(() => window.vostrelTest && window.vostrelTest.ready, null, { timeout: 60000 });
  const gone = await page.evaluate(() => document.getElementById('loading').hidden);
  check(gone && errors.length === 0, `loading: the screen goes with the first picture, without an error (${errors.join(' | ')})`);
  // The title starts from the library's first part; a tap on play while
  // the rest is still on its way waits for it, and then opens the contents.
  await shown(page, 'btnPlay');
  const early = await page.evaluate(() => ({ rest: window.vostrelTest.phases.rest, whole: performance.getEntriesByType('resource').some((e) => e.name.endsWith('/content/app.json') && e.responseEnd > 0) }));
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn1');
  const late = await page.evaluate(() => ({ first: window.vostrelTest.firstFrameMs, rest: window.vostrelTest.phases.rest, askedEarly: Boolean(window.vostrelTest.restAskedEarly) }));
  check(early.rest === undefined && !early.whole && late.rest > late.first && !late.askedEarly && errors.length === 0,
    `loading: the title shows from the library's first part, and a tap on play before the rest came opens the contents once it is here (${JSON.stringify({ early, late })})`);
  await context.close();
}

// The first picture waits only for what the title draws; the rest of the
// pictures and fonts load after it. A page whose picture is still on its
// way keeps the screen as it was until the picture is here, never showing
// the page without it.
async function lateArt(browser, url, site) {
  const context = await browser.newContext({ ...DEVICES[0], serviceWorkers: 'block' });
  let release = null;
  const arrived = new Promise((r) => (release = r));
  await context.route('**/content/art/bar_bg.svg', async (r) => {
    await arrived;
    await r.continue().catch(() => {});
  });
  const page = await openApp(context, url, []);
  const before = await page.evaluate(() => {
    const t = window.vostrelTest.firstFrameMs;
    const done = performance.getEntriesByType('resource').filter((e) => e.responseEnd <= t).map((e) => new URL(e.name).pathname);
    return { art: done.filter((p) => p.startsWith('/content/art/')).length, fonts: done.filter((p) => p.startsWith('/fonts/')).length };
  });
  const art = JSON.parse(fs.readFileSync(path.join(site, 'content', 'art.json'), 'utf8')).length;
  check(before.art > 0 && before.art <= 4 && before.fonts > 0 && before.fonts < 8, `loading: the first picture waited for ${before.art} of ${art} pictures and ${before.fonts} of 8 fonts`);
  await settled(page);
  await tap(page, 'btnPlay');
  await page.waitForFunction(() => window.vostrelTest.heldDraws > 0, null, { timeout: 10000 });
  const whileHeld = await page.evaluate(() => [window.vostrelTest.draws, window.vostrelTest.idle]);
  release();
  await settled(page);
  const after = await page.evaluate(() => [window.vostrelTest.draws, window.vostrelTest.drawnWithout]);
  check(!whileHeld[1] && after[0] > whileHeld[0] && after[1] === 0, `loading: the contents wait for their bar's picture and then show whole (${JSON.stringify({ whileHeld, after })})`);
  // The next start asks for the title's pictures and fonts with the code,
  // before the app has started and named them.
  await page.reload();
  await page.waitForFunction(() => window.vostrelTest && window.vostrelTest.ready, null, { timeout: 30000 });
  const early = await page.evaluate(() => {
    const t = window.vostrelTest.phases.started;
    return performance.getEntriesByType('resource').filter((e) => /\/(art|fonts)\//.test(e.name) && e.startTime < t).length;
  });
  check(early >= before.art + before.fonts, `loading: the next start asks for the ${early} pictures and fonts the first picture drew before the app has started`);
  await context.close();
}

// ---- bad input ----------------------------------------------------------

// Files that fail: a font that does not load, artwork missing, a voice that
// does not decode, storage refused (the offline list unreadable), and a
// corrupt library. Each gives a developer-log line and the app goes on; a
// library that cannot be read says so on the page rather than staying blank.
async function badInput(browser, url) {
  const context = await browser.newContext({ ...DEVICES[0], serviceWorkers: 'allow' });
  await context.route('**/fonts/NotoSans-Bold.woff2', (r) => r.abort());
  await context.route('**/content/art/ring.svg', (r) => r.fulfill({ status: 404, body: '' }));
  await context.route('**/precache.json*', (r) => r.fulfill({ status: 500, body: '' }));
  await context.route('**/content/voices/*', (r) => r.fulfill({ status: 200, contentType: 'audio/ogg', body: 'not a recording' }));
  // The desktop's limit for a catalogue holds here too: 300 KB of apps is refused unread.
  await context.route('**/content/self_advert/app_list.xml', (r) => r.fulfill({ status: 200, contentType: 'text/xml', body: '<root>' + '<app title="A" logo="l.png"><app_url>https://e.org/</app_url></app>'.repeat(5000) + '</root>' }));
  const page = await openApp(context, url, []);
  const logged = (pattern) => page.waitForFunction((p) => window.vostrelTest.logs.some((l) => new RegExp(p).test(l)), pattern, { timeout: 15000 }).then(() => true, () => false);
  check(await logged('^fonts: fonts/NotoSans-Bold\\.woff2 failed to load; the text uses a system face$'), 'bad input: a font that fails to load is named and a system face used');
  check(await logged('^art: art/ring\\.svg: the picture could not be loaded'), 'bad input: missing artwork is named and left out');
  check(await logged('^offline: the offline copy could not be stored'), 'bad input: storage refused is reported and the book runs from the network');
  await shown(page, 'btnPlay');
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await tap(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await shown(page, 'mcCon.clip.pad.mcBtnCon.btn2');
  await tap(page, 'mcCon.clip.pad.mcBtnCon.btn2');
  check(await logged("^sound: the voice '.*' \\(voices/.*\\) could not be decoded .*; it stays silent$"), 'bad input: a voice that does not decode is named and stays silent');
  await tap(page, 'btnNext');
  await waitFrame(page, 'mcCon', 3);
  check(true, 'bad input: the book goes on after them');
  await goToPage(page, 58);  // the support page, whose strip reads the catalogue
  check(await logged('^devlog self_advert/app_list\\.xml is 3\\d\\d KB \\(\\d+ bytes\\), more than the 256 KB a catalogue may be; not read$'), 'bad input: a catalogue over the limit is refused by its size, as on the desktop');
  await context.close();

  const broken = await browser.newContext({ ...DEVICES[0], serviceWorkers: 'block' });
  await broken.route('**/content/app.json', (r) => r.fulfill({ status: 200, contentType: 'application/json', body: '{"frameRate": 24, "symbols": {' }));
  const p2 = await broken.newPage();
  await p2.goto(url);
  await p2.waitForFunction(() => document.getElementById('note').textContent !== '', null, { timeout: 20000 });
  const logs = await p2.evaluate(() => window.vostrelTest.logs);
  const named = logs.find((l) => l.startsWith('app.json'));
  check(Boolean(named), `bad input: a corrupt library is named in the log and on the page (${named || logs.join(' | ')})`);
  await broken.close();

  // A rest that is not the library the first part was split from (another
  // version's) is refused by name, and the page says the book cannot open.
  const mixed = await browser.newContext({ ...DEVICES[0], serviceWorkers: 'block' });
  await mixed.route('**/content/app.json', async (r) => {
    const body = (await (await r.fetch()).text()).replace('"frameRate":', '"frameRate" :');
    await r.fulfill({ status: 200, contentType: 'application/json', body });
  });
  const p4 = await mixed.newPage();
  await p4.goto(url);
  await p4.waitForFunction(() => document.getElementById('note').textContent !== '', null, { timeout: 20000 });
  const refused = (await p4.evaluate(() => window.vostrelTest.logs)).find((l) => l.startsWith("app.json: not the file the library's first part was made with"));
  check(Boolean(refused), `bad input: a rest of another version is refused by name (${refused})`);
  await mixed.close();

  // A server that sends the module's code as plain bytes, not as
  // application/wasm: the page cannot compile it as it arrives, and
  // compiles it once it is whole instead.
  const untyped = await browser.newContext({ ...DEVICES[0], serviceWorkers: 'block' });
  await untyped.route('**/vostrel-web.wasm', async (r) => r.fulfill({ status: 200, contentType: 'application/octet-stream', body: await (await r.fetch()).body() }));
  const p5 = await openApp(untyped, url, []);
  await shown(p5, 'btnPlay');
  check(true, 'bad input: the module\'s code sent as plain bytes is compiled once whole, and the book opens');
  await untyped.close();

  // Without their indexes the library is read and checked in full, and the book opens the same.
  const unindexed = await browser.newContext({ ...DEVICES[0], serviceWorkers: 'block' });
  await unindexed.route('**/library.index', (r) => r.fulfill({ status: 404, body: '' }));
  const p3 = await openApp(unindexed, url, []);
  await shown(p3, 'btnPlay');
  await tap(p3, 'btnPlay');
  await shown(p3, 'mcCon.clip.mcChaptersBtn.btn1');
  check(true, 'bad input: a library without its index is read in full and opens');
  await unindexed.close();
}

// ---- pictures -----------------------------------------------------------

function desktopPictures(sim, assets, dir) {
  const steps = [['title', 'wait 100'], ['contents', 'tap btnPlay\nwait 1200']];
  for (const n of PICTURE_PAGES) {
    steps.push([`page${n}`, `tap btnPage\ntype mcPageDialog.txtPage ${n}\ntap mcPageDialog.btnGo\nwait 1500`]);
  }
  const script = steps.map(([name, s]) => `${s}\nshot ${path.join(dir, name + '.png')}`).join('\n') + '\n';
  const file = path.join(dir, 'pictures.sim');
  fs.writeFileSync(file, script);
  execFileSync(sim, ['--assets', assets, '--script', file], { stdio: 'inherit' });
  return steps.map(([name]) => name);
}

// Compares the stage canvas with a PNG, in the page: the share of pixels
// beyond the channel tolerance, and the counts of mark-coloured pixels.
async function compare(page, pngFile) {
  const data = 'data:image/png;base64,' + fs.readFileSync(pngFile).toString('base64');
  return page.evaluate(async ([src, tolerance, mark]) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    const stage = document.getElementById('stage');
    const w = stage.width;
    const h = stage.height;
    const ref = document.createElement('canvas');
    ref.width = w;
    ref.height = h;
    const rc = ref.getContext('2d');
    rc.drawImage(img, 0, 0, w, h);
    const a = rc.getImageData(0, 0, w, h).data;
    const b = stage.getContext('2d').getImageData(0, 0, w, h).data;
    let differ = 0;
    let marksRef = 0;
    let marksWeb = 0;
    const isMark = (d, i) => Math.abs(d[i] - mark[0]) < 24 && Math.abs(d[i + 1] - mark[1]) < 24 && Math.abs(d[i + 2] - mark[2]) < 24;
    for (let i = 0; i < a.length; i += 4) {
      if (Math.abs(a[i] - b[i]) > tolerance || Math.abs(a[i + 1] - b[i + 1]) > tolerance || Math.abs(a[i + 2] - b[i + 2]) > tolerance) differ++;
      if (isMark(a, i)) marksRef++;
      if (isMark(b, i)) marksWeb++;
    }
    return { share: differ / (w * h), marksRef, marksWeb };
  }, [data, CHANNEL_TOLERANCE, MARK_COLOUR]);
}

async function pictures(browser, url, opts) {
  const dir = opts.shots || fs.mkdtempSync(path.join(os.tmpdir(), 'vostrel-pictures-'));
  fs.mkdirSync(dir, { recursive: true });
  const names = desktopPictures(opts.sim, opts.assets, dir);
  const errors = [];
  // One CSS pixel per stage unit: the canvas is the desktop picture's size.
  // The desktop's picture is read into the page as a data: image, which the
  // site's own policy refuses.
  const context = await browser.newContext({ viewport: { width: 750, height: 1334 }, deviceScaleFactor: 1, hasTouch: true, bypassCSP: true });
  const page = await openApp(context, url, errors);
  const results = [];
  for (const name of names) {
    if (name === 'title') {
      await shown(page, 'btnPlay');
    } else if (name === 'contents') {
      await tap(page, 'btnPlay');
      await waitFrame(page, 'mcCon', 1);
    } else {
      await goToPage(page, Number(name.slice(4)));
    }
    await settled(page).catch(() => {}); // a page that keeps moving is compared as it is
    await page.screenshot({ path: path.join(dir, `web_${name}.png`) });
    const r = await compare(page, path.join(dir, `${name}.png`));
    results.push([name, r]);
    const marksOk = r.marksRef === 0 || (r.marksWeb >= r.marksRef * MARK_SHARE && r.marksWeb <= r.marksRef / MARK_SHARE);
    check(r.share <= DIFFERENT_SHARE,
      `picture ${name}: ${(100 * r.share).toFixed(2)}% of pixels differ (at most ${100 * DIFFERENT_SHARE}%)`);
    check(marksOk, `picture ${name}: mark-coloured pixels ${r.marksWeb} where the desktop has ${r.marksRef}`);
  }
  check(errors.length === 0, `pictures: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
  if (opts.docs) {
    fs.mkdirSync(opts.docs, { recursive: true });
    for (const name of ['title', 'contents', `page${PICTURE_PAGES[2]}`]) {
      fs.copyFileSync(path.join(dir, `web_${name}.png`), path.join(opts.docs, `${name}.png`));
    }
  }
  return results;
}

(async () => {
  const opts = args();
  const server = await serve(opts.site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch();
  // --only NAME,NAME runs those parts alone (while working on one).
  const only = opts.only ? opts.only.split(',') : null;
  const part = (name, fn) => (!only || only.includes(name) ? fn() : null);
  try {
    for (const d of DEVICES) await part(d.name, () => device(browser, url, d));
    await part('services', () => services(browser, url));
    await part('sound', () => sound(browser, url));
    await part('loading', () => loading(browser, url, opts));
    await part('lateArt', () => lateArt(browser, url, opts.site));
    await part('badInput', () => badInput(browser, url));
    await part('nextDay', () => nextDay(opts.site));
    await part('update', () => update(browser, opts.site));
    await part('twoSites', () => twoSites(browser, opts.site));
    await part('pictures', () => pictures(browser, url, opts));
  } catch (e) {
    check(false, `the run stopped: ${e.message}`);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failures() === 0 ? 'browser tests passed' : `${failures()} browser check(s) failed`);
  process.exit(failures() === 0 ? 0 : 1);
})();
