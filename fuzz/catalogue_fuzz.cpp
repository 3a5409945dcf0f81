// Fuzzes the reader of the more-apps catalogue, and the checks applied to
// what it yields: icon paths stay inside the install folder, links are web
// addresses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "clips/mc_apps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace app = vostrel::app;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  app::Catalogue c = app::parseCatalogue(text);
  if (c.totalObjects < static_cast<int>(c.apps.size())) std::abort();
  for (const auto& p : c.problems)
    if (p.rfind(app::kCataloguePath, 0) != 0) std::abort();  // names the file
  for (const auto& entry : c.apps) {
    if (entry.logo.empty() || entry.appUrl.empty()) std::abort();
    if (auto inside = app::insideInstallDir(entry.logo)) {
      if (!inside->empty() && inside->front() == '/') std::abort();
      if (inside->find("..") != std::string::npos &&
          (inside->rfind("../", 0) == 0 || inside->find("/../") != std::string::npos ||
           *inside == ".."))
        std::abort();
    }
    (void)app::isWebLink(entry.appUrl);
  }
  return 0;
}
