// Fuzzes the link and query builder: encoding then decoding gives back the
// input, and encoded text holds only unreserved characters and %XX.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vostrel/runtime/url.h"

namespace {

bool unreserved(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
         c == '~';
}

void checkEncoded(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (unreserved(s[i])) continue;
    if (s[i] != '%' || i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
      std::abort();
    i += 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rt = vostrel::runtime;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string encoded = rt::urlEncodeComponent(text);
  checkEncoded(encoded);
  auto decoded = rt::urlDecodeComponent(encoded);
  if (!decoded || *decoded != text) std::abort();
  (void)rt::urlDecodeComponent(text);  // arbitrary text decodes or is refused

  // The input split at NUL bytes into a url and name/value pairs.
  std::vector<std::string> parts;
  size_t begin = 0;
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\0') {
      parts.emplace_back(text.substr(begin, i - begin));
      begin = i + 1;
    }
  std::vector<rt::QueryVariable> vars;
  for (size_t i = 1; i + 1 < parts.size(); i += 2) vars.push_back({parts[i], parts[i + 1]});
  std::string query = rt::encodeQuery(vars);
  // Each pair comes back from its encoded name and value.
  size_t at = 0;
  for (const auto& v : vars) {
    size_t amp = query.find('&', at);
    std::string_view pair = std::string_view(query).substr(at, amp - at);
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) std::abort();
    checkEncoded(pair.substr(0, eq));
    checkEncoded(pair.substr(eq + 1));
    if (rt::urlDecodeComponent(pair.substr(0, eq)) != v.name) std::abort();
    if (rt::urlDecodeComponent(pair.substr(eq + 1)) != v.value) std::abort();
    at = amp == std::string::npos ? query.size() : amp + 1;
  }
  std::string url = rt::appendQuery(parts[0], vars);
  if (vars.empty() && url != parts[0]) std::abort();
  if (url.find(query) == std::string::npos) std::abort();
  return 0;
}
