// What the browser tests share: checks, opening the app, and finding and
// tapping its objects by path through the page's test hooks
// (window.vostrelTest). Every wait is for an event the page reports.
'use strict';

const fs = require('fs');
const path = require('path');

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

async function openApp(context, url, errors) {
  const page = await context.newPage();
  page.on('console', (m) => {
    // A resource that failed to load is named by its address.
    if (m.type() === 'error') errors.push(m.location() && m.location().url ? `${m.text()} (${m.location().url})` : m.text());
  });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.vostrelTest && window.vostrelTest.ready, null, { timeout: 30000 });
  return page;
}

const locate = (page, p) => page.evaluate((q) => window.vostrelTest.locate(q), p);

// Waits until the object is shown and the page has drawn everything.
async function shown(page, p) {
  await page.waitForFunction((q) => {
    const o = window.vostrelTest.locate(q);
    return o && o.visible;
  }, p, { timeout: 15000 });
}

async function settled(page) {
  await page.waitForFunction(() => window.vostrelTest.idle, null, { timeout: 15000 });
}

async function tap(page, p) {
  const o = await locate(page, p);
  if (!o || !o.visible) throw new Error(`${p} is not shown`);
  await page.touchscreen.tap(o.x + o.w / 2, o.y + o.h / 2);
}

async function frameOf(page, p) {
  const o = await locate(page, p);
  return o ? o.frame : -1;
}

async function waitFrame(page, p, frame) {
  await page.waitForFunction(([q, f]) => {
    const o = window.vostrelTest.locate(q);
    return o && o.frame === f;
  }, [p, frame], { timeout: 15000 });
}

// Through the page dialog: it opens with the keyboard overlay on its field,
// the number typed before (if any) selected so that what is typed replaces
// it; Return goes. Returns the number that was there, and whether it was
// selected.
async function goToPage(page, n) {
  await tap(page, 'btnPage');
  await shown(page, 'mcPageDialog');
  await page.waitForFunction(() => window.vostrelTest.fieldShown, null, { timeout: 10000 });
  const old = await page.evaluate(() => ({ text: window.vostrelTest.fieldText(), selected: window.vostrelTest.fieldSelected() }));
  await page.keyboard.type(String(n));
  await page.keyboard.press('Enter');
  await waitFrame(page, 'mcCon', n);
  return old;
}

// The command line of a test file: --name value pairs; --site is required.
function args() {
  const a = {};
  const v = process.argv.slice(2);
  for (let i = 0; i < v.length; i += 2) a[v[i].replace(/^--/, '')] = v[i + 1];
  if (!a.site) throw new Error('--site is required');
  return a;
}

// Serves the site, starts the browser, runs each part with (browser, url,
// opts), and ends the process with the outcome; a part that throws is a
// failure and the run stops there.
async function runSuite(name, parts) {
  const { launch } = require('./chromium');
  const { serve } = require('./serve');
  const opts = args();
  if (opts.shots) fs.mkdirSync(opts.shots, { recursive: true });
  const server = await serve(opts.site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch();
  try {
    for (const part of parts) await part(browser, url, opts);
  } catch (e) {
    check(false, `the run stopped: ${e.message}`);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failures === 0 ? `${name} tests passed` : `${failures} ${name} check(s) failed`);
  process.exit(failures === 0 ? 0 : 1);
}

// The adult check's Hindi numbers, 21 to 99 in order, as the app writes them.
function gateNumbers() {
  const source = fs.readFileSync(path.join(__dirname, '../../src/app/ui/parent_gate.cpp'), 'utf8');
  const table = source.slice(source.indexOf('kWords = {'), source.indexOf('};', source.indexOf('kWords = {')));
  const words = [...table.matchAll(/"([^"]+)"/g)].map((m) => m[1]);
  if (words.length !== 79) throw new Error(`expected 79 Hindi numbers in parent_gate.cpp, found ${words.length}`);
  return words;
}

// A finger on the adult check's hold button until `done(arg)` holds in the page.
async function holdGate(page, done, arg) {
  const o = await locate(page, 'ParentGate.btnHold');
  const cdp = await page.context().newCDPSession(page);
  const at = [{ x: o.x + o.w / 2, y: o.y + o.h / 2, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at });
  try {
    await page.waitForFunction(done, arg, { timeout: 10000 });
  } finally {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
  }
}

module.exports = {
  check, failures: () => failures, openApp, locate, shown, settled, tap, frameOf, waitFrame, goToPage,
  args, runSuite, gateNumbers, holdGate,
};
