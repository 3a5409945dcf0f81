// The help button: asks the root for the credits screen.
#pragma once

#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class mcHelp : public runtime::MovieClip {
 public:
  void onConstruct() override;
  static inline const std::vector<std::string> kChildren = {"btnHelp"};
};

}  // namespace vostrel::app
