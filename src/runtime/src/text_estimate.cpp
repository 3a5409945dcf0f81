/*
 * Estimates the size of a text without any font, counting half the font size in width per
 * character and 1.25 times the font size in height per line. wordLengths turns the UTF-8 bytes
 * into character counts per word, and estimateText adds these up on one line or wraps them
 * greedily into the style's box.
 */
#include "vostrel/runtime/text_estimate.h"

#include <algorithm>
#include <vector>

namespace vostrel::runtime {

namespace {

// Characters that take a place on the line, counted per word: UTF-8 lead
// bytes that do not start a combining mark (Arabic marks U+064B..U+065F,
// U+0670; Devanagari signs U+0900..U+0903, U+093A..U+094F).
bool isCombining(char32_t cp) {
  return (cp >= 0x064B && cp <= 0x065F) || cp == 0x0670 || (cp >= 0x0900 && cp <= 0x0903) ||
         (cp >= 0x093A && cp <= 0x094F);
}

std::vector<int> wordLengths(const std::string& text, int& spaces) {
  std::vector<int> words(1, 0);
  spaces = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    char32_t cp = s[i];
    size_t len = 1;
    if (cp >= 0xF0 && i + 3 < n) {
      len = 4;
      cp = ((cp & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
           (s[i + 3] & 0x3F);
    } else if (cp >= 0xE0 && i + 2 < n) {
      len = 3;
      cp = ((cp & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
    } else if (cp >= 0xC0 && i + 1 < n) {
      len = 2;
      cp = ((cp & 0x1F) << 6) | (s[i + 1] & 0x3F);
    }
    i += len;
    if (cp == ' ' || cp == '\n') {
      words.push_back(0);
      ++spaces;
    } else if (!isCombining(cp)) {
      ++words.back();
    }
  }
  // There is one entry more than there are separators, so two spaces in a row leave a word of
  // length 0 between them.
  return words;
}

}  // namespace

TextSize estimateText(const format::TextDef& style, const std::string& text) {
  const double charWidth = style.size * 0.5;
  const double lineHeight = style.size * 1.25;
  int spaces = 0;
  std::vector<int> words = wordLengths(text, spaces);
  if (!style.multiline || style.box.w <= 0) {
    int chars = spaces;
    for (int w : words) chars += w;
    return {chars * charWidth, lineHeight};
  }
  double widest = 0, line = 0;
  int lines = 1;
  for (size_t i = 0; i < words.size(); ++i) {
    const double w = words[i] * charWidth;
    // With size 20 and a box 60 wide, two words of three characters need 30 + 10 + 30 = 70, so the
    // second wraps and the result is 30 by 50. An empty line never wraps, so an overlong first
    // word adds no blank line.
    if (i > 0 && line > 0 && line + charWidth + w > style.box.w) {
      widest = std::max(widest, line);
      line = w;
      ++lines;
    } else {
      line += (i > 0 ? charWidth : 0) + w;
    }
  }
  widest = std::max(widest, line);
  return {std::min(widest, style.box.w), lines * lineHeight};
}

}  // namespace vostrel::runtime
