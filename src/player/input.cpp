#include "input.h"

namespace vostrel::player {

void pixelToStage(const platform::StageFit& fit, double px, double py, double& sx, double& sy) {
  double s = fit.scale > 0 ? fit.scale : 1;
  sx = (px - fit.offsetX) / s;
  sy = (py - fit.offsetY) / s;
}

KeyAction keyAction(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return KeyAction::Back;
    case SDLK_PAGEUP:
    case SDLK_RIGHT:
      return KeyAction::PrevPage;
    case SDLK_PAGEDOWN:
    case SDLK_LEFT:
      return KeyAction::NextPage;
    case SDLK_SPACE:
      return KeyAction::Pause;
    case SDLK_F11:
      return KeyAction::FullScreen;
    case SDLK_BACKSPACE:
      return KeyAction::DeleteChar;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyAction::Submit;
    default:
      return KeyAction::None;
  }
}

const char* buttonOf(KeyAction action) {
  switch (action) {
    case KeyAction::Back:
      return "btnBack";
    case KeyAction::PrevPage:
      return "btnPrev";
    case KeyAction::NextPage:
      return "btnNext";
    case KeyAction::Pause:
      return "btnPause";
    default:
      return "";
  }
}

bool shownOnStage(const runtime::DisplayObject* o) {
  if (!o || o->destroyed() || !o->onStage()) return false;
  for (; o; o = o->parent())
    if (!o->visible()) return false;
  return true;
}

bool tapByKey(runtime::Runtime& rt, const std::string& name) {
  if (name.empty() || !rt.root()) return false;
  runtime::DisplayObject* o = runtime::findPath(rt.root(), name);
  if (!shownOnStage(o)) return false;
  double cx = 0, cy = 0;
  o->stageCentre(cx, cy);
  runtime::DisplayObject* hit = rt.hitTest(cx, cy);
  if (!o->isAncestorOf(hit)) return false;  // covered, or it takes no input there
  rt.pointerDown(cx, cy);
  rt.pointerUp(cx, cy);
  return true;
}

void popUtf8(std::string& s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty()) s.pop_back();
}

runtime::TextField* TextEntry::field() const {
  auto f = field_.lock();
  return f ? static_cast<runtime::TextField*>(f.get()) : nullptr;
}

void TextEntry::blur() {
  if (auto* f = field()) f->setFocused(false);
  field_.reset();
}

void TextEntry::focus(runtime::TextField* f) {
  if (!f || !f->style().input || f == field()) return;
  blur();
  field_ = f->self();
  f->setFocused(true);
}

bool TextEntry::press(runtime::Runtime& rt, double x, double y) {
  runtime::DisplayObject* hit = rt.hitTest(x, y);
  auto* f = dynamic_cast<runtime::TextField*>(hit);
  if (f && f->style().input) {
    if (f != field()) {
      blur();
      field_ = f->self();
      f->setFocused(true);
    }
    return true;
  }
  blur();
  return false;
}

bool TextEntry::check() {
  auto* f = field();
  if (f && !shownOnStage(f)) blur();
  return active();
}

void TextEntry::setText(runtime::TextField* f, const std::string& text) {
  std::string before = f->text();
  f->setTextFromUser(text);
  if (f->text() != before) f->dispatchEvent(runtime::Event(runtime::events::kChange, true));
}

void TextEntry::type(const std::string& text) {
  if (auto* f = field()) setText(f, f->allSelected() ? text : f->text() + text);
}

void TextEntry::deleteChar() {
  auto* f = field();
  if (!f || f->text().empty()) return;
  if (f->allSelected()) {
    setText(f, "");
    return;
  }
  std::string t = f->text();
  popUtf8(t);
  setText(f, t);
}

}  // namespace vostrel::player
