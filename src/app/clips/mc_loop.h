// The loop switch: frame 1 is on, frame 2 is off. A tap plays it on to the
// other frame, whose script stops it and sets the loop flag.
#pragma once

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

// It starts at the parents' choice (ReadingAlong::loopAtStart).
class mcLoop : public runtime::MovieClip {
 public:
  void onConstruct() override;

 private:
  bool placed_ = false;  // set at its start state once
};

}  // namespace vostrel::app
