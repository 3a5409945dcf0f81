// The desktop's clock: the monotonic system clock, in milliseconds since the
// clock was made or last restarted.
#pragma once

#include <chrono>

#include "vostrel/platform/clock.h"

namespace vostrel::player {

class SteadyClock : public platform::Clock {
 public:
  SteadyClock() : start_(std::chrono::steady_clock::now()) {}
  void restart() { start_ = std::chrono::steady_clock::now(); }
  double nowMs() const override {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace vostrel::player
