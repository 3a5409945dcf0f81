#include "clips/mc_help.h"

#include "constants.h"
#include "named_children.h"

namespace vostrel::app {

void mcHelp::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] {
    if (auto* help = namedChild(*this, "btnHelp"))
      help->on(
          runtime::events::kTap,
          [this](runtime::Event&) {
            // Raised from the clip itself, so that it bubbles up to the root.
            dispatchEvent(runtime::Event(Constants::GO_TO_CREDITS, true, true));
          },
          this);
  });
}

}  // namespace vostrel::app
