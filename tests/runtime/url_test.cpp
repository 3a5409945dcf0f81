/*
 * Checks percent-encoding and decoding of single URL components, and the joining of query strings
 * to whole URLs. Encoded text is tested for its form, by a small scanner that does not rely on the
 * decoder, and for its meaning, by decoding it back to the same bytes. Tables of exact results
 * then fix what a round trip cannot show, such as unreserved characters staying unescaped.
 */
#include "vostrel/runtime/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel::runtime {
namespace {

// An escape needs two digits after the '%': for "%2", i + 2 is 2, which is not below the size of
// 2, so the string is refused. Lower-case hex is refused too.
bool onlyUnreservedAndEscapes(const std::string& s) {
  auto unreserved = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
  };
  auto upperHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (unreserved(s[i])) continue;
    if (s[i] != '%' || i + 2 >= s.size() || !upperHex(s[i + 1]) || !upperHex(s[i + 2])) {
      return false;
    }
    i += 2;
  }
  return true;
}

TEST(UrlEncode, RoundTripsTrickyTextAndEmitsOnlyUnreservedOrEscapes) {
  std::string everyByte;
  // The counter is an int because an unsigned char would wrap to 0 after 255 and the loop would
  // not end.
  for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  const std::vector<std::string> samples = {
      "",
      "plain-text_1.0~",
      "10 USD",
      "a+b=c&d",
      ":/?#[]@!$&'()*,;=",
      "%",
      "%25%2",
      "100% sure",
      "\xD8\xA8\xD9\x90\xD8\xB3\xD9\x92\xD9\x85\xD9\x90",              // Arabic with vowel marks
      "\xE0\xA4\x85\xE0\xA4\xB2\xE0\xA4\xBF\xE0\xA4\xAB\xE0\xA4\xBC",  // Devanagari
      "\xF0\x9F\x98\x80",                                              // four-byte emoji
      std::string("nul\0inside", 10),
      "line\r\nbreak\ttab",
      everyByte,
  };
  for (const std::string& s : samples) {
    const std::string encoded = urlEncodeComponent(s);
    EXPECT_TRUE(onlyUnreservedAndEscapes(encoded)) << encoded;
    const auto decoded = urlDecodeComponent(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(*decoded, s);
  }
}

TEST(UrlEncode, EncodesExactBytes) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},  {" ", "%20"},    {"+", "%2B"}, {"/", "%2F"}, {"%", "%25"},
      {"\xC3\xA9", "%C3%A9"},  // é, upper-case hex
      {std::string(1, '\0'), "%00"}, {"\xFF", "%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(urlEncodeComponent(c.in), c.out) << c.in;
}

TEST(UrlDecode, AcceptsEitherHexCaseKeepsPlusAndRejectsBrokenEscapes) {
  EXPECT_EQ(urlDecodeComponent("%c3%A9"), "\xC3\xA9");
  EXPECT_EQ(urlDecodeComponent("a+b"), "a+b");
  EXPECT_EQ(urlDecodeComponent("%2541"), "%41");  // decoded once only
  // Covers escapes cut short, a bad digit in either place, and a sign that a general number parser
  // might accept.
  for (const char* broken : {"%", "%2", "abc%", "%G0", "%0G", "x%-1"}) {
    EXPECT_FALSE(urlDecodeComponent(broken).has_value()) << broken;
  }
}

TEST(Query, EncodesPairsInOrderAndAppendsAtTheRightPlace) {
  const std::vector<QueryVariable> vars = {
      {"cmd", "_s-xclick"}, {"on0", "Donate amount"}, {"os0", "10 USD"}, {"a&b", "c=d"}};
  const std::string query = "cmd=_s-xclick&on0=Donate%20amount&os0=10%20USD&a%26b=c%3Dd";
  EXPECT_EQ(encodeQuery(vars), query);
  EXPECT_EQ(encodeQuery({}), "");

  // The separator depends on what stands before the '#': '?' if there is no query yet, '&' after
  // "x=1", nothing after a bare '?' or a closing '&'. A '?' inside the fragment does not count.
  const struct {
    std::string url;
    std::string out;
  } cases[] = {
      {"https://h/p", "https://h/p?" + query},
      {"https://h/p?x=1", "https://h/p?x=1&" + query},
      {"https://h/p?", "https://h/p?" + query},
      {"https://h/p?x=1&", "https://h/p?x=1&" + query},
      {"https://h/p#top", "https://h/p?" + query + "#top"},
      {"https://h/p?x=1#a?b", "https://h/p?x=1&" + query + "#a?b"},
  };
  for (const auto& c : cases) EXPECT_EQ(appendQuery(c.url, vars), c.out) << c.url;
  EXPECT_EQ(appendQuery("https://h/p#f", {}), "https://h/p#f");
}

}  // namespace
}  // namespace vostrel::runtime
