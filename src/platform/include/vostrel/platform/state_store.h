// The app's own state kept between runs. One of the host's services: services.h
// gathers them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vostrel/platform/service_status.h"

namespace vostrel::platform {

// A few bytes the app keeps between runs: on the desktop a file in the user's
// state folder, in a browser the page's local storage. What is read back is
// untrusted: it may be missing, cut short or written by anyone.
class StateStore {
 public:
  virtual ~StateStore() = default;
  // The stored text, or a failure when there is none or it cannot be read; a
  // text longer than maxBytes is refused without reading it all.
  virtual ServiceResult<std::string> read(std::size_t maxBytes) = 0;
  // Replaces the stored text as a whole: a reader never sees half of it.
  virtual ServiceStatus write(const std::string& text) = 0;
};

}  // namespace vostrel::platform
