// Links and sharing: which links the app may open (in a new window), the
// share sheet with the page's picture, or the link copied with a note where
// the browser has no share sheet.

import { Module, log, test } from './page.js';

// http, https and mailto links only, in printable ASCII; a mail link may
// carry only the to, cc, bcc, subject and body headers.
export function openable(url) {
  if (!/^[\x21-\x7e]+$/.test(url)) return false;
  let u;
  try {
    u = new URL(url);
  } catch (e) {
    return false;
  }
  // No user information before the host: "https://good.example@evil.example/"
  // goes to evil.example.
  if (u.protocol === 'http:' || u.protocol === 'https:') return /^https?:\/\/[^/?#@]+([/?#]|$)/i.test(url);
  if (u.protocol !== 'mailto:') return false;
  if (u.pathname === '' && u.search === '') return false;
  for (const key of new URLSearchParams(u.search).keys()) {
    if (!['to', 'cc', 'bcc', 'subject', 'body'].includes(key.toLowerCase())) return false;
  }
  return true;
}

export function open(url, target) {
  if (!openable(url)) return 0;
  test.opened = (test.opened || []).concat([url]);
  // The app stays where it is: every link opens in a new window or tab
  // (a popup blocker's refusal is not the link's fault, so it still counts).
  window.open(url, '_blank', 'noopener');
  return 1;
}

test.openable = (url) => openable(url);

// Sharing always does something: the share sheet where the browser has
// one, else the link is copied and a note says so.
export function canShare() {
  return 1;
}

let toastTimer = 0;
function toast(message) {
  let t = document.getElementById('toast');
  if (!t) {
    t = document.createElement('div');
    t.id = 'toast';
    t.setAttribute('role', 'status');
    document.body.appendChild(t);
  }
  t.textContent = message;
  t.style.display = 'block';
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => (t.style.display = 'none'), 5000);
  test.toasts = (test.toasts || []).concat([message]);
}

function copyLink(text, link) {
  const what = link || text;
  const failed = () => toast('लिंक कॉपी नहीं हो सका। यह लिंक भेजें: ' + what);
  if (!navigator.clipboard || typeof navigator.clipboard.writeText !== 'function') {
    failed();
    return;
  }
  navigator.clipboard.writeText(what).then(() => toast('लिंक कॉपी हो गया है। अब इसे किसी को भी भेज सकते हैं।'), failed);
}

export function share(text, link, pixelsPtr, w, h) {
  if (typeof navigator.share !== 'function') {
    copyLink(text, link);
    return 1;
  }
  const data = {};
  if (text) data.text = text;
  if (link) data.url = link;
  const send = (files) => {
    if (files && navigator.canShare && navigator.canShare({ ...data, files })) data.files = files;
    navigator.share(data).catch((e) => {
      if (e && e.name !== 'AbortError') log('share: ' + e.message);
    });
  };
  if (pixelsPtr && w > 0 && h > 0) {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const img = new ImageData(w, h);
    const src = Module.HEAPU32.subarray(pixelsPtr >> 2, (pixelsPtr >> 2) + w * h);
    for (let i = 0; i < w * h; ++i) {
      const p = src[i];
      const a = p >>> 24;
      const k = a === 0 ? 0 : 255 / a;
      img.data[4 * i] = ((p >>> 16) & 255) * k;
      img.data[4 * i + 1] = ((p >>> 8) & 255) * k;
      img.data[4 * i + 2] = (p & 255) * k;
      img.data[4 * i + 3] = a;
    }
    c.getContext('2d').putImageData(img, 0, 0);
    c.toBlob((blob) => send(blob ? [new File([blob], 'vostrel.png', { type: 'image/png' })] : null), 'image/png');
  } else {
    send(null);
  }
  return 1;
}
