// The device's calendar. One of the host's services: services.h gathers them.
#pragma once

#include <cstdint>

namespace vostrel::platform {

// Which day it is where the device is, for counting time by day. Only the
// day is told: no hour, nothing that would identify the device.
class Calendar {
 public:
  virtual ~Calendar() = default;
  // Days since 1970-01-01 in the device's local time.
  virtual std::int64_t today() const = 0;
};

}  // namespace vostrel::platform
