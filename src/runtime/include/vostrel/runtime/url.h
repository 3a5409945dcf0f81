// Percent-encoding of URL components and query strings (RFC 3986).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vostrel/platform/query.h"

namespace vostrel::runtime {

// Encodes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~
// as %XX with upper-case hex digits. UTF-8 text is encoded byte by byte;
// a space becomes %20, never '+'.
std::string urlEncodeComponent(std::string_view text);

// Reverses urlEncodeComponent: each %XX (either case of hex digit) becomes its
// byte, every other character is kept ('+' stays '+'). Returns nullopt when a
// '%' is not followed by two hex digits.
std::optional<std::string> urlDecodeComponent(std::string_view text);

// One name=value pair of a query string, in the order given.
using platform::QueryVariable;

// "n1=v1&n2=v2", names and values encoded with urlEncodeComponent.
std::string encodeQuery(const std::vector<QueryVariable>& variables);

// The url with the encoded query added: after '?' (or '&' when the url has a
// query already), and before any '#fragment'. An empty list leaves it as is.
std::string appendQuery(std::string_view url, const std::vector<QueryVariable>& variables);

}  // namespace vostrel::runtime
