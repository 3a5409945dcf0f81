#include "clips/mc_help.h"

#include "constants.h"

namespace vostrel::app {

void mcHelp::onConstruct() {
  on(
      runtime::events::kTap,
      [this](runtime::Event&) {
        dispatchEvent(runtime::Event(Constants::GO_TO_CREDITS, true, true));
      },
      this);
}

}  // namespace vostrel::app
