// Fuzzes timeline operations: the input's bytes are a program of adding and
// removing children, go-tos (also from a clip's own frame script), timers
// cancelled inside their own callback, targets removed inside their handler,
// tweens on removed clips, and advancing the clock. Whatever the order,
// nothing may run on a destroyed object and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vostrel/format/library.h"
#include "vostrel/runtime/runtime.h"

namespace {

namespace format = vostrel::format;
namespace rt = vostrel::runtime;

// Kids come and go on the root's timeline; each kid has a voice, a moving
// child and a label to go to.
constexpr const char* kLibrary = R"({
  "frameRate": 60,
  "symbols": {
    "Root": {"kind": "clip", "frames": 4, "labels": {"two": 2},
      "children": [
        {"name": "a", "symbol": "Kid", "from": 1, "to": 4},
        {"name": "b", "symbol": "Kid", "from": 2, "to": 3, "x": 10},
        {"name": "c", "symbol": "Kid", "from": 4, "to": 4, "y": 10}]},
    "Kid": {"kind": "clip", "frames": 5, "labels": {"_1": 2, "end": 5},
      "voices": [{"sound": "snd", "from": 2, "to": 4}],
      "children": [{"name": "dot", "symbol": "Dot", "from": 1, "to": 5,
        "keys": [{"frame": 1, "x": 0}, {"frame": 5, "x": 40}]}]},
    "Dot": {"kind": "shape", "shape": "rect", "box": [0, 0, 10, 10], "fill": "#000000"},
    "snd": {"kind": "sound", "file": "", "duration": 50}
  }
})";

std::shared_ptr<const format::Library> library() {
  static std::shared_ptr<const format::Library> lib = [] {
    auto l = std::make_shared<format::Library>();
    std::vector<format::LoadError> errors;
    format::parseLibraryJson(kLibrary, "timeline_fuzz", *l, errors);
    format::validateLibrary(*l, errors);
    if (!errors.empty()) std::abort();
    return std::shared_ptr<const format::Library>(l);
  }();
  return lib;
}

class Bytes {
 public:
  Bytes(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  bool more() const { return i_ < n_; }
  int next(int range) { return i_ < n_ ? d_[i_++] % range : 0; }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t i_ = 0;
};

// Every clip and shape under the stage, live or not, kept so that ops can
// reach removed objects too.
void collect(rt::DisplayObject* o, std::vector<std::weak_ptr<rt::DisplayObject>>& out) {
  out.push_back(o->self());
  if (auto* c = dynamic_cast<rt::Container*>(o))
    for (const auto& ch : c->children()) collect(ch.get(), out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  rt::Runtime runtime(library());
  rt::MovieClip* root = runtime.start("Root");
  if (!root) std::abort();
  std::vector<std::weak_ptr<rt::DisplayObject>> known;
  std::vector<rt::TimerId> timers;
  Bytes in(data, size);

  auto pick = [&]() -> std::shared_ptr<rt::DisplayObject> {
    known.clear();
    collect(&runtime.stage(), known);
    return known[in.next(static_cast<int>(known.size()))].lock();
  };
  std::vector<std::shared_ptr<rt::DisplayObject>> held;  // removed but alive
  auto heldOne = [&]() -> std::shared_ptr<rt::DisplayObject> {
    if (held.empty()) return pick();
    return held[in.next(static_cast<int>(held.size()))];
  };

  while (in.more()) {
    switch (in.next(12)) {
      case 0: {  // add a new kid somewhere
        auto parent = std::dynamic_pointer_cast<rt::Container>(pick());
        if (parent && !parent->destroyed())
          runtime.addAndStart(parent.get(), runtime.create("Kid"));
        break;
      }
      case 1: {  // remove a child, keeping it alive
        auto o = pick();
        if (o && o->parent() && o.get() != root) {
          held.push_back(o);
          o->parent()->removeChild(o.get());
        }
        break;
      }
      case 2: {  // destroy
        auto o = pick();
        if (o && o.get() != root) o->destroy();
        break;
      }
      case 3: {  // go-to
        auto c = std::dynamic_pointer_cast<rt::MovieClip>(in.next(2) ? pick() : heldOne());
        if (!c) break;
        int frame = in.next(7);
        if (in.next(2))
          c->gotoAndPlay(frame);
        else
          c->gotoAndStop(in.next(2) ? std::string("_1") : std::string("end"));
        break;
      }
      case 4: {  // a frame script that goes elsewhere, or removes its clip
        auto c = std::dynamic_pointer_cast<rt::MovieClip>(pick());
        if (!c) break;
        int frame = 1 + in.next(5);
        int action = in.next(3);
        int target = 1 + in.next(5);
        rt::MovieClip* self = c.get();
        c->addFrameScript(frame, [self, action, target] {
          if (action == 0)
            self->gotoAndPlay(target);
          else if (action == 1)
            self->gotoAndStop(target);
          else if (self != self->runtime()->root())
            self->destroy();
        });
        break;
      }
      case 5: {  // a timer that cancels itself inside its callback
        auto o = pick();
        auto id = std::make_shared<rt::TimerId>(0);
        *id = runtime.setInterval(o.get(), 1 + in.next(100),
                                  [&runtime, id] { runtime.cancelTimer(*id); });
        timers.push_back(*id);
        break;
      }
      case 6: {  // a timer owned by an object that destroys it
        auto o = pick();
        if (!o || o.get() == root) break;
        rt::DisplayObject* self = o.get();
        runtime.setTimeout(self, in.next(50), [self] { self->destroy(); });
        break;
      }
      case 7: {  // a handler that removes its target
        auto o = pick();
        if (!o || o.get() == root) break;
        o->on("poke", [](rt::Event& e) {
          if (e.currentTarget && e.currentTarget->parent()) e.currentTarget->destroy();
        });
        o->dispatchEvent(rt::Event("poke", in.next(2) == 1));
        break;
      }
      case 8: {  // a tween, maybe on a removed clip, whose end removes it
        auto o = heldOne();
        if (!o) break;
        rt::DisplayObject* self = o.get();
        bool removeAtEnd = in.next(2);
        runtime.tween(self, {{rt::TweenProp::X, 100.0 * in.next(4)}}, in.next(200),
                      rt::Ease::Linear, [self, removeAtEnd, root] {
                        if (removeAtEnd && self != root) self->destroy();
                      });
        break;
      }
      case 9: {  // a tick listener that ends itself
        auto o = pick();
        auto id = std::make_shared<rt::ListenerId>(0);
        *id = runtime.onTick(o.get(), [&runtime, id] { runtime.offTick(*id); });
        break;
      }
      case 10:
        if (!timers.empty()) runtime.cancelTimer(timers[in.next(static_cast<int>(timers.size()))]);
        break;
      default:
        runtime.advance(in.next(4) * 17.0);
        break;
    }
    if (runtime.ownerCallbackCounts().ranOnDestroyed != 0) std::abort();
  }
  runtime.advance(500);
  if (runtime.ownerCallbackCounts().ranOnDestroyed != 0) std::abort();
  if (runtime.sound().voiceCount() < 0) std::abort();
  return 0;
}
