#include "clips/spelling.h"

namespace vostrel::app {

void SpellClip::onConstruct() {
  // Its rings stand over the tiles: the tiles take the taps there.
  setMouseEnabled(false);
  setMouseChildren(false);
  stop();
}

bool SpellClip::hasSpelling(const std::string& segment) const {
  return def().data.count(segment) > 0;
}

}  // namespace vostrel::app
