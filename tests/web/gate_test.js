// Browser tests of the children's site's adult check, by touch on a phone
// (390 x 844 at 3x):
//   node gate_test.js --site DIR [--shots DIR]
// A link on the support page opens the check. Its field opens the numeric
// keyboard as the check opens and again when it is tapped; holding the
// button with the field empty says so in Hindi, so does a wrong number held
// for the full time (with a new number to type), and nothing is opened;
// the right number held opens the link. Every wait is for an event the page
// reports: the hold lasts until the page says the check passed or failed.
'use strict';

const path = require('path');
const { check, openApp, locate, shown, settled, tap, waitFrame, goToPage, runSuite, gateNumbers, holdGate } = require('./app_page');

const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };



const textOf = (page, p) => page.evaluate((q) => window.vostrelTest.text(q), p);
const field = (page) => page.evaluate(() => {
  const f = document.getElementById('field');
  return { shown: window.vostrelTest.fieldShown, focused: document.activeElement === f, mode: f.inputMode, text: f.value };
});


async function adultCheck(browser, url, opts) {
  const words = gateNumbers();
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  await page.evaluate(() => {
    window.open = (u) => {
      window.vostrelTest.openedWindows = (window.vostrelTest.openedWindows || 0) + 1;
      return null;
    };
  });
  await shown(page, 'btnPlay');
  await settled(page);
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn3');
  await tap(page, 'mcCon.clip.mcChaptersBtn.btn3');
  await waitFrame(page, 'mcCon', 12);
  await goToPage(page, 58);
  await shown(page, 'mcCon.mcYouTube.btnYoutube');
  await settled(page);
  await tap(page, 'mcCon.mcYouTube.btnYoutube');
  await shown(page, 'ParentGate.txtAnswer');
  await page.waitForFunction(() => window.vostrelTest.fieldShown, null, { timeout: 10000 });
  let f = await field(page);
  check(f.focused && f.mode === 'numeric', `adult check: it opens with its field focused for the numeric keyboard (${JSON.stringify(f)})`);
  const number = async () => 21 + words.indexOf(await textOf(page, 'ParentGate.txtWords'));
  const opened = () => page.evaluate(() => (window.vostrelTest.opened || []).length);

  // Held with nothing typed: said at once, the field given the typing again.
  await tap(page, 'ParentGate.btnHold');
  await page.waitForFunction(() => window.vostrelTest.text('ParentGate.txtNote') !== '', null, { timeout: 10000 });
  const empty = await textOf(page, 'ParentGate.txtNote');
  f = await field(page);
  check(/[\u0900-\u097F]/.test(empty) && f.focused, `adult check: a hold with the field empty says so in Hindi ("${empty}") and the field takes the typing again`);

  // The keyboard closed, a tap on the field opens it again.
  await page.evaluate(() => document.getElementById('field').blur());
  await page.waitForFunction(() => !window.vostrelTest.fieldShown, null, { timeout: 10000 });
  await tap(page, 'ParentGate.txtAnswer');
  f = await field(page);
  check(f.shown && f.focused && f.mode === 'numeric', `adult check: a tap on its field focuses it for the numeric keyboard (${JSON.stringify(f)})`);

  // A wrong number, held the full time: said so, a new number, nothing opened.
  const first = await number();
  check(first >= 21 && first <= 99, `adult check: its number is written in Hindi words (${first})`);
  await page.keyboard.type(String(first === 99 ? 98 : first + 1));
  await holdGate(page, () => window.vostrelTest.logs.includes('devlog adult check failed'));
  const wrong = await textOf(page, 'ParentGate.txtNote');
  f = await field(page);
  check(/[\u0900-\u097F]/.test(wrong) && wrong !== empty && (await opened()) === 0 && (await locate(page, 'ParentGate')) !== null &&
    f.text === '', `adult check: a wrong number held to the end says so in Hindi ("${wrong}"), empties the field and opens nothing`);

  // The right number, typed on the keyboard and held: the link opens.
  await tap(page, 'ParentGate.txtAnswer');
  await page.keyboard.type('x'); // not a digit: refused by the field
  await page.keyboard.type(String(await number()));
  f = await field(page);
  check(f.text === String(await number()), `adult check: the field keeps to digits (${f.text})`);
  await page.keyboard.press('Enter'); // Return leaves the number for the hold
  if (opts.shots) await page.screenshot({ path: path.join(opts.shots, 'adult_check.png') });
  await holdGate(page, () => window.vostrelTest.logs.includes('devlog adult check passed'));
  await page.waitForFunction(() => (window.vostrelTest.opened || []).length === 1, null, { timeout: 10000 });
  await page.waitForFunction(() => !window.vostrelTest.locate('ParentGate'), null, { timeout: 10000 });
  check(true, 'adult check: the right number held to the end opens the link and closes the check');
  check(errors.length === 0, `adult check: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

runSuite('adult check', [adultCheck]);
