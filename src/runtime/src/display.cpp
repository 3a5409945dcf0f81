/*
 * Implements the display tree: transforms, visibility and masks, event listeners, containers,
 * graphics, text fields and lookup by dotted path. Containers own their children through shared
 * pointers while the link back to the parent is a raw pointer, so addChildAt and removeChild
 * change both sides together. State that affects the picture reports through markDirty to the
 * attached runtime. An event climbs from its target along a path fixed beforehand, and fire runs
 * the listeners on a single object. A destroyed object can stay in memory while somebody still
 * holds it, which is why destroyed_ is tested in many places.
 */
#include "vostrel/runtime/display.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "vostrel/runtime/runtime.h"

namespace vostrel::runtime {

namespace {
// Counting starts at 1, leaving 0 unused. Neither counter is atomic, so objects and listeners must
// be created from one thread at a time.
std::uint64_t g_nextObjectId = 1;
ListenerId g_nextListenerId = 1;

}  // namespace

DisplayObject::DisplayObject(ObjectKind kind) : kind_(kind), id_(g_nextObjectId++) {}
DisplayObject::~DisplayObject() = default;

void DisplayObject::markDirty() {
  if (runtime_) runtime_->dirty();
}

// Comparing before writing means that setting the same value every frame does not mark the runtime
// dirty.
#define VOSTREL_SETTER(fn, field)    \
  void DisplayObject::fn(double v) { \
    if ((field) != v) {              \
      (field) = v;                   \
      markDirty();                   \
    }                                \
  }
VOSTREL_SETTER(setX, x_)
VOSTREL_SETTER(setY, y_)
VOSTREL_SETTER(setScaleX, scaleX_)
VOSTREL_SETTER(setScaleY, scaleY_)
VOSTREL_SETTER(setRotation, rotation_)
VOSTREL_SETTER(setAlpha, alpha_)
#undef VOSTREL_SETTER

void DisplayObject::setPosition(double px, double py) {
  setX(px);
  setY(py);
}
void DisplayObject::setScale(double v) {
  setScaleX(v);
  setScaleY(v);
}
void DisplayObject::setVisible(bool v) {
  if (visible_ != v) {
    visible_ = v;
    markDirty();
  }
}

bool DisplayObject::onStage() const {
  const DisplayObject* o = this;
  while (o) {
    if (o->kind_ == ObjectKind::Stage) return true;
    o = o->parent_;
  }
  return false;
}

// The walk starts at o itself, so an object counts as its own ancestor; null gives false.
bool DisplayObject::isAncestorOf(const DisplayObject* o) const {
  for (; o; o = o->parent_)
    if (o == this) return true;
  return false;
}

// The old mask is released before the new one is flagged, so setting the same mask again leaves
// isMask_ true. That flag keeps the mask out of container bounds and out of the draw list. The
// link is weak: masking does not keep the mask alive.
void DisplayObject::setMask(DisplayObject* m) {
  if (auto old = mask_.lock()) old->isMask_ = false;
  mask_.reset();
  if (m) {
    mask_ = m->shared_from_this();
    m->isMask_ = true;
  }
  markDirty();
}

DisplayObject* DisplayObject::mask() const {
  auto m = mask_.lock();
  return (m && !m->destroyed_) ? m.get() : nullptr;
}

Matrix DisplayObject::localMatrix() const {
  return Matrix::fromProps(x_, y_, scaleX_, scaleY_, rotation_);
}

Matrix DisplayObject::stageMatrix() const {
  Matrix m = localMatrix();
  // Parents multiply from the left, so a child's offset passes through its parent's scale: x 5 in
  // a parent at x 100 with scale 2 lands at 110.
  for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
  return m;
}

format::Rect DisplayObject::localBounds() const { return {}; }

format::Rect DisplayObject::stageBounds() const {
  format::Rect b = localBounds();
  // An object with nothing to measure is reported as a zero-size rectangle at its own origin on
  // the stage, so stageCentre still gives a usable point.
  if (b.empty()) {
    double px, py;
    stageMatrix().apply(0, 0, px, py);
    return {px, py, 0, 0};
  }
  return transformed(stageMatrix(), b);
}

void DisplayObject::stageCentre(double& cx, double& cy) const {
  format::Rect b = stageBounds();
  cx = b.x + b.w / 2;
  cy = b.y + b.h / 2;
}

ListenerId DisplayObject::on(const std::string& type, Listener fn, DisplayObject* owner) {
  // hasOwner is stored apart from the weak pointer because an expired owner and no owner look
  // alike there; fire must drop the first kind of listener and run the second.
  ListenerEntry e{g_nextListenerId++, type, std::move(fn), owner != nullptr, {}};
  if (owner) e.owner = owner->shared_from_this();
  listeners_.push_back(std::move(e));
  return listeners_.back().id;
}

void DisplayObject::off(ListenerId id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [&](const ListenerEntry& e) { return e.id == id; }),
                   listeners_.end());
}

bool DisplayObject::hasListener(const std::string& type) const {
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [&](const ListenerEntry& e) { return e.type == type; });
}

void DisplayObject::fire(Event& e) {
  if (destroyed_) return;
  // Copy the ids first: handlers may add or remove listeners.
  std::vector<ListenerId> ids;
  for (const auto& l : listeners_)
    if (l.type == e.type) ids.push_back(l.id);
  // A handler may release the last outside reference to this object; the loop below still needs
  // its members.
  auto keepAlive = shared_from_this();
  for (ListenerId id : ids) {
    // Stopping propagation also skips the remaining listeners of this same object, not just its
    // ancestors.
    if (destroyed_ || e.propagationStopped) break;
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const ListenerEntry& l) { return l.id == id; });
    // An earlier handler removed this one. A listener added meanwhile is not among the copied ids
    // and first runs at the next event.
    if (it == listeners_.end()) continue;
    if (it->hasOwner) {
      auto o = it->owner.lock();
      if (!o || o->destroyed_) {
        listeners_.erase(it);
        continue;
      }
    }
    Listener fn = it->fn;  // the listener may remove itself
    e.currentTarget = this;
    fn(e);
  }
}

void DisplayObject::dispatchEvent(Event& e) {
  if (destroyed_) return;
  e.target = this;
  // The path is fixed before any handler runs.
  std::vector<std::shared_ptr<DisplayObject>> path;
  path.push_back(shared_from_this());
  // Shared pointers keep the ancestors alive even if a handler takes the tree apart; one destroyed
  // on the way is skipped inside fire. Objects here must be owned by a shared_ptr, or
  // shared_from_this throws.
  if (e.bubbles)
    for (Container* p = parent_; p; p = p->parent_) path.push_back(p->shared_from_this());
  for (auto& o : path) {
    if (e.propagationStopped) break;
    o->fire(e);
  }
}

void DisplayObject::attachRuntime(Runtime* rt) {
  runtime_ = rt;
  if (auto* c = dynamic_cast<Container*>(this))
    for (auto& ch : c->children_) ch->attachRuntime(rt);
}

void DisplayObject::destroy() {
  if (destroyed_) return;
  // Leaving the parent may drop the last owner: stay alive to the end.
  auto keep = weak_from_this().lock();
  // Set before anything else, so that a destroy() called again from onDestroy or from the clean-up
  // returns at once.
  destroyed_ = true;
  onDestroy();
  listeners_.clear();
  if (runtime_) runtime_->cancelTweensOf(this);
  // The returned pointer is discarded here, which may have been the last owner but for `keep`.
  if (parent_) parent_->removeChild(this);
  markDirty();
}

// ---- Container

DisplayObject* Container::childAt(int index) const {
  if (index < 0 || index >= numChildren()) return nullptr;
  return children_[index].get();
}

DisplayObject* Container::getChildByName(const std::string& n) const {
  for (const auto& c : children_)
    if (c->name_ == n) return c.get();
  return nullptr;
}

MovieClip* Container::clip(const std::string& n) const {
  return dynamic_cast<MovieClip*>(getChildByName(n));
}

int Container::childIndex(const DisplayObject* c) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == c) return static_cast<int>(i);
  return -1;
}

DisplayObject* Container::addChild(ObjectPtr c) { return addChildAt(std::move(c), numChildren()); }

DisplayObject* Container::addChildAt(ObjectPtr c, int index) {
  // Adding an ancestor under its own descendant would close a loop of parent links, and walks such
  // as stageMatrix would never end.
  if (!c || c.get() == this || c->destroyed_ || c->isAncestorOf(this)) return nullptr;
  if (c->parent_) {
    Container* old = c->parent_;
    old->removeChild(c.get());
  }
  // Clamped only after the child has left its old parent, which may be this one. With children A,
  // B, C, addChild(A) asks for index 3; two remain after the removal, so A goes in at 2, on top.
  index = std::clamp(index, 0, numChildren());
  c->parent_ = this;
  // removeChild leaves runtime_ set, so moving an object within one runtime skips the walk over
  // its subtree.
  if (runtime_ && c->runtime_ != runtime_) c->attachRuntime(runtime_);
  DisplayObject* raw = c.get();
  children_.insert(children_.begin() + index, std::move(c));
  markDirty();
  return raw;
}

// Hands ownership to the caller: ignoring the result destroys the object if no one else holds it.
// Null means that c was not a child.
ObjectPtr Container::removeChild(DisplayObject* c) {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == c) {
      ObjectPtr p = std::move(children_[i]);
      children_.erase(children_.begin() + static_cast<long>(i));
      p->parent_ = nullptr;
      markDirty();
      return p;
    }
  }
  return nullptr;
}

// The index counts places after the child has been taken out: moving A to 1 in A, B, C gives B, A,
// C. Out-of-range values go to the nearest end.
void Container::setChildIndex(DisplayObject* c, int index) {
  int i = childIndex(c);
  if (i < 0) return;
  ObjectPtr p = children_[i];
  children_.erase(children_.begin() + i);
  index = std::clamp(index, 0, numChildren());
  children_.insert(children_.begin() + index, std::move(p));
  markDirty();
}

format::Rect Container::localBounds() const {
  format::Rect r;
  for (const auto& c : children_) {
    if (c->isMask_) continue;
    format::Rect b = c->localBounds();
    // A child without size must not stretch the box to its origin.
    if (b.empty()) continue;
    r = unite(r, transformed(c->localMatrix(), b));
  }
  return r;
}

// The children are copied because each destroy() takes its child out of children_, which would
// upset a loop over the member itself.
void Container::destroy() {
  if (destroyed_) return;
  auto self = weak_from_this().lock();
  // Children first, deepest first, so that nothing of them outlives this.
  auto kids = children_;
  for (auto& c : kids) {
    c->destroy();
  }
  DisplayObject::destroy();
}

// ---- Graphic

format::Rect Graphic::localBounds() const {
  if (bitmap_) return bitmapBox_;
  if (!symbol_) return {};
  switch (symbol_->kind) {
    case format::SymbolKind::Shape:
      return symbol_->shape.box;
    case format::SymbolKind::Art:
      return symbol_->art.box;
    case format::SymbolKind::Image:
      return symbol_->image.box;
    default:
      return {};
  }
}

// The graphic owns a private symbol holding a copy of the shape; symbol_ points into own_, so the
// two must be replaced together.
std::shared_ptr<Graphic> Graphic::makeShape(const format::ShapeDef& shape) {
  auto g = std::make_shared<Graphic>(ObjectKind::Shape);
  g->own_ = std::make_unique<format::SymbolDef>();
  g->own_->kind = format::SymbolKind::Shape;
  g->own_->shape = shape;
  g->symbol_ = g->own_.get();
  return g;
}

void Graphic::setBitmap(std::shared_ptr<const Bitmap> b, format::Rect box) {
  bitmap_ = std::move(b);
  bitmapBox_ = box;
  markDirty();
}

// ---- TextField

TextField::TextField() : DisplayObject(ObjectKind::Text) {}

void TextField::setStyle(const format::TextDef& s) {
  style_ = s;
  markDirty();
}

void TextField::setText(const std::string& t) {
  // The selection goes even when the text is unchanged.
  selected_ = false;
  if (text_ != t) {
    text_ = t;
    markDirty();
  }
}

void TextField::setFocused(bool f) {
  if (focused_ != f) {
    focused_ = f;
    markDirty();
  }
}

void TextField::setTextFromUser(const std::string& t) {
  // Filtering comes before the length limit, so rejected characters do not use up maxChars.
  std::string s = applyRestrict(t, style_.restrict);
  if (style_.maxChars > 0) {
    // Count code points, not bytes.
    int n = 0;
    size_t i = 0;
    for (; i < s.size(); ++i) {
      // Bytes of the form 10xxxxxx continue a UTF-8 character; any other byte starts one. With
      // maxChars 2, "aéb" stops at the b with i = 3, keeping one byte of a and two of é, so no
      // character is cut in half.
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
        if (n == style_.maxChars) break;
        ++n;
      }
    }
    s.resize(i);
  }
  setText(s);
}

std::string TextField::applyRestrict(const std::string& text, const std::string& restrict) {
  if (restrict.empty()) return text;
  // ASCII character classes: single characters and ranges a-b; a leading ^
  // negates. Non-ASCII input is dropped by any restriction.
  bool negate = !restrict.empty()&& restrict[0] == '^';
  std::string classes = negate ? restrict.substr(1) : restrict;
  auto allowed = [&](unsigned char ch) {
    bool in = false;
    for (size_t i = 0; i < classes.size(); ++i) {
      unsigned char lo = static_cast<unsigned char>(classes[i]);
      // A '-' is a range only between two characters; at the start or end of the list it stands
      // for itself. In "a-c-", the range uses up three characters and the last '-' is then matched
      // literally.
      if (i + 2 < classes.size() && classes[i + 1] == '-') {
        unsigned char hi = static_cast<unsigned char>(classes[i + 2]);
        if (ch >= lo && ch <= hi) in = true;
        i += 2;
      } else if (ch == lo) {
        in = true;
      }
    }
    return negate ? !in : in;
  };
  std::string out;
  for (unsigned char ch : text)
    if (ch < 0x80 && allowed(ch)) out.push_back(static_cast<char>(ch));
  return out;
}

// ---- path lookup

DisplayObject* findPath(DisplayObject* from, const std::string& path) {
  DisplayObject* cur = from;
  size_t start = 0;
  // The <= lets a trailing dot through as an empty segment, so "a." fails like "a..b" and the
  // empty path.
  while (cur && start <= path.size()) {
    size_t dot = path.find('.', start);
    std::string seg =
        path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    auto* c = dynamic_cast<Container*>(cur);
    if (!c || seg.empty()) return nullptr;
    DisplayObject* next = nullptr;
    if (seg[0] == '#') {
      // "#N": the N-th child from the bottom, counted from 1.
      int k = 0;
      const char* first = seg.data() + 1;
      const char* last = seg.data() + seg.size();
      auto [end, ec] = std::from_chars(first, last, k);
      if (ec != std::errc() || end != last) return nullptr;
      // "#1" is child 0; "#0" becomes -1, which childAt answers with null.
      next = c->childAt(k - 1);
    } else {
      next = c->getChildByName(seg);
      // Instance names win: the symbol name is tried only when no child bears the name, and then
      // the lowest match is taken.
      if (!next)
        for (const auto& ch : c->children())
          if (ch->symbol() && ch->symbol()->name == seg) {
            next = ch.get();
            break;
          }
    }
    cur = next;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return cur;
}

}  // namespace vostrel::runtime
