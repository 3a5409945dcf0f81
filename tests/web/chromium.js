// The system's Chromium for the browser tests and the benchmark: found on
// PATH (or VOSTREL_CHROMIUM), started with the flags that keep it off the
// network it would otherwise reach for. playwright-core adds --no-sandbox
// itself.
'use strict';
const { chromium } = require('playwright-core');
const fs = require('fs');
const path = require('path');

function findChromium() {
  if (process.env.VOSTREL_CHROMIUM) return process.env.VOSTREL_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH (run scripts/deps, or set VOSTREL_CHROMIUM)');
}

const ARGS = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];

function launch() {
  return chromium.launch({ executablePath: findChromium(), args: ARGS });
}

// A browser on a profile of its own that outlives it: closed and launched
// again on the same folder, it is the browser a family opens the next day,
// with the service workers and caches the last run left.
function launchProfile(dir, options) {
  return chromium.launchPersistentContext(dir, { executablePath: findChromium(), args: ARGS, ...options });
}

module.exports = { launch, launchProfile };
