// The loop switch: frame 1 is on, frame 2 is off. A tap plays it on to the
// other frame, whose script stops it and sets the loop flag.
#pragma once

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class mcLoop : public runtime::MovieClip {
 public:
  void onConstruct() override;
};

}  // namespace vostrel::app
