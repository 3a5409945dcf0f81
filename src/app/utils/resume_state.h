// What the reader remembers between runs when the resume setting is on: the
// page last shown and the loop switch. Kept as a small JSON text by the
// host's state store; what comes back is checked before any of it is used.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel::app {

struct ResumeState {
  int page = 1;
  bool looping = true;
};

// A kept text longer than this is not read at all.
inline constexpr std::size_t kMaxStateBytes = 4096;

// The state in `text`, for a book of `pages` pages; nothing, with the reason
// in `why`, unless it is an object whose "page" is a whole number from 1 to
// `pages` and whose "looping" is true or false. Other fields are ignored.
std::optional<ResumeState> parseResumeState(std::string_view text, int pages, std::string& why);

std::string formatResumeState(const ResumeState& state);

}  // namespace vostrel::app
