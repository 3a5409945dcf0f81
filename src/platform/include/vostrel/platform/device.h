// Device state: the network, keeping awake, the platform's identity and its
// native-extension layer. One of the host's services: services.h gathers them.
#pragma once

#include <string>
#include <string_view>

#include "vostrel/platform/service_status.h"

namespace vostrel::platform {

class NetworkInfo {
 public:
  virtual ~NetworkInfo() = default;
  virtual bool isSupported() const = 0;
  // Asks the system anew on every call. Meaningful only when supported.
  virtual bool isReachable() = 0;
};

class KeepAwake {
 public:
  virtual ~KeepAwake() = default;
  // Keeps the screen from dimming or locking while the app runs. Repeated
  // requests are harmless.
  virtual void request() = 0;
};

inline constexpr std::string_view kPlatformAndroid = "Android";
inline constexpr std::string_view kPlatformIos = "iOS";

class PlatformIdentity {
 public:
  virtual ~PlatformIdentity() = default;
  // The operating system's name: kPlatformAndroid, kPlatformIos or another.
  virtual std::string name() const = 0;
};

// The host's native-extension layer, initialised once at start-up where the
// platform has one.
class NativeCore {
 public:
  virtual ~NativeCore() = default;
  virtual bool isSupported() const = 0;
  virtual ServiceStatus initialise() = 0;
};

}  // namespace vostrel::platform
