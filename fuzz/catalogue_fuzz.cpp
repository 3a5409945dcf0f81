// Fuzzes the reader of the more-apps catalogue, and the checks applied to
// what it yields: icon paths stay inside the install folder, links are web
// addresses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "clips/mc_apps.h"

namespace {

// What every link the check lets through must be, checked apart from the
// check itself: http or https with a host, and only printable ASCII without
// blanks or backslashes (nothing that hides or turns the text around).
void checkLink(std::string_view url) {
  const bool ok = vostrel::app::isWebLink(url);
  if (ok == vostrel::app::webLinkProblem(url).has_value()) std::abort();
  if (!ok) return;
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || c == '\\') std::abort();
  }
  std::string lower;
  for (char ch : url) lower += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  std::string_view rest;
  if (lower.rfind("https://", 0) == 0)
    rest = std::string_view(url).substr(8);
  else if (lower.rfind("http://", 0) == 0)
    rest = std::string_view(url).substr(7);
  else
    std::abort();
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
    std::abort();
}

}  // namespace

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
    checkLink(entry.appUrl);
  }
  // The input as a link too: catalogue entries seldom reach the odd ones.
  checkLink(text);
  return 0;
}
