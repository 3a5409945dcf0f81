// A clip that comes to rest on the frames its data lists ("stops": "1,40"):
// notices, panels and slides that play a stretch and then hold.
#pragma once

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class StopClip : public runtime::MovieClip {
 public:
  void onConstruct() override;
};

}  // namespace vostrel::app
