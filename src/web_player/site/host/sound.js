// The voices through Web Audio: decoded once and kept within a budget,
// started at an offset, faded when stopped, and decoded ahead while the
// page rests.

import { Module, log, test, wake } from './page.js';

const STOP_FADE_S = 0.012; // as the desktop's stop fade
const OFFSET_FADE_S = 0.004; // a start in mid-recording fades in

// Decoded voices are kept within a budget, as the desktop's: the least
// recently used one that is not playing (nor, while decoding ahead, on the
// page's list) makes room. A voice whose decoded size would exceed the
// whole budget is refused before it is decoded.
const VOICE_BUDGET_BYTES = 16 * 1024 * 1024;
const DECODED_SAMPLE_BYTES = 4; // Web Audio keeps 32-bit float samples
const VOICE_WAIT_MS = 10000; // a voice not here by then is given up
const FAILED_AGAIN_MS = 5000; // a failed file is not asked for again sooner
export const audio = {
  ctx: null,
  decoder: null,
  buffers: new Map(), // file -> { buffer, bytes, lastUse } once decoded, or { loading }
  bytes: 0,
  uses: 0,
  failed: new Map(), // file -> { t: when it failed, why, logged }
  ahead: [],
  aheadBusy: false,
  pending: new Map(),
  playing: new Map(),
};
const probe = document.createElement('audio');
// Browsers that cannot decode Ogg Opus (Safari on iOS) get the AAC copy;
// "?voices=m4a" asks for it anywhere, to hear what those browsers play.
export const opus = new URLSearchParams(location.search).get('voices') !== 'm4a' && probe.canPlayType('audio/ogg; codecs=opus') !== '';
const voiceFile = (file) => (opus ? file : file.replace(/\.opus$/, '.m4a'));
test.voiceEncoding = opus ? 'opus' : 'm4a';
test.decodedBytes = () => audio.bytes;
test.decodedVoices = () => [...audio.buffers.keys()].filter((f) => audio.buffers.get(f).buffer);
test.playing = () => audio.playing.size + audio.pending.size;
test.audioState = () => (audio.ctx ? audio.ctx.state : 'none');

export function unlockAudio() {
  if (!audio.ctx) {
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) {
      log('sound: this browser has no Web Audio; playing silently');
      audio.ctx = false;
      return;
    }
    audio.ctx = new Ctx();
  }
  if (audio.ctx && audio.ctx.state === 'suspended' && !document.hidden) audio.ctx.resume();
}

// Before the first tap there is no audio context (browsers start one only
// for a gesture); voices decoded ahead then go through an offline one.
function decodingContext() {
  if (audio.ctx) return audio.ctx;
  if (!audio.decoder) {
    const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    audio.decoder = Offline ? new Offline(1, 1, 48000) : null;
  }
  return audio.decoder;
}

// The decoded size of an Ogg Opus recording from its headers, before any
// decoding: the channel count of its OpusHead and the sample position of
// its last page (Opus counts at 48 kHz). null when they cannot be read.
function oggDecodedBytes(bytes, rate) {
  const b = new Uint8Array(bytes);
  const at = (i, s) => b[i] === s.charCodeAt(0) && b[i + 1] === s.charCodeAt(1) && b[i + 2] === s.charCodeAt(2) && b[i + 3] === s.charCodeAt(3);
  if (b.length < 47 || !at(0, 'OggS') || !at(28, 'Opus')) return null;
  const channels = b[37] || 1;
  for (let i = b.length - 27; i >= 0; --i) {
    if (!at(i, 'OggS')) continue;
    let granule = 0;
    for (let k = 7; k >= 0; --k) granule = granule * 256 + b[i + 6 + k];
    const skip = b[39] | (b[40] << 8); // the pre-skip
    return Math.max(0, granule - skip) / 48000 * rate * channels * DECODED_SAMPLE_BYTES;
  }
  return null;
}

function makeRoom(incoming, keepAhead) {
  while (audio.bytes + incoming > VOICE_BUDGET_BYTES) {
    let victim = null;
    let oldest = Infinity;
    const busy = new Set([...audio.playing.values()].map((p) => p.file));
    for (const [file, e] of audio.buffers) {
      if (!e.buffer || busy.has(file) || (keepAhead && audio.ahead.includes(file))) continue;
      if (e.lastUse < oldest) {
        oldest = e.lastUse;
        victim = file;
      }
    }
    if (victim === null) return false;
    audio.bytes -= audio.buffers.get(victim).bytes;
    audio.buffers.delete(victim);
  }
  return true;
}

// The decoded recording of `file`: from the kept ones, or fetched and
// decoded once however many ask. `durationMs` is the library's length of
// it, the size estimate where the file's own headers give none.
function voiceBuffer(file, durationMs, keepAhead) {
  const e = audio.buffers.get(file);
  if (e && e.buffer) {
    e.lastUse = ++audio.uses;
    return Promise.resolve(e.buffer);
  }
  if (e) return e.loading;
  const decoder = decodingContext();
  if (!decoder) return Promise.reject(new Error('this browser cannot decode sound'));
  const loading = fetch('content/' + voiceFile(file))
    .then((r) => {
      if (!r.ok) throw new Error(`HTTP ${r.status}`);
      return r.arrayBuffer();
    })
    .then((bytes) => {
      const rate = decoder.sampleRate;
      const estimate = oggDecodedBytes(bytes, rate) ?? ((Math.max(0, durationMs) / 1000) * rate * DECODED_SAMPLE_BYTES);
      if (estimate > VOICE_BUDGET_BYTES) {
        throw new Error(`it would take ${(estimate / 1048576).toFixed(0)} MB decoded, over the ${VOICE_BUDGET_BYTES / 1048576} MB budget of voices`);
      }
      if (!makeRoom(estimate, keepAhead)) throw Object.assign(new Error('no room beside the voices kept'), { noRoom: true });
      return new Promise((resolve, reject) => decoder.decodeAudioData(bytes, resolve, reject));
    })
    .then((buffer) => {
      const bytes = buffer.length * buffer.numberOfChannels * DECODED_SAMPLE_BYTES;
      if (bytes > VOICE_BUDGET_BYTES) throw new Error(`it takes ${(bytes / 1048576).toFixed(0)} MB decoded, over the budget of voices`);
      if (!makeRoom(bytes, keepAhead)) throw Object.assign(new Error('no room beside the voices kept'), { noRoom: true });
      audio.buffers.set(file, { buffer, bytes, lastUse: ++audio.uses });
      audio.bytes += bytes;
      return buffer;
    });
  audio.buffers.set(file, { loading });
  loading.catch((err) => {
    if (audio.buffers.get(file) && !audio.buffers.get(file).buffer) audio.buffers.delete(file);
    if (!err || !err.noRoom) audio.failed.set(file, { t: performance.now(), why: err && err.message ? err.message : String(err), logged: false });
  });
  return loading;
}

function sounding(handle, file, name, buffer, offsetS, requested) {
  const src = audio.ctx.createBufferSource();
  src.buffer = buffer;
  const gain = audio.ctx.createGain();
  const now = audio.ctx.currentTime;
  if (offsetS > 0) {
    gain.gain.setValueAtTime(0, now);
    gain.gain.linearRampToValueAtTime(1, now + OFFSET_FADE_S);
  }
  src.connect(gain).connect(audio.ctx.destination);
  src.start(0, offsetS);
  src.onended = () => audio.playing.get(handle) && audio.playing.get(handle).src === src && audio.playing.delete(handle);
  audio.playing.set(handle, { src, gain, file });
  test.voicesStarted.push({ handle, name, file, offsetS, t: performance.now(), latencyMs: performance.now() - requested });
}

// Logged once for each failure of a file, however often it is asked for.
function silent(name, file, why) {
  const f = audio.failed.get(file);
  if (f) {
    if (f.logged) return;
    f.logged = true;
  }
  log(`sound: the voice '${name}' (${voiceFile(file)}) could not be decoded (${why}); it stays silent`);
}

// Starts a voice at `offsetMs` into its recording, never further: one
// whose file is still on its way sounds from there once it is decoded,
// late. Answers 1 when it sounds now, 0 when it waits (the module is told
// later through _vostrel_sound_state), -1 when it never will.
export function soundStart(handle, file, name, offsetMs, durationMs) {
  const requested = performance.now();
  test.voicesRequested.push({ handle, name, file, t: requested });
  if (!audio.ctx) return 1; // silent until the first tap unlocks sound, in time as if it played
  const offsetS = Math.max(0, offsetMs / 1000);
  const e = audio.buffers.get(file);
  if (e && e.buffer) {
    e.lastUse = ++audio.uses;
    if (offsetS >= e.buffer.duration) return 1;
    sounding(handle, file, name, e.buffer, offsetS, requested);
    return 1;
  }
  const failed = audio.failed.get(file);
  if (failed && requested - failed.t < FAILED_AGAIN_MS) {
    silent(name, file, failed.why);
    return -1;
  }
  audio.failed.delete(file); // asked again after a while: tried again
  const settle = (ok) => {
    if (!audio.pending.delete(handle)) return false; // stopped meanwhile
    Module._vostrel_sound_state(handle, ok ? 1 : 0);
    wake();
    return true;
  };
  const timer = setTimeout(() => {
    if (settle(false)) silent(name, file, `not here after ${VOICE_WAIT_MS / 1000} s`);
  }, VOICE_WAIT_MS);
  audio.pending.set(handle, timer);
  voiceBuffer(file, durationMs, false).then(
    (buffer) => {
      if (!audio.pending.has(handle)) return;
      clearTimeout(timer);
      if (offsetS < buffer.duration) sounding(handle, file, name, buffer, offsetS, requested);
      settle(true);
    },
    (err) => {
      clearTimeout(timer);
      if (settle(false)) silent(name, file, err && err.message ? err.message : err);
    },
  );
  return 0;
}

export function soundStop(handle) {
  const timer = audio.pending.get(handle);
  if (timer !== undefined) {
    clearTimeout(timer);
    audio.pending.delete(handle);
  }
  const p = audio.playing.get(handle);
  if (!p) return;
  audio.playing.delete(handle);
  const now = audio.ctx.currentTime;
  p.gain.gain.cancelScheduledValues(now);
  p.gain.gain.setValueAtTime(p.gain.gain.value, now);
  p.gain.gain.linearRampToValueAtTime(0, now + STOP_FADE_S);
  p.src.stop(now + STOP_FADE_S + 0.001);
}

// The voices the page on the stage can start (one file a line): decoded
// one after another while the page rests, as long as they fit the budget
// beside each other.
export function soundAhead(list) {
  audio.ahead = list.split('\n').filter((f) => f !== '');
  test.aheadDone = false;
  if (!audio.aheadBusy) aheadNext();
}

function aheadNext() {
  const file = audio.ahead.find((f) => !audio.buffers.has(f) && !audio.failed.has(f));
  if (file === undefined) {
    audio.aheadBusy = false;
    test.aheadDone = true;
    return;
  }
  audio.aheadBusy = true;
  const later = window.requestIdleCallback || ((fn) => setTimeout(fn, 16));
  later(() =>
    voiceBuffer(file, 0, true).then(
      () => aheadNext(),
      (err) => {
        // A voice that does not fit beside the others ends the decoding
        // ahead; one that fails is skipped, and logged when a tap asks for it.
        if (err && err.noRoom) {
          audio.aheadBusy = false;
          test.aheadDone = true;
        } else {
          aheadNext();
        }
      },
    ),
  );
}
