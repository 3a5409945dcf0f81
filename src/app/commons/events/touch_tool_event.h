#pragma once

#include <string>

#include "vostrel/runtime/display.h"

namespace vostrel::app {

// Pointer position in the tool's coordinates (stage units) and the press counter.
struct TouchParams {
  double x = 0;
  double y = 0;
  int z = 0;
};

struct TouchToolEvent {
  // The tool's event types keep the names its listeners have always used.
  static inline const std::string TOUCH_DOWN = "loadFailure";
  static inline const std::string TOUCH_UP = "downloadComplete";
  static inline const std::string TOUCH_MOVE = "loadComplete";
  // The press ended because a second finger came down: no swipe.
  static inline const std::string TOUCH_CANCEL = "touchCancel";

  static runtime::Event make(const std::string& type, const TouchParams& params,
                             bool bubbles = false, bool cancelable = false) {
    runtime::Event e(type, bubbles, cancelable);
    e.payload = params;
    return e;
  }
  static const TouchParams* params(const runtime::Event& e) {
    return std::any_cast<TouchParams>(&e.payload);
  }
};

}  // namespace vostrel::app
