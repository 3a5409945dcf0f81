// Browser test of the children's site's parents' page, by touch on a phone
// (390 x 844 at 3x):
//   node parents_test.js --site DIR [--shots DIR]
// The door in the contents opens the adult check; the right number held
// opens the page, whose chart and choices show; a choice tapped is kept in
// local storage at once and is in force after a reload, the page opened
// this time from the title's door.
'use strict';

const path = require('path');
const { check, openApp, locate, shown, settled, tap, frameOf, waitFrame, runSuite, gateNumbers, holdGate } = require('./app_page');

const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const KEY = 'vostrel-state';




// From the title to the parents' page through a door (the contents' or the
// title's own) and the check.
async function openParents(page, words, door = 'mcCon.btnParents') {
  await shown(page, 'btnPlay');
  await settled(page);
  if (door !== 'btnParents') await tap(page, 'btnPlay');
  await shown(page, door);
  await settled(page);
  await tap(page, door);
  await shown(page, 'ParentGate.txtAnswer');
  await page.waitForFunction(() => window.vostrelTest.fieldShown, null, { timeout: 10000 });
  const n = 21 + words.indexOf(await page.evaluate(() => window.vostrelTest.text('ParentGate.txtWords')));
  await page.keyboard.type(String(n));
  await holdGate(page, () => window.vostrelTest.logs.includes("devlog parents' page open"));
  await shown(page, 'ParentsPage.btnRepeat3');
  await settled(page);
}

async function parents(browser, url, opts) {
  const words = gateNumbers();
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
  await openParents(page, words, 'btnParents');
  check((await frameOf(page, 'ParentsPage.btnRepeat3')) === 2, "parents' page: after a reload, opened from the title, the kept choice is in force");
  check(errors.length === 0, `parents' page: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

runSuite("parents' page", [parents]);
