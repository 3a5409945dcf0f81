// Outcomes of service calls: a status or a value, or the message of the
// failure. Shared by the host's services (services.h).
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vostrel::platform {

// Outcome of a call that can fail: ok, or a message saying why not.
struct ServiceStatus {
  bool ok = true;
  std::string message;

  static ServiceStatus success() { return {}; }
  static ServiceStatus failure(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

// A value, or the message of the failure that prevented it.
template <typename T>
struct ServiceResult {
  std::optional<T> value;
  std::string message;

  static ServiceResult success(T v) { return {std::move(v), {}}; }
  static ServiceResult failure(std::string why) { return {std::nullopt, std::move(why)}; }
  bool ok() const { return value.has_value(); }
  explicit operator bool() const { return ok(); }
};

}  // namespace vostrel::platform
