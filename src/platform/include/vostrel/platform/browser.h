// Opening links, mail links and requests in a browser. One of the host's
// services: services.h gathers them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vostrel/platform/query.h"
#include "vostrel/platform/service_status.h"

namespace vostrel::platform {

enum class HttpMethod { Get, Post };

class Browser {
 public:
  virtual ~Browser() = default;
  // Opens a link (http, https, mailto, ...) in the named browser window, such
  // as "_blank" or "_top". The app stays where it is.
  virtual ServiceStatus open(const std::string& url, const std::string& window) = 0;
  // Opens a request. With Get the variables are sent as the query string of
  // the url (appendQuery); with Post as the request body.
  virtual ServiceStatus openRequest(const std::string& url, HttpMethod method,
                                    const std::vector<QueryVariable>& variables,
                                    const std::string& window) = 0;
};

}  // namespace vostrel::platform
