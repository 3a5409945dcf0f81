#pragma once

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class Utils {
 public:
  // A uniformly random whole number from min to max inclusive:
  // floor(r * (max - min + 1)) + min for r uniform in [0, 1).
  static int randomRange(runtime::Runtime& rt, int min, int max);
};

}  // namespace vostrel::app
