// Input: hit testing, the pointer and touch points, and the input field that
// takes typed text. Every pointer event runs one hit test, and the object it
// found is what the event goes to and what the call returns.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vostrel/runtime/runtime.h"

namespace vostrel::runtime {

bool shownOnStage(const DisplayObject* o) {
  if (!o || o->destroyed() || !o->onStage()) return false;
  for (; o; o = o->parent())
    if (!o->visible()) return false;
  return true;
}

namespace {
// The stage point (x, y) in `o`'s own units; false when `o` is squashed flat
// (a scale of 0, as an empty progress bar has): it covers no point then,
// where its all-zero inverse would put every point at its origin.
bool localPoint(const DisplayObject& o, double x, double y, double& lx, double& ly) {
  const platform::Matrix m = o.stageMatrix();
  if (m.a * m.d - m.b * m.c == 0) return false;
  m.inverted().apply(x, y, lx, ly);
  return true;
}
}  // namespace

DisplayObject* Runtime::hitRecursive(DisplayObject* o, double x, double y) {
  if (!o->visible() || o->destroyed() || o->isMask_) return nullptr;
  // A leaf that takes no input is transparent: what lies below takes the hit.
  // So is a container that takes none itself and lets none of its children.
  auto* container = asContainer(o);
  if (!o->mouseEnabled() && (!container || !container->mouseChildren())) return nullptr;
  if (DisplayObject* m = o->mask()) {
    if (!m->stageBounds().contains(x, y)) return nullptr;
  }
  if (auto* clip = asClip(o); clip && clip->def().hitArea) {
    double lx, ly;
    if (localPoint(*o, x, y, lx, ly) && clip->def().hitArea->contains(lx, ly)) return o;
  }
  if (container) {
    const auto& kids = container->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (DisplayObject* h = hitRecursive(it->get(), x, y)) return h;
    return nullptr;
  }
  format::Rect b = o->localBounds();
  if (b.empty()) return nullptr;
  double lx, ly;
  return localPoint(*o, x, y, lx, ly) && b.contains(lx, ly) ? o : nullptr;
}

DisplayObject* Runtime::hitTest(double x, double y) {
  DisplayObject* leaf = hitRecursive(stage_.get(), x, y);
  if (!leaf) return stage_.get();
  // The target is the nearest object that takes input: shapes and artwork
  // pass the hit to their container; a container whose children do not take
  // input takes it as a whole.
  DisplayObject* target = nullptr;
  for (DisplayObject* o = leaf; o; o = o->parent()) {
    // Labels pass taps to what they sit on; only input fields take them.
    bool inputField = o->kind() == ObjectKind::Text && static_cast<TextField*>(o)->style().input;
    bool interactive = o->kind() == ObjectKind::Clip || o->kind() == ObjectKind::Container ||
                       inputField || o->kind() == ObjectKind::Stage;
    if (!target && interactive && o->mouseEnabled()) target = o;
  }
  for (DisplayObject* o = leaf->parent(); o; o = o->parent()) {
    auto* c = dynamic_cast<Container*>(o);
    if (c && !c->mouseChildren() && o->mouseEnabled()) target = o;
  }
  return target ? target : stage_.get();
}

namespace {
void sendPointer(DisplayObject* target, const char* type, double x, double y) {
  Event e(type, true, false);
  e.stageX = x;
  e.stageY = y;
  target->dispatchEvent(e);
}

TextField* asInputField(DisplayObject* o) {
  auto* f = dynamic_cast<TextField*>(o);
  return f && f->style().input ? f : nullptr;
}
}  // namespace

DisplayObject* Runtime::pointer(PointerPhase phase, double x, double y) {
  DisplayObject* t = hitTest(x, y);
  auto keep = t->shared_from_this();
  switch (phase) {
    case PointerPhase::Down:
      // A press on an input field focuses it; a press anywhere else leaves
      // the focused one, as a tap beside a phone's text box does.
      if (TextField* f = asInputField(t))
        focus(f);
      else
        blur();
      pressTarget_ = keep;
      pointerIsDown_ = true;
      sendPointer(t, events::kPress, x, y);
      break;
    case PointerPhase::Move:
      sendPointer(t, events::kMove, x, y);
      break;
    case PointerPhase::Up: {
      sendPointer(t, events::kRelease, x, y);
      auto pressed = pressTarget_.lock();
      pressTarget_.reset();
      bool wasDown = pointerIsDown_;
      pointerIsDown_ = false;
      if (!wasDown || !pressed || pressed->destroyed() || keep->destroyed()) break;
      // Tap and click only when the press and the release hit the same
      // object; a release over anything else (a sibling, the backdrop) raises
      // neither.
      if (pressed != keep) break;
      sendPointer(keep.get(), events::kTap, x, y);
      if (!keep->destroyed()) sendPointer(keep.get(), events::kClick, x, y);
      break;
    }
  }
  return keep->destroyed() ? nullptr : t;
}

DisplayObject* Runtime::touch(PointerPhase phase, std::int64_t id, double x, double y) {
  auto down = std::find(touchesDown_.begin(), touchesDown_.end(), id);
  const bool known = down != touchesDown_.end();
  switch (phase) {
    case PointerPhase::Down:
      if (known) return nullptr;  // a finger is down once until it lifts
      touchesDown_.push_back(id);
      if (touchesDown_.size() == 1) {
        primaryTouch_ = id;
        touchCancelled_ = false;
        break;
      }
      if (!singleTouch_) break;
      if (!touchCancelled_) {
        touchCancelled_ = true;
        if (pointerIsDown_) {
          // The primary finger's press ends here, where it last was, as a
          // release that takes no effect: no tap, and no swipe or drag end
          // for listeners that read the flag.
          DisplayObject* t = hitTest(primaryX_, primaryY_);
          auto keep = t->shared_from_this();
          pressTarget_.reset();
          pointerIsDown_ = false;
          Event e(events::kRelease, true, false);
          e.stageX = primaryX_;
          e.stageY = primaryY_;
          e.pointerCancelled = true;
          t->dispatchEvent(e);
        }
      }
      return nullptr;
    case PointerPhase::Move:
      if (!known) return nullptr;
      if (singleTouch_ && (primaryTouch_ != id || touchCancelled_)) return nullptr;
      break;
    case PointerPhase::Up: {
      if (!known) return nullptr;
      touchesDown_.erase(down);
      const bool primary = primaryTouch_ == id;
      if (primary) primaryTouch_.reset();
      const bool cancelled = touchCancelled_;
      if (touchesDown_.empty()) touchCancelled_ = false;
      if (singleTouch_ && (!primary || cancelled)) return nullptr;
      break;
    }
  }
  if (primaryTouch_ == id || phase == PointerPhase::Up) {
    primaryX_ = x;
    primaryY_ = y;
  }
  return pointer(phase, x, y);
}

namespace {
// How long a control must be kept pressed, from its clip's data "holdMs";
// 0 when it says nothing (or nothing sound).
double holdTime(const DisplayObject& o) {
  const auto* clip = dynamic_cast<const MovieClip*>(&o);
  if (!clip) return 0;
  auto it = clip->def().data.find("holdMs");
  if (it == clip->def().data.end()) return 0;
  char* end = nullptr;
  const double ms = std::strtod(it->second.c_str(), &end);
  return end && *end == '\0' && std::isfinite(ms) && ms > 0 ? ms : 0;
}

bool isInputField(const DisplayObject& o) {
  return o.kind() == ObjectKind::Text && static_cast<const TextField&>(o).style().input;
}

bool actsOnTap(const DisplayObject& o) {
  if (!o.mouseEnabled()) return false;
  return o.hasListener(events::kTap) || o.hasListener(events::kClick) ||
         o.hasListener(events::kRelease) || isInputField(o) ||
         (o.hasListener(events::kPress) && holdTime(o) > 0);
}

// The texts shown inside `o`, in the order they are drawn.
void shownTexts(const DisplayObject& o, std::string& out) {
  if (!o.visible() || o.destroyed()) return;
  if (o.kind() == ObjectKind::Text) {
    const std::string& t = static_cast<const TextField&>(o).text();
    const auto first = t.find_first_not_of(" \t\n");
    if (first == std::string::npos) return;
    if (!out.empty()) out += ' ';
    out += t.substr(first, t.find_last_not_of(" \t\n") - first + 1);
    return;
  }
  if (const auto* c = dynamic_cast<const Container*>(&o))
    for (const auto& kid : c->children()) shownTexts(*kid, out);
}

std::string targetLabel(const DisplayObject& o) {
  // A field is named by what it asks for, not by what is typed in it.
  if (isInputField(o)) return static_cast<const TextField&>(o).style().label;
  if (const auto* clip = dynamic_cast<const MovieClip*>(&o)) {
    auto it = clip->def().data.find("label");
    if (it != clip->def().data.end() && !it->second.empty()) return it->second;
  }
  std::string texts;
  shownTexts(o, texts);
  return texts;
}
}  // namespace

// Returns whether `o` or anything inside it is a target.
bool Runtime::collectTargets(DisplayObject* o, std::vector<TapTarget>& out) {
  if (!o->visible() || o->destroyed() || o->isMask_) return false;
  bool inside = false;
  auto* c = dynamic_cast<Container*>(o);
  if (c && c->mouseChildren()) {
    for (const auto& kid : c->children()) inside = collectTargets(kid.get(), out) || inside;
  }
  if (inside || o == stage_.get() || !actsOnTap(*o)) return inside;
  // A clip with a hit area is where that area is (its ring or shadow may
  // reach past it); any other object where it draws.
  auto* clip = dynamic_cast<MovieClip*>(o);
  format::Rect b = clip && clip->def().hitArea
                       ? platform::transformed(o->stageMatrix(), *clip->def().hitArea)
                       : o->stageBounds();
  // Only what shows of it: a scrolled list's mask cuts it.
  for (DisplayObject* a = o; a; a = a->parent()) {
    if (DisplayObject* m = a->mask()) {
      const format::Rect mb = m->stageBounds();
      const double x0 = std::max(b.x, mb.x), y0 = std::max(b.y, mb.y);
      const double x1 = std::min(b.x + b.w, mb.x + mb.w), y1 = std::min(b.y + b.h, mb.y + mb.h);
      b = {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
    }
  }
  if (b.empty()) return false;
  double cx = 0, cy = 0;
  o->stageCentre(cx, cy);
  if (!o->isAncestorOf(hitTest(cx, cy))) return false;
  std::string label = targetLabel(*o);
  if (label.empty()) return false;
  out.push_back({o->shared_from_this(), b, std::move(label), holdTime(*o)});
  return true;
}

std::vector<TapTarget> Runtime::tapTargets() {
  std::vector<TapTarget> out;
  collectTargets(stage_.get(), out);
  return out;
}

bool Runtime::tapIfReachable(DisplayObject* o) {
  if (!shownOnStage(o)) return false;
  double cx = 0, cy = 0;
  o->stageCentre(cx, cy);
  if (!o->isAncestorOf(hitTest(cx, cy))) return false;  // covered, or it takes no input there
  pointerDown(cx, cy);
  pointerUp(cx, cy);
  return true;
}

bool Runtime::holdIfReachable(DisplayObject* o, double ms) {
  if (!shownOnStage(o)) return false;
  double cx = 0, cy = 0;
  o->stageCentre(cx, cy);
  if (!o->isAncestorOf(hitTest(cx, cy))) return false;
  pointerDown(cx, cy);
  // Set after the press, so a timer the press set for the same moment (the
  // control's own "held long enough") runs first.
  setTimeout(nullptr, std::max(0.0, ms), [this, cx, cy] { pointerUp(cx, cy); });
  return true;
}

// ---- the focused input field

void Runtime::focus(TextField* field) {
  if (!field || !field->style().input || field->destroyed()) return;
  if (field == focusedField()) return;
  blur();
  focused_ = field->self();
  field->setFocused(true);
  ++focusChanges_;
}

void Runtime::blur() {
  auto f = focused_.lock();
  focused_.reset();
  if (!f) return;
  static_cast<TextField*>(f.get())->setFocused(false);
  ++focusChanges_;
}

TextField* Runtime::focusedField() {
  auto f = focused_.lock();
  if (!f) return nullptr;
  if (!shownOnStage(f.get())) {
    // Gone with its dialog, or hidden: it takes no more typing.
    blur();
    return nullptr;
  }
  return static_cast<TextField*>(f.get());
}

namespace {
// Drops the last UTF-8 character of `s` (a whole sequence).
void popUtf8(std::string& s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty()) s.pop_back();
}

void setUserText(TextField* f, const std::string& text) {
  const std::string before = f->text();
  f->setTextFromUser(text);
  if (f->text() != before) f->dispatchEvent(Event(events::kChange, true));
}
}  // namespace

bool Runtime::typeText(std::string_view utf8) {
  TextField* f = focusedField();
  if (!f) return false;
  setUserText(f, f->allSelected() ? std::string(utf8) : f->text() + std::string(utf8));
  return true;
}

bool Runtime::deleteChar() {
  TextField* f = focusedField();
  if (!f) return false;
  if (f->text().empty()) return true;
  std::string t;
  if (!f->allSelected()) {
    t = f->text();
    popUtf8(t);
  }
  setUserText(f, t);
  return true;
}

bool Runtime::setFocusedText(const std::string& text) {
  TextField* f = focusedField();
  if (!f) return false;
  setUserText(f, text);
  return true;
}

bool Runtime::submit() {
  TextField* f = focusedField();
  if (!f) return false;
  auto keep = f->self();
  f->dispatchEvent(Event(events::kEnter, true));
  return true;
}

bool Runtime::cancel() {
  TextField* f = focusedField();
  if (!f) return false;
  auto keep = f->self();
  f->dispatchEvent(Event(events::kCancel, true));
  blur();
  return true;
}

}  // namespace vostrel::runtime
