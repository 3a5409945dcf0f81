// Movie clips and the frame lifecycle.
//
// Arriving at a frame, by playing into it or by a go-to, runs these phases
// in this order (MovieClip::arrive):
//   1. arrive:      the playhead moves; a jump silences the clip's voice.
//   2. remove:      children whose span does not hold the frame are destroyed.
//   3. construct:   children whose span begins to hold it are made anew
//                   (their own first-frame children and class constructors too).
//   4. script:      the clip's own script of that frame runs.
//   5. first frame: each newly made child clip runs its first-frame script,
//                   depth first (the child, then the children it made).
// Then the clip's voice is brought in line with where the playhead stands.
//
// A go-to from inside a script runs the target frame's arrival at once,
// nested, before the go-to returns. Recitation clips rely on that: an end
// script may stop the clip, rewind it through another routine and send it on
// to a label, and the clip ends up playing from that label.
#include <algorithm>
#include <cmath>

#include "vostrel/runtime/runtime.h"

namespace vostrel::runtime {

namespace {
constexpr int kMaxArrivalDepth = 64;
const format::ClipDef kEmptyClip{};
}  // namespace

MovieClip::MovieClip() : Container(ObjectKind::Clip) {}
MovieClip::~MovieClip() = default;

const format::ClipDef& MovieClip::def() const {
  if (symbol_ && symbol_->kind == format::SymbolKind::Clip) return symbol_->clip;
  return kEmptyClip;
}

int MovieClip::totalFrames() const { return def().totalFrames; }

std::string MovieClip::currentLabel() const { return def().labelAt(frame_); }

bool MovieClip::hasLabel(const std::string& label) const { return def().frameOf(label) != 0; }

int MovieClip::frameOfLabel(const std::string& label) const { return def().frameOf(label); }

bool MovieClip::isButton() const { return def().button; }

format::Rect MovieClip::localBounds() const {
  if (def().hitArea) {
    const format::Rect& hit = *def().hitArea;
    // A blank button has nothing but its hit area.
    const format::Rect r = Container::localBounds();
    return r.empty() ? hit : unite(r, hit);
  }
  return Container::localBounds();
}

void MovieClip::addFrameScript(int frame, FrameScript fn) {
  if (fn)
    scripts_[frame] = std::move(fn);
  else
    scripts_.erase(frame);
}

void MovieClip::play() {
  if (destroyed_ || playing_) return;
  playing_ = true;
  syncVoice();
}

void MovieClip::stop() {
  if (!playing_) return;
  playing_ = false;
  syncVoice();
}

void MovieClip::gotoAndStop(int frame) { goTo(frame, false); }
void MovieClip::gotoAndPlay(int frame) { goTo(frame, true); }

void MovieClip::gotoAndStop(const std::string& label) {
  int f = frameOfLabel(label);
  if (f) goTo(f, false);
}

void MovieClip::gotoAndPlay(const std::string& label) {
  int f = frameOfLabel(label);
  if (f) goTo(f, true);
}

void MovieClip::goTo(int frame, bool play) {
  if (destroyed_ || !runtime_) return;
  frame = std::clamp(frame, 1, totalFrames());
  playing_ = play;
  arrive(frame, true);
}

void MovieClip::arrive(int frame, bool jump) {
  Runtime& rt = *runtime_;
  if (rt.arrivalDepth_ >= kMaxArrivalDepth) {
    rt.fault("frame scripts of '" + (symbol_ ? symbol_->name : name_) + "' went to frame " +
             std::to_string(frame) + " more than " + std::to_string(kMaxArrivalDepth) +
             " times inside each other; the go-to was dropped");
    return;
  }
  struct Depth {
    int& d;
    explicit Depth(int& v) : d(v) { ++d; }
    ~Depth() { --d; }
  } depth(rt.arrivalDepth_);
  auto keep = std::static_pointer_cast<MovieClip>(shared_from_this());

  // 1. arrive
  int previous = frame_;
  frame_ = frame;
  if (jump) {
    jumpedTick_ = rt.tick_;
    stopVoice(true);
  }
  markDirty();

  // 2 and 3. remove leaving children, construct arriving ones
  std::vector<std::shared_ptr<MovieClip>> born;
  placeChildren(frame, previous, born);
  applyKeys(frame);

  // 4. the clip's own script
  runScript(frame);
  if (destroyed_) return;

  // 5. first-frame scripts of the new children, depth first
  for (auto& c : born)
    if (!c->destroyed_) c->runFirstFrameScripts();
  if (destroyed_) return;

  syncVoice();
}

void MovieClip::placeChildren(int frame, int previous,
                              std::vector<std::shared_ptr<MovieClip>>& born) {
  const format::ClipDef& d = def();
  Runtime& rt = *runtime_;
  placed_.resize(d.children.size());
  bool first = !everArrived_;
  everArrived_ = true;
  for (size_t i = 0; i < d.children.size(); ++i) {
    const format::Placement& p = d.children[i];
    bool inSpan = frame >= p.from && frame <= p.to;
    auto obj = placed_[i].lock();
    if (obj && obj->destroyed_) obj.reset();
    if (obj && !inSpan) {
      placed_[i].reset();
      obj->destroy();
    }
  }
  for (size_t i = 0; i < d.children.size(); ++i) {
    const format::Placement& p = d.children[i];
    bool inSpan = frame >= p.from && frame <= p.to;
    bool wasInSpan = !first && previous >= p.from && previous <= p.to;
    if (!inSpan || wasInSpan) continue;
    if (auto live = placed_[i].lock(); live && !live->destroyed_) continue;
    const format::SymbolDef* sd = rt.lib_->find(p.symbol);
    if (!sd) continue;  // the loader checks references; this only guards code-made libraries
    ObjectPtr obj = rt.instantiate(*sd);
    if (!obj) continue;
    obj->name_ = p.name;
    obj->x_ = p.x;
    obj->y_ = p.y;
    obj->scaleX_ = p.scaleX;
    obj->scaleY_ = p.scaleY;
    obj->rotation_ = p.rotation;
    obj->alpha_ = p.alpha;
    obj->visible_ = p.visible;
    obj->placementIndex_ = static_cast<int>(i);
    // Depth: after the last timeline child of a lower index.
    int at = 0;
    for (int k = 0; k < numChildren(); ++k) {
      int pi = children_[k]->placementIndex_;
      if (pi >= 0 && pi < static_cast<int>(i)) at = k + 1;
    }
    placed_[i] = obj;
    addChildAt(obj, at);
    if (auto clip = std::dynamic_pointer_cast<MovieClip>(obj)) {
      clip->bornTick_ = rt.tick_;
      clip->onConstruct();
      if (!clip->destroyed_) born.push_back(clip);
    }
  }
}

void MovieClip::applyKeys(int frame) {
  const format::ClipDef& d = def();
  for (size_t i = 0; i < placed_.size() && i < d.children.size(); ++i) {
    const auto& keys = d.children[i].keys;
    if (keys.empty()) continue;
    auto obj = placed_[i].lock();
    if (!obj || obj->destroyed_) continue;
    // Value of one property at `frame`, interpolated between the keys that set it.
    auto value = [&](auto getter, double base) {
      const format::PlacementKey* before = nullptr;
      const format::PlacementKey* after = nullptr;
      for (const auto& k : keys) {
        if (!getter(k)) continue;
        if (k.frame <= frame) before = &k;
        if (k.frame >= frame && !after) after = &k;
      }
      if (!before && !after) return base;
      if (!before) return *getter(*after);
      if (!after || after == before) return *getter(*before);
      double t = double(frame - before->frame) / double(after->frame - before->frame);
      return *getter(*before) + (*getter(*after) - *getter(*before)) * t;
    };
    const auto& p = d.children[i];
    obj->setX(value([](const format::PlacementKey& k) { return k.x; }, p.x));
    obj->setY(value([](const format::PlacementKey& k) { return k.y; }, p.y));
    obj->setScaleX(value([](const format::PlacementKey& k) { return k.scaleX; }, p.scaleX));
    obj->setScaleY(value([](const format::PlacementKey& k) { return k.scaleY; }, p.scaleY));
    obj->setRotation(value([](const format::PlacementKey& k) { return k.rotation; }, p.rotation));
    obj->setAlpha(value([](const format::PlacementKey& k) { return k.alpha; }, p.alpha));
    bool vis = p.visible;
    for (const auto& k : keys)
      if (k.visible && k.frame <= frame) vis = *k.visible;
    obj->setVisible(vis);
  }
}

void MovieClip::runScript(int frame) {
  auto it = scripts_.find(frame);
  if (it == scripts_.end()) return;
  FrameScript fn = it->second;  // the script may replace itself
  if (destroyed_ && runtime_) ++runtime_->ownerCalls_.ranOnDestroyed;
  fn();
}

void MovieClip::runFirstFrameScripts() {
  auto keep = shared_from_this();
  runScript(frame_);
  if (destroyed_) return;
  auto pending = std::move(pendingFirst_);
  pendingFirst_.clear();
  for (auto& w : pending)
    if (auto c = w.lock(); c && !c->destroyed_) c->runFirstFrameScripts();
  if (!destroyed_) syncVoice();
}

void MovieClip::syncVoice() {
  if (!runtime_) return;
  const format::ClipDef& d = def();
  int desired = -1;
  if (playing_ && !destroyed_ && onStage()) {
    for (size_t i = 0; i < d.voices.size(); ++i)
      if (frame_ >= d.voices[i].from && frame_ <= d.voices[i].to) {
        desired = static_cast<int>(i);
        break;
      }
  }
  if (voiceIndex_ >= 0 && desired != voiceIndex_) stopVoice(true);
  if (desired >= 0 && voiceIndex_ < 0) {
    const format::VoiceDef& v = d.voices[desired];
    std::string label = d.labelAt(v.from);
    if (label.empty()) {
      int best = 0;
      for (const auto& [l, f] : d.labels)
        if (f <= v.from && f > best) {
          best = f;
          label = l;
        }
    }
    double offset = (frame_ - v.from) * 1000.0 / runtime_->frameRate();
    voiceIndex_ = desired;
    voiceHandle_ =
        runtime_->sound_.startVoice(symbol_ ? symbol_->name : name_, label, v.sound, offset);
  }
}

void MovieClip::stopVoice(bool log) {
  if (voiceIndex_ < 0) return;
  if (runtime_) runtime_->sound_.stopVoice(voiceHandle_, symbol_ ? symbol_->name : name_, log);
  voiceIndex_ = -1;
  voiceHandle_ = 0;
}

void MovieClip::onDestroy() {
  stopVoice(true);
  playing_ = false;
  scripts_.clear();
}

}  // namespace vostrel::runtime
