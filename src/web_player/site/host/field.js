// The text overlay: a real input over the app's focused field, so that a
// phone shows its keyboard and the browser's own typing (compositions,
// pastes) reaches the field; the field in the module keeps the text.

import { Module, test, wake, withText } from './page.js';
import { INPUT_RADIUS } from './text.js';

export const overlay = document.getElementById('field');
// The app's field has its whole text selected (a dialog offering its old
// value): the overlay selects it too whenever it takes the focus, so what
// is typed replaces it and the browser shows it highlighted.
let selectOnFocus = false;
test.fieldText = () => overlay.value;
test.fieldSelected = () => overlay.value !== '' && overlay.selectionStart === 0 && overlay.selectionEnd === overlay.value.length;
export function field(shown, x, y, w, h, text, restrict, maxChars, size, selected) {
  test.fieldShown = shown === 1;
  selectOnFocus = shown === 1 && selected === 1;
  if (!shown) {
    if (document.activeElement === overlay) overlay.blur();
    overlay.style.display = 'none';
    return;
  }
  const dpr = window.devicePixelRatio || 1;
  overlay.style.display = 'block';
  overlay.style.left = x / dpr + 'px';
  overlay.style.top = y / dpr + 'px';
  overlay.style.width = w / dpr + 'px';
  overlay.style.height = h / dpr + 'px';
  overlay.style.fontSize = size / dpr + 'px';
  overlay.style.borderRadius = (INPUT_RADIUS * (w / dpr)) / Math.max(1, w) + 'px';
  const digits = /^0-9$/.test(restrict);
  overlay.inputMode = digits ? 'numeric' : 'text';
  overlay.pattern = digits ? '[0-9]*' : '';
  overlay.maxLength = maxChars > 0 ? maxChars : 524288;
  if (overlay.value !== text) overlay.value = text;
  if (document.activeElement !== overlay) overlay.focus({ preventScroll: true });
  if (selectOnFocus) overlay.select();
}
overlay.addEventListener('focus', () => {
  // After the browser has placed the caret for the tap that focused it.
  if (selectOnFocus) setTimeout(() => selectOnFocus && overlay.select(), 0);
});
// Keys are forwarded to the app's field, which keeps to its restriction
// and length; the overlay then shows what the field holds. Edits the
// browser makes itself (a composition, a paste) send the whole text.
overlay.addEventListener('beforeinput', (e) => {
  if (!Module || e.isComposing) return;
  if (e.inputType === 'insertText' && typeof e.data === 'string') {
    e.preventDefault();
    selectOnFocus = false;
    withText((p) => Module._vostrel_type(p), e.data);
  } else if (e.inputType === 'deleteContentBackward') {
    e.preventDefault();
    selectOnFocus = false;
    Module._vostrel_delete();
  } else {
    return;
  }
  wake();
});
overlay.addEventListener('input', () => {
  selectOnFocus = false;
  withText((p) => Module._vostrel_field_text(p), overlay.value);
  wake();
});
overlay.addEventListener('keydown', (e) => {
  if (e.isComposing || (e.key !== 'Enter' && e.key !== 'Escape')) return;
  e.preventDefault();
  e.stopPropagation();
  // Return goes (a dialog that closes takes the overlay away with it; one
  // that refuses the number keeps it for a correction); Escape leaves.
  Module._vostrel_field_key(e.key === 'Enter' ? 1 : 2);
  wake();
});
overlay.addEventListener('blur', () => {
  if (overlay.style.display !== 'none') {
    Module._vostrel_field_blur();
    wake();
  }
});
