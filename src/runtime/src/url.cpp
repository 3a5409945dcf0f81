/*
 * Percent-encodes and decodes text byte by byte, and builds query strings from name and value
 * pairs. A query is always encoded piece by piece, so the separators added between the pieces stay
 * unambiguous.
 */
#include "vostrel/runtime/url.h"

namespace vostrel::runtime {
namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string urlEncodeComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // A plain char may be negative, which would break the table index below. Byte 0xE9 becomes 14
    // and 9, giving "%E9".
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> urlDecodeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // An escape needs three characters, so "a%4" fails here: only two are left from the percent
    // sign on. A plus sign is kept as it is, not turned into a blank.
    if (text.size() - i < 3) return std::nullopt;
    const int hi = hexValue(text[i + 1]);
    const int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>((hi << 4) | lo));
    i += 2;
  }
  return out;
}

std::string encodeQuery(const std::vector<QueryVariable>& variables) {
  std::string out;
  for (const QueryVariable& v : variables) {
    // The equals sign is written even for empty names, so the text is empty only before the first
    // pair.
    if (!out.empty()) out.push_back('&');
    out += urlEncodeComponent(v.name);
    out.push_back('=');
    out += urlEncodeComponent(v.value);
  }
  return out;
}

std::string appendQuery(std::string_view url, const std::vector<QueryVariable>& variables) {
  if (variables.empty()) return std::string(url);
  // The query has to go before the fragment: "page?a=1#top" with b=2 becomes "page?a=1&b=2#top".
  const std::size_t hash = url.find('#');
  const std::string_view base = url.substr(0, hash);
  const std::string_view fragment = hash == std::string_view::npos ? "" : url.substr(hash);
  std::string out(base);
  if (base.find('?') == std::string_view::npos) {
    out.push_back('?');
  } else if (!base.ends_with('?') && !base.ends_with('&')) {
    out.push_back('&');
  }
  out += encodeQuery(variables);
  out += fragment;
  return out;
}

}  // namespace vostrel::runtime
