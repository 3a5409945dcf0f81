/*
 * Keeps Brimlet::LOOPING in step with the frame shown; the first run of frame 1 may divert to
 * frame 2, following loopAtStart.
 */
#include "clips/mc_loop.h"

#include <utility>

#include "brimlet.h"
#include "clips/reading_along.h"

namespace vostrel::app {

void mcLoop::onConstruct() {
  addFrameScript(1, [this] {
    stop();
    if (!std::exchange(placed_, true) && !ReadingAlong::loopAtStart) {
      gotoAndStop(2);
      return;
    }
    Brimlet::LOOPING = true;
  });
  addFrameScript(2, [this] {
    stop();
    Brimlet::LOOPING = false;
  });
}

}  // namespace vostrel::app
