// A name=value pair of a link's query string, as the browser service sends it.
#pragma once

#include <string>

namespace vostrel::platform {

struct QueryVariable {
  std::string name;
  std::string value;
};

}  // namespace vostrel::platform
