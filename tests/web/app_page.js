// What the browser tests share: checks, opening the app, and finding and
// tapping its objects by path through the page's test hooks
// (window.vostrelTest). Every wait is for an event the page reports.
'use strict';

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

async function openApp(context, url, errors) {
  const page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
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

module.exports = { check, failures: () => failures, openApp, locate, shown, settled, tap, frameOf, waitFrame, goToPage };
