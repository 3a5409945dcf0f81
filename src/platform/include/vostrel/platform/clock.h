// The host's clock. The runtime never reads time by itself: the host moves
// it on, either by calling Runtime::advance with the time that has passed or
// by attaching a clock and calling Runtime::advanceToClock.
#pragma once

namespace vostrel::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since a fixed moment of the host's choosing (usually its
  // start); never goes back.
  virtual double nowMs() const = 0;
};

}  // namespace vostrel::platform
