#include "ui/praise.h"

#include <string>

#include "constants.h"

namespace vostrel::app {

namespace {
std::string voiceName(int k) { return "v_praise_" + std::to_string(k); }
}  // namespace

double Praise::play(runtime::Container& parent, double x, double y) {
  runtime::Runtime* rt = parent.runtime();
  if (!Constants::practicePraise || !rt) return 0;
  const format::Library& lib = rt->library();
  int count = 0;
  while (lib.find(voiceName(count + 1))) ++count;
  if (count == 0) return 0;
  const int k = next_ % count + 1;
  next_ = k % count;
  const format::SymbolDef* voice = lib.find(voiceName(k));
  rt->sound().play(voiceName(k));
  if (lib.find("PraiseBurst")) {
    if (auto burst = rt->create("PraiseBurst")) {
      burst->setX(x);
      burst->setY(y);
      // Above everything of the parent, and deaf to taps: a burst over a
      // tile must not take the next tap on it.
      burst->setMouseEnabled(false);
      rt->addAndStart(&parent, burst);
    }
  }
  return voice ? voice->sound.durationMs : 0;
}

void PraiseBurst::onConstruct() {
  // Removed once it has played; a timer of its own, so that the clip is not
  // taken from its parent in the middle of the frame that runs its script.
  addFrameScript(totalFrames(), [this] {
    stop();
    runtime()->setTimeout(this, 0, [this] { destroy(); });
  });
}

}  // namespace vostrel::app
