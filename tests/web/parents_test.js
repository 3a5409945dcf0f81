// Browser test of the children's site's parents' page, by touch on a phone
// (390 x 844 at 3x):
//   node parents_test.js --site DIR [--shots DIR]
// The door in the contents opens the adult check; the right number held
// opens the page, whose chart and choices show; a choice tapped is kept in
// local storage at once and is in force after a reload.
'use strict';

const fs = require('fs');
const path = require('path');
const { launch } = require('./chromium');
const { serve } = require('./serve');
const { check, failures, openApp, locate, shown, settled, tap, frameOf, waitFrame } = require('./app_page');

const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const KEY = 'vostrel-state';

function args() {
  const a = {};
  const v = process.argv.slice(2);
  for (let i = 0; i < v.length; i += 2) a[v[i].replace(/^--/, '')] = v[i + 1];
  if (!a.site) throw new Error('--site is required');
  return a;
}

// The check's Hindi numbers, 21 to 99 in order, as the app writes them.
function hindiNumbers() {
  const source = fs.readFileSync(path.join(__dirname, '../../src/app/ui/parent_gate.cpp'), 'utf8');
  const table = source.slice(source.indexOf('kWords = {'), source.indexOf('};', source.indexOf('kWords = {')));
  return [...table.matchAll(/"([^"]+)"/g)].map((m) => m[1]);
}

async function hold(page, done) {
  const o = await locate(page, 'ParentGate.btnHold');
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: o.x + o.w / 2, y: o.y + o.h / 2, id: 1 }] });
  try {
    await page.waitForFunction(done, null, { timeout: 10000 });
  } finally {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
  }
}

// From the title to the parents' page through the contents' door and the check.
async function openParents(page, words) {
  await shown(page, 'btnPlay');
  await settled(page);
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon.btnParents');
  await settled(page);
  await tap(page, 'mcCon.btnParents');
  await shown(page, 'ParentGate.txtAnswer');
  await page.waitForFunction(() => window.vostrelTest.fieldShown, null, { timeout: 10000 });
  const n = 21 + words.indexOf(await page.evaluate(() => window.vostrelTest.text('ParentGate.txtWords')));
  await page.keyboard.type(String(n));
  await hold(page, () => window.vostrelTest.logs.includes("devlog parents' page open"));
  await shown(page, 'ParentsPage.btnRepeat3');
  await settled(page);
}

async function parents(browser, url, opts) {
  const words = hindiNumbers();
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  await openParents(page, words);
  if (opts.shots) await page.screenshot({ path: path.join(opts.shots, 'parents_page.png') });
  check(Boolean(await locate(page, 'ParentsPage.mcChart')), "parents' page: it opens on a phone after the adult check, with its chart");
  await tap(page, 'ParentsPage.btnRepeat3');
  await waitFrame(page, 'ParentsPage.btnRepeat3', 2);
  const kept = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), KEY) || '{}');
  check(kept.choices && kept.choices.repeats === 3, `parents' page: a choice is kept in local storage at once (${JSON.stringify(kept)})`);

  await page.reload();
  await openParents(page, words);
  check((await frameOf(page, 'ParentsPage.btnRepeat3')) === 2, "parents' page: after a reload the kept choice is in force");
  check(errors.length === 0, `parents' page: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

(async () => {
  const opts = args();
  if (opts.shots) fs.mkdirSync(opts.shots, { recursive: true });
  const server = await serve(opts.site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch();
  try {
    await parents(browser, url, opts);
  } catch (e) {
    check(false, `the run stopped: ${e.message}`);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failures() === 0 ? "parents' page tests passed" : `${failures()} parents' page check(s) failed`);
  process.exit(failures() === 0 ? 0 : 1);
})();
