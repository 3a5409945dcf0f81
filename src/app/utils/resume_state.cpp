/*
 * Converts the reader's state to and from JSON text. Parsing goes from cheap checks to detailed
 * ones and stops at the first failure, so `why` names one reason; on success `why` is left as it
 * was.
 */
#include "utils/resume_state.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace vostrel::app {

std::optional<ResumeState> parseResumeState(std::string_view text, int pages, std::string& why) {
  if (text.empty()) {
    why = "empty";
    return std::nullopt;
  }
  if (text.size() > kMaxStateBytes) {
    why = "longer than " + std::to_string(kMaxStateBytes) + " bytes";
    return std::nullopt;
  }
  // With exceptions off, malformed text yields a discarded value instead of a throw.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    why = "not JSON";
    return std::nullopt;
  }
  if (!doc.is_object()) {
    why = "not an object";
    return std::nullopt;
  }
  auto page = doc.find("page");
  // A number written with a fraction is refused even when whole: 3 passes, 3.0 does not.
  if (page == doc.end() || !(page->is_number_integer() || page->is_number_unsigned())) {
    why = "field 'page' is not a whole number";
    return std::nullopt;
  }
  // Read as the widest type first, so that no huge number wraps into range.
  std::int64_t p = page->is_number_unsigned() && page->get<std::uint64_t>() > INT64_MAX
                       ? INT64_MAX
                       : page->get<std::int64_t>();
  // Also makes the later cast to int lossless. Cast straight to int, 4294967297 would typically
  // become 1 and pass as a page.
  if (p < 1 || p > pages) {
    why = "field 'page' is " + std::to_string(p) + ", outside 1 to " + std::to_string(pages);
    return std::nullopt;
  }
  auto looping = doc.find("looping");
  if (looping == doc.end() || !looping->is_boolean()) {
    why = "field 'looping' is not true or false";
    return std::nullopt;
  }
  return ResumeState{static_cast<int>(p), looping->get<bool>()};
}

std::string formatResumeState(const ResumeState& state) {
  // Pairs that each start with a string become an object: page 3 with looping on gives
  // {"looping":true,"page":3}.
  nlohmann::json doc = {{"page", state.page}, {"looping", state.looping}};
  return doc.dump();
}

}  // namespace vostrel::app
