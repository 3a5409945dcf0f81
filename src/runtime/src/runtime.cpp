/*
 * Builds display objects from library symbols, puts them on the stage and joins the host's clock
 * and sound backend to them. Each route to a new object goes through instantiate(), which builds
 * it with its frame-1 children but does not call onConstruct(). create() and start() call that
 * next, and first-frame scripts run once the object has a parent. The stage tree made here is what
 * the frame tick walks, what counts() measures and what prepareStageSounds() searches for voices.
 */
#include "vostrel/runtime/runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Only for the empty set of services() when the host attached none; the
// runtime never calls a service.
#include "vostrel/platform/services.h"

namespace vostrel::runtime {

// ---- Runtime

Runtime::Runtime(std::shared_ptr<const format::Library> lib) : lib_(std::move(lib)) {
  stage_ = std::make_shared<Stage>();
  stage_->attachRuntime(this);
  // The sound manager gets a bare pointer; the shared lib_ keeps the library alive behind it.
  sound_.setLibrary(lib_.get());
  sound_.setLog(&log_);
}

// Scheduled callbacks are dropped before the stage is destroyed, so none of them is still listed
// while its objects go.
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

// Callers get a reference in every case; with nothing attached it is one shared empty set.
const platform::Services& Runtime::services() const {
  static const platform::Services none;
  return platform_.services ? *platform_.services : none;
}

// Time only moves forward: with now_ at 1000 and the clock at 1016 this advances by 16, while a
// clock that stands still or steps back changes nothing.
void Runtime::advanceToClock() {
  if (!platform_.clock) return;
  const double t = platform_.clock->nowMs();
  if (t > now_) advance(t - now_);
}

double Runtime::random() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }

// A second registration under the same name replaces the first, and affects only clips
// instantiated afterwards.
void Runtime::registerClass(const std::string& className, ClassFactory f) {
  classes_[className] = std::move(f);
}

// Walks the stage with an explicit stack and lists the coming sounds first, then those of clips on
// stage. Repeated names are left in, since prepareVoices() removes duplicates.
void Runtime::prepareStageSounds(const std::vector<std::string>& coming) {
  std::vector<std::string> names = coming;
  std::vector<const DisplayObject*> todo{stage_.get()};
  while (!todo.empty()) {
    const DisplayObject* o = todo.back();
    todo.pop_back();
    if (auto* clip = dynamic_cast<const MovieClip*>(o))
      for (const auto& voice : clip->def().voices) names.push_back(voice.sound);
    if (auto* c = dynamic_cast<const Container*>(o)) {
      const auto& kids = c->children();
      // Pushed in reverse so that the first child is popped first, which keeps the names in
      // display order.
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

// A class that is unregistered, or whose factory returns null, is reported as a fault and replaced
// by a plain MovieClip, so the symbol still appears. Sound symbols have no display object and give
// null.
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
      // The frame tick skips clips whose birth tick is not yet past: one born in tick 7 first
      // moves in tick 8.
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

// The result has been constructed but has no parent, and its first-frame scripts have not been
// started; addAndStart() does both. An unknown name gives null and a fault, a sound symbol null
// alone.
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

// Unlike create(), this adds the clip to the stage before onConstruct(), so the root's constructor
// already runs with a parent.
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

// Entries whose owner or target is gone can stay listed until their turn comes, so they are
// filtered out here. The object count includes the stage itself: a stage with one clip holding two
// shapes gives 4.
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
