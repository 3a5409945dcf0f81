// Browser tests of the children's site, whose app keeps the last page read
// and the loop switch in local storage:
//   node resume_test.js --site DIR [--shots DIR]
// A child reads to a page (by the page dialog, whose keyboard overlay opens
// with the old number selected) and turns the loop switch off; after a
// reload the title's continue button opens that page with the switch off, on
// a phone and on a desktop window. What local storage holds is anyone's: hostile
// contents, storage that is blocked and storage that is full each leave the
// app as on a first run, with a developer-log line and no error.
'use strict';

const path = require('path');
const { check, openApp, locate, shown, settled, tap, frameOf, waitFrame, goToPage, runSuite } = require('./app_page');

const KEY = 'vostrel-state';
const PROGRESS = 'vostrel-progress';
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const DESKTOP = { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1, hasTouch: true };


const visible = async (page, p) => Boolean((await locate(page, p) || {}).visible);
const logged = (page, pattern) => page.evaluate((p) => window.vostrelTest.logs.some((l) => new RegExp(p).test(l)), pattern);

async function ready(page) {
  await page.waitForFunction(() => window.vostrelTest && window.vostrelTest.ready, null, { timeout: 30000 });
  await shown(page, 'btnPlay');
  await settled(page); // the title wires its buttons a moment after it shows
}

async function shot(page, opts, name) {
  if (opts.shots) await page.screenshot({ path: path.join(opts.shots, name) });
}

// Reading, a reload, and continuing where the child was.
async function resume(browser, url, opts) {
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  await ready(page);
  check(!(await visible(page, 'btnContinue')), 'resume: a first run has no continue button');
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn3');
  await tap(page, 'mcCon.clip.mcChaptersBtn.btn3');
  await waitFrame(page, 'mcCon', 12);
  await goToPage(page, 9);
  // Open again, the dialog has the old number selected: what is typed replaces it.
  const old = await goToPage(page, 7);
  check(old.text === '9' && old.selected, `page dialog: it opens with the old number selected (${JSON.stringify(old)}), and 7 typed goes to page 7`);
  // A number beyond the book: Return keeps the dialog and its keyboard for a
  // correction; Escape closes it where the child was.
  await tap(page, 'btnPage');
  await page.waitForFunction(() => window.vostrelTest.fieldShown && window.vostrelTest.fieldSelected(), null, { timeout: 10000 });
  await page.keyboard.type('99');
  await page.keyboard.press('Enter');
  await settled(page);
  const kept99 = (await visible(page, 'mcPageDialog')) && (await page.evaluate(() => window.vostrelTest.fieldShown && window.vostrelTest.fieldText() === '99'));
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !window.vostrelTest.fieldShown, null, { timeout: 10000 });
  check(kept99 && !(await visible(page, 'mcPageDialog')) && (await frameOf(page, 'mcCon')) === 7,
    'page dialog: Return on a page beyond the book keeps the dialog for a correction, Escape closes it');
  const loop = await frameOf(page, 'mcLoop');
  await tap(page, 'mcLoop');
  await waitFrame(page, 'mcLoop', loop === 1 ? 2 : 1);
  const kept = await page.evaluate((k) => localStorage.getItem(k), KEY);
  const state = JSON.parse(kept || 'null') || {};
  check(state.looping === (loop !== 1) && state.page === 7 && typeof state.choices === 'object',
    `resume: the page and the loop switch are kept as they change, with the parents' choices (${kept})`);
  // The progress has an item of its own, written a moment after a change.
  await page.waitForFunction((k) => /"opens":\{[^}]*"7":/.test(localStorage.getItem(k) || ''), PROGRESS, { timeout: 10000 });
  check(true, 'progress: the pages opened are kept in local storage');

  await page.reload();
  await ready(page);
  check(await visible(page, 'btnContinue'), 'resume: after a reload the title offers to continue');
  await shot(page, opts, 'continue_phone.png');
  await tap(page, 'btnContinue');
  await waitFrame(page, 'mcCon', 7);
  check((await frameOf(page, 'mcLoop')) !== loop, 'resume: continue opens the kept page with the loop switch as it was left');
  check(errors.length === 0, `resume: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();

  // A desktop window: the stage letterboxed in landscape.
  const wide = await browser.newContext({ ...DESKTOP, serviceWorkers: 'block' });
  await wide.addInitScript(([k, v]) => localStorage.setItem(k, v), [KEY, '{"page":23,"looping":true}']);
  const desk = await openApp(wide, url, errors);
  await ready(desk);
  await shot(desk, opts, 'continue_desktop.png');
  await tap(desk, 'btnContinue');
  await waitFrame(desk, 'mcCon', 23);
  check(true, 'resume: continue works in a desktop window');
  await wide.close();

  // The parents' choices kept with the state apply from the start: here the
  // loop switch starts off when the reader opens.
  const chosen = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  await chosen.addInitScript(([k, v]) => localStorage.setItem(k, v),
    [KEY, '{"choices":{"loop":false,"repeats":3,"rows":true,"tortoise":false}}']);
  const child = await openApp(chosen, url, errors);
  await ready(child);
  await tap(child, 'btnPlay');
  await waitFrame(child, 'mcLoop', 2);
  check(errors.length === 0, 'choices: a kept choice (the loop switch off) is in force after a restart');
  await chosen.close();
}

// What local storage may hold instead of a state, and the log line that
// names why it was ignored.
const HOSTILE = [
  ['not JSON', '{"page": 7,', 'state: ignored: not JSON'],
  ['not an object', '[7, false]', 'state: ignored: not an object'],
  ['wrong types', '{"page":"7","looping":"no"}', "state: ignored: field 'page' is not a whole number"],
  ['a page out of range', '{"page":9999,"looping":true}', "state: ignored: field 'page' is 9999, outside 1 to"],
  ['a number beyond any integer', '{"page":18446744073709551623,"looping":true}', "state: ignored: field 'page' is"],
  ['no loop switch', '{"page":7}', "state: ignored: field 'looping' is not true or false"],
  ['a huge value', '{"page":7,"looping":true,"pad":"' + 'x'.repeat(1 << 20) + '"}', 'state: none read: longer than 4096 bytes'],
  ['nothing but a NUL', '\u0000', 'state: ignored: not JSON'],
];

async function hostile(browser, url) {
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  for (const [what, text, line] of HOSTILE) {
    await page.evaluate(([k, v]) => localStorage.setItem(k, v), [KEY, text]);
    await page.reload();
    await ready(page);
    const ok = !(await visible(page, 'btnContinue')) && (await logged(page, '^devlog ' + line.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
    check(ok, `hostile state: ${what} leaves the title as on a first run, logged as "${line}"`);
  }
  // A hostile progress record is ignored with a line, and the state beside it
  // (the page to continue at) still reads.
  const HOSTILE_PROGRESS = [
    ['wrong types', '{"opens":{"7":"many"}}', "progress: ignored: field 'opens.7'"],
    ['a huge number', '{"traced":[18446744073709551623]}', "progress: ignored: field 'traced'"],
    ['1 MB', '{"days":"' + 'x'.repeat(1 << 20) + '"}', 'progress: none read: longer than'],
    ['a NUL', '{"traced":[1]}\u0000', 'progress: ignored: holds a NUL byte'],
  ];
  for (const [what, text, line] of HOSTILE_PROGRESS) {
    await page.evaluate(([k, v, p, t]) => { localStorage.setItem(k, v); localStorage.setItem(p, t); },
      [KEY, '{"page":7,"looping":true}', PROGRESS, text]);
    await page.reload();
    await ready(page);
    const ok = (await visible(page, 'btnContinue')) && (await logged(page, '^devlog ' + line.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
    check(ok, `hostile progress: ${what} is ignored, logged as "${line}", and the kept page still offered`);
  }
  // The app goes on: play opens the book.
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn1');
  check(errors.length === 0, `hostile state: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

// Storage that throws: blocked altogether (site data refused), or full.
async function unavailable(browser, url) {
  const cases = [
    ['blocked', () => Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } }),
      "state: none read: the browser's storage is not available", "state: not kept: the browser's storage is not available"],
    ['full', () => { Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); }; },
      'state: none read: nothing stored', "state: not kept: the browser's storage is full"],
  ];
  for (const [what, script, readLine, writeLine] of cases) {
    const errors = [];
    const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
    await context.addInitScript(script);
    const page = await openApp(context, url, errors);
    await ready(page);
    const title = !(await visible(page, 'btnContinue')) && (await logged(page, '^devlog ' + readLine));
    await tap(page, 'btnPlay');
    await shown(page, 'mcCon.clip.mcChaptersBtn.btn3');
    await tap(page, 'mcCon.clip.mcChaptersBtn.btn3');
    await waitFrame(page, 'mcCon', 12);
    await tap(page, 'btnNext');
    await waitFrame(page, 'mcCon', 13);
    const kept = await logged(page, '^devlog ' + writeLine);
    check(title && kept && errors.length === 0,
      `storage ${what}: the title as on a first run, the book goes on, each refusal logged${errors.length ? ': ' + errors.join(' | ') : ''}`);
    await context.close();
  }
}

runSuite('resume', [resume, hostile, unavailable]);
