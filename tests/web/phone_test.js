// Browser tests of the app as a phone and a tablet use it:
//   node phone_test.js --site DIR [--shots DIR]
// At rest nothing is drawn: after one reading with the loop switch off, a
// second passes without a frame or a draw of the canvas. A scrolled page's
// frames are copied from its picture within a pixel of the whole frame, and
// it rests exactly. The back button
// closes a dialog, then goes back through the pages read to the title,
// never leaving the app on the way. A tablet's keyboard turns pages with
// the arrows, pauses with Space, closes the page dialog with Escape and
// goes with Return. A phone on its side shows the turn-the-phone picture;
// the bars beside the page take its colours, not black. Without a share
// sheet, share copies the link and says so; the rating control, which a
// browser cannot serve, is hidden. A screen reader finds the title's and a
// page's controls as Hindi-named buttons that act as taps do, and a pinch
// turns no page.
'use strict';

const path = require('path');
const { check, openApp, locate, shown, settled, tap, frameOf, waitFrame, runSuite, gateNumbers } = require('./app_page');

const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const TABLET = { viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };


const visible = async (page, p) => Boolean((await locate(page, p) || {}).visible);

async function toChapter(page) {
  await shown(page, 'btnPlay');
  await settled(page);
  await tap(page, 'btnPlay');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await tap(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await waitFrame(page, 'mcCon', 2);
  await settled(page);
}

// One reading with the loop switch off, then a second at rest.
async function atRest(browser, url) {
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  await toChapter(page);
  const loop = await frameOf(page, 'mcLoop');
  if (loop === 1) {
    await tap(page, 'mcLoop');
    await waitFrame(page, 'mcLoop', 2);
  }
  await settled(page);
  const before = await page.evaluate(() => window.vostrelTest.voicesStarted.length);
  await tap(page, 'mcCon.clip.pad.mcBtnCon.btn2');
  await page.waitForFunction((n) => window.vostrelTest.voicesStarted.length > n, before, { timeout: 10000 });
  await page.waitForFunction(() => window.vostrelTest.playing() === 0, null, { timeout: 15000 });
  await settled(page);
  const counts = () => page.evaluate(() => ({ frames: window.vostrelTest.frames, draws: window.vostrelTest.draws }));
  const a = await counts();
  await page.waitForTimeout(1000); // the second being measured
  const b = await counts();
  check(b.frames === a.frames && b.draws === a.draws,
    `at rest: after one reading with the loop switch off, a second draws nothing (${b.frames - a.frames} frames, ${b.draws - a.draws} draws)`);
  check(errors.length === 0, `at rest: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

// Installs, in the page, a check of every frame drawn against the same
// frame drawn whole: one copied from the moving page's picture is within a
// pixel's distance (each channel within MOVING_LEVELS of what the whole
// frame shows in the 3 x 3 pixels around, but for one pixel in
// MOVING_STRAYS), any other is the same to the last bit.
const MOVING_LEVELS = 16;
const MOVING_STRAYS = 10000;
function watchFrames(page) {
  return page.evaluate(([levels, strays]) => {
    const t = window.vostrelTest;
    t.compared = [];
    const scratch = document.createElement('canvas');
    t.compareFrame = (moving, drawWhole) => {
      const stage = document.getElementById('stage');
      const w = stage.width;
      const h = stage.height;
      scratch.width = w;
      scratch.height = h;
      const sc = scratch.getContext('2d', { alpha: false, willReadFrequently: true });
      drawWhole(sc);
      const want = sc.getImageData(0, 0, w, h).data;
      const got = stage.getContext('2d').getImageData(0, 0, w, h).data;
      let differ = 0;
      let stray = 0;
      for (let p = 0; p < w * h; p++) {
        const i = 4 * p;
        if (want[i] === got[i] && want[i + 1] === got[i + 1] && want[i + 2] === got[i + 2]) continue;
        differ++;
        const x = p % w;
        const y = (p - x) / w;
        for (let ch = 0; ch < 3; ch++) {
          let lo = 255;
          let hi = 0;
          for (let ny = Math.max(0, y - 1); ny <= Math.min(h - 1, y + 1); ny++) {
            for (let nx = Math.max(0, x - 1); nx <= Math.min(w - 1, x + 1); nx++) {
              const v = want[4 * (ny * w + nx) + ch];
              lo = Math.min(lo, v);
              hi = Math.max(hi, v);
            }
          }
          const v = got[i + ch];
          if (v < lo - levels || v > hi + levels) {
            stray++;
            break;
          }
        }
      }
      t.compared.push({ moving, differ, stray, ok: moving ? stray <= (w * h) / strays : differ === 0 });
    };
  }, [MOVING_LEVELS, MOVING_STRAYS]);
}

// Page 2 scrolled by a finger, the phone turned on its side and back, the
// page scrolled again and a page turned: a scrolled frame is copied from the
// page's picture and draws only the band coming into view, within a pixel
// of the whole frame; the page at rest is drawn exactly, and the picture is
// given back once the page has rested a while.
async function moving(browser, url) {
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  const cdp = await context.newCDPSession(page);
  await toChapter(page);
  await watchFrames(page);
  const nextFrame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  const passes = []; // frames copied from the picture in each scroll
  for (const [y0, y1] of [[600, 250], [250, 600]]) {
    if (y0 === 250) {
      // Turned on its side and back between two scrolls: the canvas is
      // made again at each size, and the picture with it.
      for (const [w, h] of [[844, 390], [390, 844]]) {
        const drawn = await page.evaluate(() => window.vostrelTest.draws);
        await page.setViewportSize({ width: w, height: h });
        await page.waitForFunction((d) => window.vostrelTest.draws > d, drawn, { timeout: 10000 });
        await settled(page);
      }
    }
    const before = await page.evaluate(() => window.vostrelTest.movingDraws);
    await touch(cdp, 'touchStart', [[195, y0]]);
    for (let k = 1; k <= 12; k++) {
      await touch(cdp, 'touchMove', [[195, y0 + ((y1 - y0) * k) / 12]]);
      await nextFrame();
    }
    await touch(cdp, 'touchEnd', []);
    await settled(page);
    passes.push((await page.evaluate(() => window.vostrelTest.movingDraws)) - before);
  }
  const scrolled = await page.evaluate(() => window.vostrelTest.compared.splice(0));
  const shownMoving = scrolled.filter((f) => f.moving);
  const bad = scrolled.filter((f) => !f.ok);
  check(passes.every((p) => p >= 4), `moving: page 2 scrolled, before and after the phone turned, its frames are copied from its picture (${passes.join(' and ')}; ${shownMoving.length} of the ${scrolled.length} frames compared)`);
  check(bad.length === 0, `moving: each scrolled frame is within a pixel of the whole frame, each other frame the same (${JSON.stringify(bad.slice(0, 3))})`);
  const last = scrolled.at(-1) || {};
  check(!last.moving && last.differ === 0, `moving: at rest, the page is drawn exactly (${JSON.stringify(last)})`);
  // A tile read aloud, its ring pulsing: frames drawn whole, the bars
  // beside the page left as they were.
  const kept = await page.evaluate(() => window.vostrelTest.barsKept);
  const heard = await page.evaluate(() => window.vostrelTest.voicesStarted.length);
  await tap(page, 'mcCon.clip.pad.mcBtnCon.btn2');
  await page.waitForFunction((n) => window.vostrelTest.voicesStarted.length > n, heard, { timeout: 10000 });
  await page.waitForFunction(() => window.vostrelTest.compared.length >= 6, null, { timeout: 10000 }).catch(() => {});
  await tap(page, 'btnPause').catch(() => {});
  await settled(page);
  const read = await page.evaluate(() => window.vostrelTest.compared.splice(0));
  const keptNow = (await page.evaluate(() => window.vostrelTest.barsKept)) - kept;
  check(read.length >= 6 && read.every((f) => f.ok) && keptNow > 0,
    `moving: a tile read with its ring pulsing draws each frame as the whole frame, the bars kept in ${keptNow} of ${read.length}`);
  await tap(page, 'btnNext');
  await waitFrame(page, 'mcCon', 3);
  const stripsMade = await page.evaluate(() => window.vostrelTest.stripCanvases());
  await settled(page);
  const turned = await page.evaluate(() => window.vostrelTest.compared.splice(0));
  check(turned.length > 0 && turned.every((f) => f.ok) && !turned.at(-1).moving,
    `moving: a page turn's frames match the whole frames and it rests exactly (${turned.length} frames, ${turned.filter((f) => f.moving).length} from a picture)`);
  await page.evaluate(() => (window.vostrelTest.compareFrame = null));
  const released = await page.waitForFunction(() => window.vostrelTest.movingLayers() === 0, null, { timeout: 8000 }).then(() => true, () => false);
  check(released, 'moving: the moving page\'s picture is given back once the page has rested');
  const stripsReleased = await page.waitForFunction(() => window.vostrelTest.stripCanvases() === 0, null, { timeout: 8000 }).then(() => true, () => false);
  check(stripsMade === 1 && stripsReleased, 'moving: the canvas the bars are drawn from is given back once the page has rested');
  check(errors.length === 0, `moving: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

// The phone's back button, through the browser's history.
async function back(browser, url) {
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  await toChapter(page);
  for (const to of [3, 4]) {
    await tap(page, 'btnNext');
    await waitFrame(page, 'mcCon', to);
  }
  await tap(page, 'btnPage');
  await shown(page, 'mcPageDialog');
  await page.goBack({ waitUntil: 'commit' }).catch(() => null);
  await page.waitForFunction(() => !window.vostrelTest.locate('mcPageDialog').visible, null, { timeout: 10000 });
  check((await frameOf(page, 'mcCon')) === 4, 'back: with the page dialog open, back closes it and the page stays');
  const places = [];
  for (const to of [3, 2, 1]) {
    await page.goBack({ waitUntil: 'commit' }).catch(() => null);
    await waitFrame(page, 'mcCon', to);
    places.push(to);
  }
  check(true, `back: back goes through the pages read (${places.join(', ')}), the contents last`);
  await page.goBack({ waitUntil: 'commit' }).catch(() => null);
  await shown(page, 'btnPlay');
  check(page.url().startsWith(url), 'back: then the title, still in the app');
  await page.goForward({ waitUntil: 'commit' }).catch(() => null);
  await waitFrame(page, 'mcCon', 1);
  check(true, 'back: forward opens the book again');
  check(errors.length === 0, `back: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

// A tablet with a keyboard.
async function keyboard(browser, url) {
  const errors = [];
  const context = await browser.newContext({ ...TABLET, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  await shown(page, 'btnPlay');
  await settled(page);
  await page.keyboard.press('Space');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn1');
  check(true, 'keyboard: Space on the title opens the book');
  await tap(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await waitFrame(page, 'mcCon', 2);
  await settled(page);
  await page.keyboard.press('ArrowLeft');
  await waitFrame(page, 'mcCon', 3);
  await page.keyboard.press('ArrowRight');
  await waitFrame(page, 'mcCon', 2);
  check(true, 'keyboard: the left arrow turns to the next page, the right arrow back (pages run right to left)');
  await settled(page);
  const before = await page.evaluate(() => window.vostrelTest.voicesStarted.length);
  await tap(page, 'mcCon.clip.pad.mcBtnCon.btn2');
  await page.waitForFunction((n) => window.vostrelTest.voicesStarted.length > n, before, { timeout: 10000 });
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.vostrelTest.playing() === 0, null, { timeout: 10000 });
  check(!(await visible(page, 'btnPause')), 'keyboard: Space pauses the voice being read');
  await tap(page, 'btnPage');
  await shown(page, 'mcPageDialog');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !window.vostrelTest.locate('mcPageDialog').visible, null, { timeout: 10000 });
  check((await frameOf(page, 'mcCon')) === 2, 'keyboard: Escape closes the page dialog, going nowhere');
  await tap(page, 'btnPage');
  await page.waitForFunction(() => window.vostrelTest.fieldShown, null, { timeout: 10000 });
  await page.keyboard.type('9');
  await page.keyboard.press('Enter');
  await waitFrame(page, 'mcCon', 9);
  check(true, 'keyboard: Return goes to the page typed');
  check(errors.length === 0, `keyboard: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

// On its side: a phone asks to be turned; the bars take the page's colours.
async function landscape(browser, url, opts) {
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  await toChapter(page);
  // Portrait: the bars above and below the page carry on its top and bottom rows.
  const bars = await page.evaluate(() => {
    const c = document.getElementById('stage');
    const g = document.createElement('canvas');
    g.width = c.width;
    g.height = c.height;
    const x = g.getContext('2d');
    x.drawImage(c, 0, 0);
    const px = (py) => Array.from(x.getImageData(Math.floor(c.width / 2), py, 1, 1).data.slice(0, 3));
    return { top: px(2), bottom: px(c.height - 3), size: [c.width, c.height] };
  });
  const black = (p) => p[0] + p[1] + p[2] < 30;
  check(!black(bars.top) && !black(bars.bottom), `landscape: the bars beside a portrait page take its colours, not black (${JSON.stringify(bars)})`);
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display !== 'none', null, { timeout: 10000 });
  const words = await page.evaluate(() => document.getElementById('turn').innerText);
  check(/[\u0900-\u097F]/.test(words), `landscape: a phone on its side shows the turn-the-phone picture in Hindi ("${words.replace(/\n+/g, ' / ')}")`);
  if (opts.shots) await page.screenshot({ path: path.join(opts.shots, 'landscape.png') });
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display === 'none', null, { timeout: 10000 });
  await settled(page);
  await tap(page, 'btnNext');
  await waitFrame(page, 'mcCon', 3);
  check(true, 'landscape: upright again, the page is where it was and takes taps');
  check(errors.length === 0, `landscape: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

// The credits screen's controls in a browser without a share sheet.
async function deadControls(browser, url) {
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: url });
  await context.addInitScript(() => Object.defineProperty(Navigator.prototype, 'share', { value: undefined, configurable: true }));
  const page = await openApp(context, url, errors);
  await shown(page, 'btnPlay');
  await settled(page);
  await tap(page, 'btnPlay');
  await shown(page, 'mcHelp');
  await tap(page, 'mcHelp');
  await shown(page, 'CreditsScreen.btnShareToFriends');
  check(!(await visible(page, 'CreditsScreen.btnRateUs')), 'dead controls: the rating control is hidden in the browser');
  // The screen takes taps once it has armed itself.
  let said = false;
  for (let k = 0; k < 30 && !said; k++) {
    await tap(page, 'CreditsScreen.btnShareToFriends');
    said = await page.waitForFunction(() => (window.vostrelTest.toasts || []).length > 0, null, { timeout: 200 }).then(() => true, () => false);
  }
  const note = await page.evaluate(() => window.vostrelTest.toasts[0]);
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  check(said && /[\u0900-\u097F]/.test(note) && /^https?:\/\//.test(copied),
    `dead controls: without a share sheet, share copies the link (${copied}) and says so in Hindi ("${note}")`);
  check(errors.length === 0, `dead controls: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

// The buttons a screen reader finds, from the browser's accessibility tree.
async function axButtons(cdp) {
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  return nodes.filter((n) => !n.ignored && n.role && n.role.value === 'button')
    .map((n) => (n.name && n.name.value) || '');
}
// A screen reader's activation of the button of that name: a click on it,
// once the page lists it (the buttons follow the stage when it comes to
// rest, which on a slow phone can be a while after the picture settled).
const activate = async (page, name) => {
  await page.waitForFunction((want) => window.vostrelTest.targets.includes(want), name, { timeout: 10000 }).catch(() => {});
  return page.evaluate((want) => {
    const b = [...document.querySelectorAll('#controls button')].find((e) => e.textContent === want);
    if (b) b.click();
    return Boolean(b);
  }, name);
};
const settledAgain = async (page, before) => {
  await page.waitForFunction((s) => window.vostrelTest.targets.join('|') !== s, before, { timeout: 10000 });
  await settled(page);
};

// A parent with a screen reader: the title's controls and a page's tiles are
// Hindi-named buttons, and activating one does what a tap does; an open
// dialog offers its own buttons and hides the page's below it.
async function screenReader(browser, url, opts) {
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  const cdp = await context.newCDPSession(page);
  await shown(page, 'btnPlay');
  await settled(page);
  let names = await axButtons(cdp);
  check(names.includes('शुरू करें'), `screen reader: the title offers "शुरू करें" (${names.join(', ')})`);
  let before = await page.evaluate(() => window.vostrelTest.targets.join('|'));
  check(await activate(page, 'शुरू करें'), 'screen reader: its button is activated');
  await shown(page, 'mcCon.clip.mcChaptersBtn.btn1');
  await settledAgain(page, before);
  before = await page.evaluate(() => window.vostrelTest.targets.join('|'));
  await activate(page, 'अगला पेज');
  await waitFrame(page, 'mcCon', 2);
  await settledAgain(page, before);
  names = await axButtons(cdp);
  const tiles = names.filter((n) => /[\u0600-\u06FF]/.test(n) && /[\u0900-\u097F]/.test(n));
  check(tiles.length >= 6 && ['पिछला पेज', 'पेज नंबर चुनें', 'दोहराव का बटन'].every((n) => names.includes(n)),
    `screen reader: page 2 offers its tiles by their Arabic and Hindi (${tiles.slice(0, 3).join(', ')}, ... ${tiles.length} in all) and the bar's buttons`);
  const voices = await page.evaluate(() => window.vostrelTest.voicesStarted.length);
  await activate(page, tiles[0]);
  const spoke = await page.waitForFunction((n) => window.vostrelTest.voicesStarted.length > n, voices, { timeout: 10000 })
    .then(() => true, () => false);
  check(spoke, `screen reader: activating "${tiles[0]}" reads it`);
  // While the voice is read again and again (the loop switch is on), the
  // buttons follow what shows: the pause button joins them.
  await page.waitForFunction(() => window.vostrelTest.targets.includes('आवाज़ रोकें'), null, { timeout: 5000 })
    .then(() => check(true, 'screen reader: while a voice repeats, the pause button is offered'),
      () => check(false, 'screen reader: while a voice repeats, the pause button is offered'));
  if (opts.shots) {
    await page.evaluate(() => window.vostrelTest.outlineTargets(true));
    await page.screenshot({ path: path.join(opts.shots, 'screen_reader_buttons.png') });
    await page.evaluate(() => window.vostrelTest.outlineTargets(false));
  }
  await activate(page, 'पेज नंबर चुनें');
  await shown(page, 'mcPageDialog');
  await page.waitForFunction(() => window.vostrelTest.targets.includes('इस पेज पर जाएँ'), null, { timeout: 10000 });
  names = await axButtons(cdp);
  check(names.includes('इस पेज पर जाएँ') && !names.some((n) => tiles.includes(n)),
    `screen reader: the page dialog offers "इस पेज पर जाएँ" and none of the page's tiles below it (${names.join(', ')})`);
  check(errors.length === 0, `screen reader: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

// The adult check with a screen reader's buttons only: its field is one
// (activating it gives it the keyboard) and its hold button, activated once,
// is held for its time; a wrong number still fails, the right one opens the
// parents' page.
async function screenReaderGate(browser, url) {
  const words = gateNumbers();
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  const cdp = await context.newCDPSession(page);
  const FIELD = 'संख्या अंकों में लिखें';
  const HOLD = 'दबाए रखें';
  await shown(page, 'btnPlay');
  await settled(page);
  check(await activate(page, 'बड़ों के लिए'), 'screen reader gate: the title\'s door is a button');
  await shown(page, 'ParentGate.txtAnswer');
  await page.waitForFunction((n) => n.every((x) => window.vostrelTest.targets.includes(x)), [FIELD, HOLD], { timeout: 10000 });
  const names = await axButtons(cdp);
  check(names.includes(FIELD) && names.includes(HOLD), `screen reader gate: the field and the hold button are offered (${names.join(', ')})`);
  const focused = () => page.evaluate(() => document.activeElement === document.getElementById('field'));
  await page.evaluate(() => document.getElementById('field').blur());
  await page.waitForFunction(() => !window.vostrelTest.fieldShown, null, { timeout: 10000 });
  await activate(page, FIELD);
  check(await focused(), 'screen reader gate: activating the field gives it the keyboard');
  const number = async () => 21 + words.indexOf(await page.evaluate(() => window.vostrelTest.text('ParentGate.txtWords')));
  const first = await number();
  await page.keyboard.type(String(first === 99 ? 98 : first + 1));
  await activate(page, HOLD);
  await page.waitForFunction(() => window.vostrelTest.logs.includes('devlog adult check failed'), null, { timeout: 10000 });
  const note = await page.evaluate(() => window.vostrelTest.text('ParentGate.txtNote'));
  check(/[\u0900-\u097F]/.test(note) && (await locate(page, 'ParentGate')) !== null && !(await locate(page, 'ParentsPage')),
    `screen reader gate: a wrong number held stays closed and says so in Hindi ("${note}")`);
  await activate(page, FIELD);
  await page.keyboard.type(String(await number()));
  await activate(page, HOLD);
  await page.waitForFunction(() => window.vostrelTest.logs.includes("devlog parents' page open"), null, { timeout: 10000 })
    .then(() => check(true, "screen reader gate: the right number held opens the parents' page"),
      () => check(false, "screen reader gate: the right number held opens the parents' page"));
  check(errors.length === 0, `screen reader gate: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

// Fingers as the phone's touch screen reports them, in CSS pixels.
const touch = (cdp, type, points) => cdp.send('Input.dispatchTouchEvent', {
  type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
});

// A pinch turns no page: the first finger moves as a swipe would while the
// second comes down; one finger then swipes the page on.
async function pinch(browser, url) {
  const errors = [];
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  const cdp = await context.newCDPSession(page);
  await toChapter(page);
  await touch(cdp, 'touchStart', [[250, 400]]);
  await touch(cdp, 'touchMove', [[200, 400]]);
  await touch(cdp, 'touchStart', [[200, 400], [260, 420]]);
  for (let k = 1; k <= 5; k++) await touch(cdp, 'touchMove', [[200 - 25 * k, 400], [260 + 20 * k, 420]]);
  await touch(cdp, 'touchEnd', [[360, 420]]);
  await touch(cdp, 'touchEnd', []);
  await settled(page);
  check(await frameOf(page, 'mcCon') === 2, `pinch: two fingers turn no page (page ${await frameOf(page, 'mcCon')})`);
  await touch(cdp, 'touchStart', [[100, 400]]);
  for (let k = 1; k <= 5; k++) await touch(cdp, 'touchMove', [[100 + 40 * k, 400]]);
  await touch(cdp, 'touchEnd', []);
  await waitFrame(page, 'mcCon', 3);
  check(true, 'pinch: one finger afterwards swipes to the next page');
  check(errors.length === 0, `pinch: no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

runSuite('phone', [atRest, moving, back, keyboard, landscape, deadControls, screenReader, screenReaderGate, pinch]);
