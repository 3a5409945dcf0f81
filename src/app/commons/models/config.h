#pragma once

namespace vostrel::app {

struct Config {
  // true: the touch tool draws a dot under the pointer while it is pressed.
  static inline bool SYSTEM_SHOW_BLOBS = false;
};

}  // namespace vostrel::app
