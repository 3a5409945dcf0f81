#pragma once

#include "settings_values.h"

namespace vostrel::app {

struct Config {
  // true: the touch tool draws a dot under the pointer while it is pressed.
  static inline bool SYSTEM_SHOW_BLOBS = settings::showTouchBlobs;
};

}  // namespace vostrel::app
