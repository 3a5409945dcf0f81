/*
 * Resting on either frame of the switch writes the shared Brimlet::LOOPING flag.
 */
#include "clips/mc_loop.h"

#include "brimlet.h"

namespace vostrel::app {

void mcLoop::onConstruct() {
  addFrameScript(1, [this] {
    stop();
    Brimlet::LOOPING = true;
  });
  addFrameScript(2, [this] {
    stop();
    Brimlet::LOOPING = false;
  });
}

}  // namespace vostrel::app
