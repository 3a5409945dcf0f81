// Time: timers, the clock, frame ticks, tweens, and when the runtime next
// has something to do.
#include <algorithm>
#include <cmath>
#include <limits>

#include "vostrel/runtime/runtime.h"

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
  if (auto* c = asContainer(o)) {
    if (auto* m = asClip(o))
      out.push_back(std::static_pointer_cast<MovieClip>(m->shared_from_this()));
    for (const auto& ch : c->children()) collectClips(ch.get(), out);
  }
}

void Runtime::runFrameTick() {
  ++tick_;
  std::vector<std::weak_ptr<MovieClip>> clips;
  // While a voice waits for its recording, no clip moves: the reading (its
  // voice, its ring, the row it belongs to) starts late and together rather
  // than the voice being cut or the ring running ahead of it.
  if (!sound_.anyVoiceWaiting()) collectClips(stage_.get(), clips);
  for (auto& w : clips) {
    auto c = w.lock();
    if (!c || c->destroyed_ || !c->playing_ || !c->onStage()) continue;
    if (c->bornTick_ >= tick_ || c->jumpedTick_ >= tick_) continue;
    int total = c->totalFrames();
    if (total <= 1) continue;
    int next = c->frame_ >= total ? 1 : c->frame_ + 1;
    if (c->voiceIndex_ >= 0 && sound_.voiceFailed(c->voiceHandle_)) {
      // A voice that will never sound: the app ends its reading; failing
      // that, the clip goes to the end of the voice's frames, whose script
      // ends the reading as the voice's own end would. Told once for each
      // voice (a small set: failures only, forgotten in bulk).
      if (voiceFailed_ && failedTold_.insert(c->voiceHandle_).second) {
        if (failedTold_.size() > 64) failedTold_ = {c->voiceHandle_};
        voiceFailed_();
      }
      if (c->destroyed_ || !c->playing_ || c->jumpedTick_ >= tick_) continue;
      if (c->voiceIndex_ >= 0 && sound_.voiceFailed(c->voiceHandle_)) {
        const int last = c->def().voices[static_cast<size_t>(c->voiceIndex_)].to;
        if (last > c->frame_) next = last;
      }
    }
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
  if (auto* m = asClip(o); m && m->playing() && m->totalFrames() > 1) return true;
  if (auto* c = asContainer(o))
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

}  // namespace vostrel::runtime
