// The help button: asks the root for the credits screen.
#pragma once

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class mcHelp : public runtime::MovieClip {
 public:
  void onConstruct() override;
};

}  // namespace vostrel::app
