#include "vostrel/runtime/runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Only for the empty set of services() when the host attached none; the
// runtime never calls a service.
#include "vostrel/platform/services.h"

namespace vostrel::runtime {

// ---- Timer objects

Timer::Timer(Runtime* rt, double delayMs, int repeatCount)
    : rt_(rt), delay_(delayMs), repeat_(repeatCount) {}

Timer::~Timer() {
  if (scheduled_ && rt_) rt_->cancelTimer(scheduled_);
}

void Timer::start() {
  if (running_ || !rt_) return;
  running_ = true;
  // The timer stops with its owner; the scheduled callback holds no strong
  // reference to the timer, and the timer cancels it when it goes.
  auto owner = owner_.lock();
  if (owner_.owner_before(std::weak_ptr<DisplayObject>{}) ||
      std::weak_ptr<DisplayObject>{}.owner_before(owner_)) {
    if (!owner || owner->destroyed()) {
      running_ = false;
      return;
    }
  }
  scheduled_ = rt_->schedule(owner.get(), rt_->now() + delay_, std::max(delay_, 1.0), [this]() {
    ++count_;
    if (repeat_ > 0 && count_ >= repeat_) {
      running_ = false;
      rt_->cancelTimer(scheduled_);
      scheduled_ = 0;
      auto tick = onTimer;
      auto done = onComplete;
      if (tick) tick();
      if (done) done();
      return;
    }
    auto tick = onTimer;
    if (tick) tick();
  });
}

void Timer::stop() {
  if (!running_) return;
  running_ = false;
  if (rt_ && scheduled_) rt_->cancelTimer(scheduled_);
  scheduled_ = 0;
}

void Timer::reset() {
  stop();
  count_ = 0;
}

// ---- Runtime

Runtime::Runtime(std::shared_ptr<const format::Library> lib) : lib_(std::move(lib)) {
  stage_ = std::make_shared<Stage>();
  stage_->attachRuntime(this);
  sound_.setLibrary(lib_.get());
  sound_.setLog(&log_);
}

Runtime::~Runtime() {
  timers_.clear();
  tweens_.clear();
  tickListeners_.clear();
  if (stage_) stage_->destroy();
}

void Runtime::attach(const platform::Platform& platform) {
  platform_ = platform;
  sound_.setBackend(platform.sound);
}

const platform::Services& Runtime::services() const {
  static const platform::Services none;
  return platform_.services ? *platform_.services : none;
}

void Runtime::advanceToClock() {
  if (!platform_.clock) return;
  const double t = platform_.clock->nowMs();
  if (t > now_) advance(t - now_);
}

double Runtime::random() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }

void Runtime::registerClass(const std::string& className, ClassFactory f) {
  classes_[className] = std::move(f);
}

void Runtime::prepareStageSounds() {
  std::vector<std::string> names;
  std::vector<const DisplayObject*> todo{stage_.get()};
  while (!todo.empty()) {
    const DisplayObject* o = todo.back();
    todo.pop_back();
    if (auto* clip = dynamic_cast<const MovieClip*>(o))
      for (const auto& voice : clip->def().voices) names.push_back(voice.sound);
    if (auto* c = dynamic_cast<const Container*>(o)) {
      const auto& kids = c->children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back(it->get());
    }
  }
  sound_.prepareVoices(names);
}

void Runtime::fault(const std::string& message) {
  // A fault repeated every frame must not grow the list for as long as the
  // app runs: the first ones are kept, the rest only counted.
  if (faults_.size() < kMaxKeptFaults)
    faults_.push_back(message);
  else
    ++faultsDropped_;
  log_.add("devlog fault: " + message);
}

ObjectPtr Runtime::instantiate(const format::SymbolDef& def) {
  ObjectPtr obj;
  switch (def.kind) {
    case format::SymbolKind::Clip: {
      std::shared_ptr<MovieClip> clip;
      if (!def.className.empty()) {
        auto it = classes_.find(def.className);
        if (it != classes_.end()) clip = it->second();
        if (!clip) fault("no class '" + def.className + "' for symbol '" + def.name + "'");
      }
      if (!clip) clip = std::make_shared<MovieClip>();
      clip->symbol_ = &def;
      clip->runtime_ = this;
      clip->bornTick_ = tick_;
      if (def.clip.button) clip->mouseChildren_ = false;
      // Frame-1 children exist before the clip's class constructor runs.
      std::vector<std::shared_ptr<MovieClip>> born;
      clip->frame_ = 1;
      clip->placeChildren(1, 1, born);
      clip->applyKeys(1);
      for (auto& b : born) clip->pendingFirst_.push_back(b);
      obj = clip;
      break;
    }
    case format::SymbolKind::Text: {
      auto t = std::make_shared<TextField>();
      t->symbol_ = &def;
      t->setStyle(def.text);
      t->setText(def.text.text);
      // Labels let taps through to what they sit on; input fields take them.
      t->setMouseEnabled(def.text.input);
      obj = t;
      break;
    }
    case format::SymbolKind::Shape:
    case format::SymbolKind::Art:
    case format::SymbolKind::Image: {
      ObjectKind k = def.kind == format::SymbolKind::Shape ? ObjectKind::Shape
                     : def.kind == format::SymbolKind::Art ? ObjectKind::Art
                                                           : ObjectKind::Image;
      auto g = std::make_shared<Graphic>(k);
      g->symbol_ = &def;
      obj = g;
      break;
    }
    case format::SymbolKind::Sound:
      return nullptr;
  }
  obj->runtime_ = this;
  return obj;
}

ObjectPtr Runtime::create(const std::string& symbol) {
  const format::SymbolDef* def = lib_->find(symbol);
  if (!def) {
    fault("no symbol named '" + symbol + "'");
    return nullptr;
  }
  ObjectPtr obj = instantiate(*def);
  if (auto clip = std::dynamic_pointer_cast<MovieClip>(obj)) clip->onConstruct();
  return obj;
}

DisplayObject* Runtime::addAndStart(Container* parent, const ObjectPtr& obj) {
  if (!parent || !obj) return nullptr;
  DisplayObject* raw = parent->addChild(obj);
  if (auto clip = std::dynamic_pointer_cast<MovieClip>(obj)) clip->runFirstFrameScripts();
  return raw;
}

MovieClip* Runtime::start(const std::string& symbol) {
  const format::SymbolDef* def = lib_->find(symbol);
  if (!def || def->kind != format::SymbolKind::Clip) {
    fault("no clip symbol named '" + symbol + "' to start");
    return nullptr;
  }
  auto obj = std::dynamic_pointer_cast<MovieClip>(instantiate(*def));
  root_ = obj;
  stage_->addChild(obj);
  obj->onConstruct();
  obj->runFirstFrameScripts();
  return root_.get();
}

// ---- time

TimerId Runtime::schedule(DisplayObject* owner, double due, double interval,
                          std::function<void()> fn) {
  TimerEntry e{nextId_++, due, interval, std::move(fn), owner != nullptr, {}, seq_++};
  if (owner) e.owner = owner->shared_from_this();
  timers_.push_back(std::move(e));
  return timers_.back().id;
}

TimerId Runtime::setTimeout(DisplayObject* owner, double ms, std::function<void()> fn) {
  return schedule(owner, now_ + std::max(ms, 0.0), 0, std::move(fn));
}

TimerId Runtime::setInterval(DisplayObject* owner, double ms, std::function<void()> fn) {
  ms = std::max(ms, 1.0);
  return schedule(owner, now_ + ms, ms, std::move(fn));
}

void Runtime::cancelTimer(TimerId id) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](const TimerEntry& e) { return e.id == id; }),
                timers_.end());
}

std::shared_ptr<Timer> Runtime::makeTimer(DisplayObject* owner, double delayMs, int repeatCount) {
  auto t = std::make_shared<Timer>(this, delayMs, repeatCount);
  if (owner) t->owner_ = owner->shared_from_this();
  return t;
}

bool Runtime::ownerAlive(bool hasOwner, const std::weak_ptr<DisplayObject>& o) const {
  if (!hasOwner) return true;
  auto p = o.lock();
  return p && !p->destroyed();
}

namespace {
constexpr double kSameMomentMs = 1e-6;
}  // namespace

void Runtime::advance(double ms) {
  double target = now_ + std::max(ms, 0.0);
  for (;;) {
    // Frames in which nothing can change are skipped rather than run one by
    // one, so a long quiet stretch costs nothing.
    if (idle()) {
      double until = target;
      for (const auto& t : timers_) until = std::min(until, t.due);
      // The last frame strictly before `until`; frames up to it change nothing.
      double last = std::floor(until / frameInterval() - 1e-9);
      if (last > static_cast<double>(tick_) + 1) tick_ = static_cast<std::uint64_t>(last) - 1;
    }
    double nextFrame = (tick_ + 1) * frameInterval();
    // Earliest timer due (ties broken by creation order).
    const TimerEntry* next = nullptr;
    for (const auto& t : timers_)
      if (!next || t.due < next->due || (t.due == next->due && t.seq < next->seq)) next = &t;
    // Frame times are sums of a fraction of a millisecond; a timer within
    // rounding error of a frame counts as due with it and runs first.
    bool timerFirst = next && next->due <= nextFrame + kSameMomentMs;
    double when = timerFirst ? next->due : nextFrame;
    if (when > target + 1e-9) break;
    now_ = std::max(now_, when);
    if (timerFirst) {
      TimerId id = next->id;
      auto it = std::find_if(timers_.begin(), timers_.end(),
                             [&](const TimerEntry& e) { return e.id == id; });
      bool alive = ownerAlive(it->hasOwner, it->owner);
      std::function<void()> fn = it->fn;
      bool hasOwner = it->hasOwner;
      std::weak_ptr<DisplayObject> ownerRef = it->owner;
      if (!alive) {
        ++ownerCalls_.skippedDeadOwner;
        timers_.erase(it);
        continue;
      }
      if (it->interval > 0) {
        it->due += it->interval;
        it->seq = seq_++;
      } else {
        timers_.erase(it);
      }
      if (!ownerAlive(hasOwner, ownerRef)) ++ownerCalls_.ranOnDestroyed;
      fn();
    } else {
      runFrameTick();
    }
  }
  now_ = target;
}

void Runtime::collectClips(DisplayObject* o, std::vector<std::weak_ptr<MovieClip>>& out) {
  if (auto* c = dynamic_cast<Container*>(o)) {
    if (auto* m = dynamic_cast<MovieClip*>(o))
      out.push_back(std::static_pointer_cast<MovieClip>(m->shared_from_this()));
    for (const auto& ch : c->children()) collectClips(ch.get(), out);
  }
}

void Runtime::runFrameTick() {
  ++tick_;
  std::vector<std::weak_ptr<MovieClip>> clips;
  collectClips(stage_.get(), clips);
  for (auto& w : clips) {
    auto c = w.lock();
    if (!c || c->destroyed_ || !c->playing_ || !c->onStage()) continue;
    if (c->bornTick_ >= tick_ || c->jumpedTick_ >= tick_) continue;
    int total = c->totalFrames();
    if (total <= 1) continue;
    int next = c->frame_ >= total ? 1 : c->frame_ + 1;
    c->arrive(next, false);
  }
  updateTweens();
  std::vector<ListenerId> ids;
  for (const auto& t : tickListeners_) ids.push_back(t.id);
  for (ListenerId id : ids) {
    auto it = std::find_if(tickListeners_.begin(), tickListeners_.end(),
                           [&](const TickEntry& e) { return e.id == id; });
    if (it == tickListeners_.end()) continue;
    if (!ownerAlive(it->hasOwner, it->owner)) {
      ++ownerCalls_.skippedDeadOwner;
      tickListeners_.erase(it);
      continue;
    }
    auto fn = it->fn;
    if (!ownerAlive(it->hasOwner, it->owner)) ++ownerCalls_.ranOnDestroyed;
    fn();
  }
}

// ---- tweens

namespace {
double getProp(const DisplayObject& o, TweenProp p) {
  switch (p) {
    case TweenProp::X:
      return o.x();
    case TweenProp::Y:
      return o.y();
    case TweenProp::Alpha:
      return o.alpha();
    case TweenProp::ScaleX:
    case TweenProp::Scale:
      return o.scaleX();
    case TweenProp::ScaleY:
      return o.scaleY();
  }
  return 0;
}
void setProp(DisplayObject& o, TweenProp p, double v) {
  switch (p) {
    case TweenProp::X:
      o.setX(v);
      break;
    case TweenProp::Y:
      o.setY(v);
      break;
    case TweenProp::Alpha:
      o.setAlpha(v);
      break;
    case TweenProp::ScaleX:
      o.setScaleX(v);
      break;
    case TweenProp::ScaleY:
      o.setScaleY(v);
      break;
    case TweenProp::Scale:
      o.setScale(v);
      break;
  }
}
}  // namespace

TweenId Runtime::tween(DisplayObject* target, const std::vector<TweenTarget>& to, double durationMs,
                       Ease ease, std::function<void()> onComplete) {
  if (!target || target->destroyed()) return 0;
  TweenEntry e;
  e.id = nextId_++;
  e.target = target->shared_from_this();
  for (const auto& t : to) e.channels.push_back({t.prop, getProp(*target, t.prop), t.to});
  e.start = now_;
  e.duration = std::max(durationMs, 0.0);
  e.ease = ease;
  e.onComplete = std::move(onComplete);
  tweens_.push_back(std::move(e));
  return tweens_.back().id;
}

TweenId Runtime::tweenFromTo(DisplayObject* target, TweenProp prop, double from, double to,
                             double durationMs, Ease ease, std::function<void()> onComplete) {
  if (!target || target->destroyed()) return 0;
  setProp(*target, prop, from);
  return tween(target, {{prop, to}}, durationMs, ease, std::move(onComplete));
}

void Runtime::cancelTween(TweenId id) {
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [&](const TweenEntry& e) { return e.id == id; }),
                tweens_.end());
}

void Runtime::cancelTweensOf(DisplayObject* target) {
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [&](const TweenEntry& e) {
                                 auto t = e.target.lock();
                                 return !t || t.get() == target;
                               }),
                tweens_.end());
}

bool Runtime::tweening(DisplayObject* target) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [&](const TweenEntry& e) { return e.target.lock().get() == target; });
}

void Runtime::updateTweens() {
  std::vector<TweenId> ids;
  for (const auto& t : tweens_) ids.push_back(t.id);
  for (TweenId id : ids) {
    auto it = std::find_if(tweens_.begin(), tweens_.end(),
                           [&](const TweenEntry& e) { return e.id == id; });
    if (it == tweens_.end()) continue;
    auto target = it->target.lock();
    if (!target || target->destroyed()) {
      ++ownerCalls_.skippedDeadOwner;
      tweens_.erase(it);
      continue;
    }
    double t = it->duration <= 0 ? 1.0 : std::min(1.0, (now_ - it->start) / it->duration);
    double k = t >= 1.0 ? 1.0 : ease(it->ease, t);
    // At the end the exact target value, not from + (to - from), which can
    // miss it by a rounding step.
    for (const auto& ch : it->channels)
      setProp(*target, ch.prop, t >= 1.0 ? ch.to : ch.from + (ch.to - ch.from) * k);
    if (t >= 1.0) {
      auto done = std::move(it->onComplete);
      tweens_.erase(it);
      if (done && target->destroyed()) ++ownerCalls_.skippedDeadOwner;
      if (done && !target->destroyed()) done();
    }
  }
}

ListenerId Runtime::onTick(DisplayObject* owner, std::function<void()> fn,
                           std::function<bool()> busy) {
  TickEntry e{nextId_++, std::move(fn), std::move(busy), owner != nullptr, {}};
  if (owner) e.owner = owner->shared_from_this();
  tickListeners_.push_back(std::move(e));
  return tickListeners_.back().id;
}

namespace {
bool anyClipPlaying(const DisplayObject* o) {
  if (auto* m = dynamic_cast<const MovieClip*>(o); m && m->playing() && m->totalFrames() > 1)
    return true;
  if (auto* c = dynamic_cast<const Container*>(o))
    for (const auto& ch : c->children())
      if (anyClipPlaying(ch.get())) return true;
  return false;
}
}  // namespace

bool Runtime::idle() {
  for (const auto& t : tweens_) {
    auto p = t.target.lock();
    if (p && !p->destroyed()) return false;
  }
  for (const auto& t : tickListeners_)
    if (ownerAlive(t.hasOwner, t.owner) && (!t.busy || t.busy())) return false;
  return !anyClipPlaying(stage_.get());
}

double Runtime::nextWakeMs() {
  if (!idle()) return (tick_ + 1) * frameInterval();
  double due = std::numeric_limits<double>::infinity();
  for (const auto& t : timers_)
    if (ownerAlive(t.hasOwner, t.owner)) due = std::min(due, t.due);
  return due;
}

void Runtime::offTick(ListenerId id) {
  tickListeners_.erase(std::remove_if(tickListeners_.begin(), tickListeners_.end(),
                                      [&](const TickEntry& e) { return e.id == id; }),
                       tickListeners_.end());
}

// ---- drawing

void Runtime::buildDrawList(DisplayObject* o, const Matrix& parentM, double alpha, bool hasClip,
                            format::Rect clip, DrawList& out) {
  if (!o->visible() || o->destroyed() || o->isMask_) return;
  double a = alpha * o->alpha();
  if (a <= 0) return;
  Matrix m = o->kind() == ObjectKind::Stage ? parentM : parentM * o->localMatrix();
  if (DisplayObject* mk = o->mask()) {
    format::Rect r = mk->stageBounds();
    if (hasClip) {
      double x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
      double x1 = std::min(r.x + r.w, clip.x + clip.w), y1 = std::min(r.y + r.h, clip.y + clip.h);
      r = {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
    }
    clip = r;
    hasClip = true;
  }
  auto push = [&](DrawItem item) {
    item.m = m;
    item.alpha = a;
    item.hasClip = hasClip;
    item.clip = clip;
    item.id = o->id();
    out.items.push_back(std::move(item));
  };
  switch (o->kind()) {
    case ObjectKind::Shape: {
      DrawItem it;
      it.kind = DrawKind::Shape;
      it.shape = &o->symbol()->shape;
      push(std::move(it));
      break;
    }
    case ObjectKind::Art:
    case ObjectKind::Image:
    case ObjectKind::Bitmap: {
      auto* g = static_cast<Graphic*>(o);
      DrawItem it;
      if (g->bitmap()) {
        it.kind = DrawKind::Bitmap;
        it.bitmap = g->bitmap();
        it.bitmapBox = g->bitmapBox();
      } else if (o->symbol() && o->kind() == ObjectKind::Art) {
        it.kind = DrawKind::Art;
        it.art = &o->symbol()->art;
      } else if (o->symbol()) {
        it.kind = DrawKind::Image;
        it.image = &o->symbol()->image;
      } else {
        break;
      }
      push(std::move(it));
      break;
    }
    case ObjectKind::Text: {
      auto* t = static_cast<TextField*>(o);
      DrawItem it;
      it.kind = DrawKind::Text;
      it.text = &t->style();
      it.content = t->text();
      it.focused = t->focused();
      it.selected = it.focused && t->allSelected();
      push(std::move(it));
      break;
    }
    default:
      break;
  }
  auto* c = dynamic_cast<Container*>(o);
  if (!c) return;
  if (a >= 1 || o->kind() == ObjectKind::Stage) {
    for (const auto& ch : c->children()) buildDrawList(ch.get(), m, a, hasClip, clip, out);
    return;
  }
  // A faded container: its children are drawn at their own opacity into a
  // group, which closeGroup keeps only where they overlap.
  const size_t begin = out.items.size();
  DrawItem group;
  group.kind = DrawKind::BeginGroup;
  group.alpha = a;
  group.hasClip = hasClip;
  group.clip = clip;
  group.id = o->id();
  out.items.push_back(std::move(group));
  for (const auto& ch : c->children()) buildDrawList(ch.get(), m, 1.0, hasClip, clip, out);
  closeGroup(begin, out);
}

namespace {

// Above this many things to draw, a faded container is a group without
// looking for overlaps.
constexpr size_t kMaxOverlapChecks = 64;

}  // namespace

// Closes the group opened at out.items[begin]: sets its extents and appends
// its end, or dissolves it when what it holds does not overlap (each item,
// and each group nested in it, then takes the group's opacity itself).
void Runtime::closeGroup(size_t begin, DrawList& out) {
  auto& items = out.items;
  // The group's direct members: items and nested groups, with their extents.
  std::vector<std::pair<size_t, format::Rect>> members;
  for (size_t i = begin + 1; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    if (it.kind == DrawKind::BeginGroup) {
      members.emplace_back(i, it.clip);
      for (int depth = 1; depth > 0;) {
        const DrawKind k = items[++i].kind;
        depth += k == DrawKind::BeginGroup ? 1 : k == DrawKind::EndGroup ? -1 : 0;
      }
      continue;
    }
    TextSize measured;
    Renderer* renderer = platform_.renderer;
    const bool measure = it.kind == DrawKind::Text && it.text && renderer && !it.content.empty();
    if (measure) measured = renderer->measureText(*it.text, it.content);
    members.emplace_back(i, stageExtents(it, measure ? &measured : nullptr));
  }
  bool overlaps = members.size() > kMaxOverlapChecks;
  for (size_t i = 0; i < members.size() && !overlaps; ++i)
    for (size_t j = i + 1; j < members.size() && !overlaps; ++j)
      overlaps = platform::overlaps(members[i].second, members[j].second);
  DrawItem& group = items[begin];
  if (!overlaps) {
    for (const auto& [index, extents] : members) items[index].alpha *= group.alpha;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(begin));
    return;
  }
  format::Rect extents;
  for (const auto& member : members) extents = unite(extents, member.second);
  group.hasClip = true;
  group.clip = extents;
  DrawItem end;
  end.kind = DrawKind::EndGroup;
  end.id = group.id;
  items.push_back(std::move(end));
}

DrawList Runtime::drawList() {
  DrawList list;
  list.stageWidth = stage_->stageWidth;
  list.stageHeight = stage_->stageHeight;
  buildDrawList(stage_.get(), Matrix{}, 1.0, false, {}, list);
  return list;
}

RuntimeCounts Runtime::counts() const {
  RuntimeCounts c;
  for (const auto& t : timers_)
    if (ownerAlive(t.hasOwner, t.owner)) ++c.timers;
  for (const auto& t : tweens_) {
    auto p = t.target.lock();
    if (p && !p->destroyed()) ++c.tweens;
  }
  for (const auto& t : tickListeners_)
    if (ownerAlive(t.hasOwner, t.owner)) ++c.tickListeners;
  c.voices = sound_.activeChannels();
  std::function<int(const DisplayObject*)> count = [&](const DisplayObject* o) {
    int n = 1;
    if (auto* k = dynamic_cast<const Container*>(o))
      for (const auto& ch : k->children()) n += count(ch.get());
    return n;
  };
  c.objects = count(stage_.get());
  return c;
}

}  // namespace vostrel::runtime
