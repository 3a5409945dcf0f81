// Browser test of the tracing page:
//   node tracing_test.js --site DIR --assets DIR [--shots DIR]
// From the letter forms a letter is opened and traced from its own stroke
// data, on a phone (390 x 844) and a tablet (820 x 1180) by touch, and on a
// landscape window (844 x 390) by the mouse: each stroke counts, the dots are
// tapped, the letter says its name, and no error shows in the console. A
// stroke the wrong way is refused first. Then every other letter is traced
// too, by touch at the phone's size: at one device pixel to the CSS pixel,
// since the letters' data is the point there, not the pixels (at three the
// page's frames cost some nine times as much). The strokes are read from the
// compiled library (--assets), the same data the page draws from.
'use strict';

const fs = require('fs');
const path = require('path');
const { launch } = require('./chromium');
const { serve } = require('./serve');
const { check, failures, openApp, locate, shown, settled, waitFrame } = require('./app_page');

const DEVICES = [
  { name: 'phone', letter: 2, touch: true, context: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
  { name: 'tablet', letter: 5, touch: true, context: { viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true } },
  { name: 'landscape', letter: 16, touch: false, context: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 1 } },
  // every letter but the phone's own, from its row of the forms
  { name: 'phone at 1x', letter: 2, touch: true, othersOnly: true, context: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true } },
];

function args() {
  const a = {};
  const v = process.argv.slice(2);
  for (let i = 0; i < v.length; i += 2) a[v[i].replace(/^--/, '')] = v[i + 1];
  for (const k of ['site', 'assets']) if (!a[k]) throw new Error(`--${k} is required`);
  return a;
}

// The library's letters and the page the letter forms stand on.
function readBook(assets) {
  const symbols = JSON.parse(fs.readFileSync(path.join(assets, 'app.json'), 'utf8')).symbols;
  const points = (s) => s.trim().split(/\s+/).filter(Boolean).map((p) => p.split(',').map(Number));
  const letter = (k) => {
    const d = symbols[`TraceLetter${String(k).padStart(2, '0')}`].data;
    return { strokes: d.strokes.split('|').map(points), dots: d.dots ? points(d.dots) : [] };
  };
  const forms = symbols.mcCon.children.find((c) => c.symbol === 'mcCharsForms');
  const rows = symbols.mcCharsForms.children.filter((c) => /^btnTrace\d+$/.test(c.name || '')).length;
  return { letter, formsPage: forms.from, rows };
}

// A finger or the mouse on the page: in CSS pixels.
function input(page, touch) {
  if (!touch) {
    return {
      tap: async (x, y) => page.mouse.click(x, y),
      stroke: async (pts) => {
        await page.mouse.move(pts[0][0], pts[0][1]);
        await page.mouse.down();
        for (const [x, y] of pts.slice(1)) await page.mouse.move(x, y);
        await page.mouse.up();
      },
    };
  }
  let cdp = null;
  const send = async (type, pts) => {
    cdp = cdp || (await page.context().newCDPSession(page));
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: pts.map(([x, y]) => ({ x, y, id: 1 })) });
  };
  return {
    tap: async (x, y) => page.touchscreen.tap(x, y),
    stroke: async (pts) => {
      await send('touchStart', [pts[0]]);
      for (const p of pts.slice(1)) await send('touchMove', [p]);
      await send('touchEnd', []);
    },
  };
}

// Points every `step` stage units along a polyline.
function along(line, step) {
  const out = [line[0]];
  for (let i = 1; i < line.length; i++) {
    const [ax, ay] = line[i - 1];
    const [bx, by] = line[i];
    const n = Math.max(1, Math.ceil(Math.hypot(bx - ax, by - ay) / step));
    for (let k = 1; k <= n; k++) out.push([ax + ((bx - ax) * k) / n, ay + ((by - ay) * k) / n]);
  }
  return out;
}

async function device(browser, url, book, d, opts) {
  const errors = [];
  const context = await browser.newContext({ ...d.context, serviceWorkers: 'block' });
  const page = await openApp(context, url, errors);
  const tag = (s) => `${d.name}: ${s}`;
  const io = input(page, d.touch);
  const press = async (p) => {
    await shown(page, p);
    const o = await locate(page, p);
    await io.tap(o.x + o.w / 2, o.y + o.h / 2);
  };
  const logged = (line) => page.waitForFunction((l) => window.vostrelTest.logs.includes(l), line, { timeout: 15000 }).then(() => true, () => false);

  await shown(page, 'btnPlay');
  await settled(page);
  await press('btnPlay');
  await waitFrame(page, 'mcCon', 1);
  await settled(page);
  // The page dialog: its field takes the number typed, Return goes.
  await press('btnPage');
  await page.waitForFunction(() => window.vostrelTest.fieldShown, null, { timeout: 10000 });
  await page.keyboard.type(String(book.formsPage));
  await page.keyboard.press('Enter');
  await waitFrame(page, 'mcCon', book.formsPage);
  await settled(page);
  if (d.othersOnly) {
    await others(page, book, d, { press, io, logged, tag }, 1);
    check(errors.length === 0, tag(`no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`));
    await context.close();
    return;
  }
  for (let p = 1; p < Math.ceil(d.letter / book.rows); p++) {
    await press('mcCon.mcCharsForms.btnNext');
    await waitFrame(page, 'mcCon.mcCharsForms.mcCon', p + 1);
  }
  await press(`mcCon.mcCharsForms.btnTrace${((d.letter - 1) % book.rows) + 1}`);
  await shown(page, 'TracingScreen.mcBg');
  await settled(page);

  // Stage units to CSS pixels, from the page's backdrop, which covers the stage.
  const bg = await locate(page, 'TracingScreen.mcBg');
  const s = bg.w / 750;
  const css = ([x, y]) => [bg.x + x * s, bg.y + y * s];
  const { strokes, dots } = book.letter(d.letter);

  await io.stroke(along([...strokes[0]].reverse(), 10).map(css));
  check(await logged(`devlog trace ${d.letter} stroke 1 wrong-way`), tag('a stroke from its end is refused as the wrong way'));
  for (const [i, stroke] of strokes.entries()) {
    await io.stroke(along(stroke, 10).map(css));
    check(await logged(`devlog trace ${d.letter} stroke ${i + 1} traced`), tag(`stroke ${i + 1} of ${strokes.length} traced ${d.touch ? 'by touch' : 'with the mouse'}`));
    if (i === 0 && opts.shots) await page.screenshot({ path: path.join(opts.shots, `web_tracing_${d.name}_mid.png`) });
  }
  for (const [i, dot] of dots.entries()) {
    await io.tap(...css(dot));
    check(await logged(`devlog trace ${d.letter} dot ${i + 1} tapped`), tag(`dot ${i + 1} of ${dots.length} tapped`));
  }
  check(await logged(`devlog trace ${d.letter} done`), tag('the letter is finished'));
  const named = await page.waitForFunction((k) => window.vostrelTest.voicesRequested.some((v) => v.name === `v_mcAlifSnd_${k}`), d.letter, { timeout: 10000 }).then(() => true, () => false);
  check(named, tag("the finished letter says its name"));
  await shown(page, 'TracingScreen.mcDone');
  if (opts.shots) await page.screenshot({ path: path.join(opts.shots, `web_tracing_${d.name}_done.png`) });
  await press('TracingScreen.btnClose');
  await page.waitForFunction(() => !window.vostrelTest.locate('TracingScreen'), null, { timeout: 10000 });
  check(await frameOf(page), tag('closing goes back to the letter forms'));

  check(errors.length === 0, tag(`no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`));
  await context.close();

  async function frameOf(p) {
    const o = await locate(p, 'mcCon');
    return o && o.frame === book.formsPage;
  }
}

// Every letter but d.letter, from its row of the forms (the page shows
// row `formsPage` of them now), by touch.
async function others(page, book, d, { press, io, logged, tag }, formsPage) {
  const traced = [];
  for (let k = 1; k <= 30; k++) {
    if (k === d.letter) continue;
    const want = Math.ceil(k / book.rows);
    for (; formsPage < want; formsPage++) {
      await press('mcCon.mcCharsForms.btnNext');
      await waitFrame(page, 'mcCon.mcCharsForms.mcCon', formsPage + 1);
    }
    await press(`mcCon.mcCharsForms.btnTrace${((k - 1) % book.rows) + 1}`);
    await shown(page, 'TracingScreen.mcBg');
    const bg = await locate(page, 'TracingScreen.mcBg');
    const s = bg.w / 750;
    const at = ([x, y]) => [bg.x + x * s, bg.y + y * s];
    const letter = book.letter(k);
    for (const stroke of letter.strokes) await io.stroke(along(stroke, 30).map(at));
    for (const dot of letter.dots) await io.tap(...at(dot));
    if (await logged(`devlog trace ${k} done`)) traced.push(k);
    await press('TracingScreen.btnClose');
    await page.waitForFunction(() => !window.vostrelTest.locate('TracingScreen'), null, { timeout: 10000 });
  }
  check(traced.length === 29, tag(`every other letter traced from its own data (${traced.length} of 29)`));
}

(async () => {
  const opts = args();
  const book = readBook(opts.assets);
  if (opts.shots) fs.mkdirSync(opts.shots, { recursive: true });
  const server = await serve(opts.site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch();
  try {
    for (const d of DEVICES) await device(browser, url, book, d, opts);
  } finally {
    await browser.close();
    await server.stop();
  }
  console.log(failures() ? `${failures()} failure(s)` : 'all passed');
  process.exit(failures() ? 1 : 0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
