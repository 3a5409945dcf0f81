// The stage's controls for screen readers: a real button over each control
// the module reports (a tile, a bar button, a dialog's button), named in
// Hindi by the app's own captions and labels. The buttons are transparent
// and let touches through to the canvas; a screen reader's activation of
// one taps that control through the module's pointer path. The module
// sends the list only when the stage has changed and come to rest.

import { canvas } from './canvas.js';
import { Module, test, wake } from './page.js';
import { unlockAudio } from './sound.js';

const list = document.createElement('div');
list.id = 'controls';
list.lang = 'hi';
list.setAttribute('role', 'group');
list.setAttribute('aria-label', 'किताब के बटन');
canvas.insertAdjacentElement('afterend', list);

test.targets = [];
// For a look at where the buttons lie: their outlines drawn (tests, shots).
test.outlineTargets = (on) => list.classList.toggle('outlined', on);

function activate(index) {
  unlockAudio();
  Module._vostrel_activate(index);
  wake();
}

export function targets(text) {
  const lines = text.split('\n').filter((l) => l !== '');
  const dpr = window.devicePixelRatio || 1;
  test.targets = [];
  lines.forEach((line, i) => {
    const parts = line.split(' ');
    const [x, y, w, h] = parts.slice(0, 4).map(Number);
    const label = parts.slice(4).join(' ');
    let b = list.children[i];
    if (!b) {
      b = document.createElement('button');
      b.type = 'button';
      b.addEventListener('click', (e) => {
        e.preventDefault();
        activate(Number(e.currentTarget.dataset.index));
      });
      list.appendChild(b);
    }
    b.dataset.index = String(i);
    if (b.textContent !== label) b.textContent = label;
    b.style.left = x / dpr + 'px';
    b.style.top = y / dpr + 'px';
    b.style.width = w / dpr + 'px';
    b.style.height = h / dpr + 'px';
    test.targets.push(label);
  });
  while (list.children.length > lines.length) list.lastChild.remove();
}
