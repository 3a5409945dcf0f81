// What the reader remembers between runs when the resume setting is on: the
// page last shown, the loop switch, and the parents' reading choices. Kept as
// a small JSON text by the host's state store; what comes back is checked
// before any of it is used.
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

// The parents' reading choices.
struct ReadingChoices {
  int repeats = 0;          // 0 until stopped, or 3 or 5
  bool slow = false;        // the tortoise switch's state when the reader opens
  bool rowControls = true;  // the play controls at the start of each row show
  bool looping = true;      // the loop switch's state when the reader opens
  bool operator==(const ReadingChoices&) const = default;
};

// A kept text longer than this is not read at all.
inline constexpr std::size_t kMaxStateBytes = 4096;

// The state in `text`, for a book of `pages` pages; nothing, with the reason
// in `why`, unless it is an object whose "page" is a whole number from 1 to
// `pages` and whose "looping" is true or false. Other fields are ignored.
std::optional<ResumeState> parseResumeState(std::string_view text, int pages, std::string& why);

std::string formatResumeState(const ResumeState& state);

// The choices kept in `text` (its "choices" object), over `defaults`: each
// field that is present and right replaces its default; each one that is
// wrong keeps the default and is named in `why` (several separated by "; ").
// A text without choices gives the defaults and leaves `why` empty.
ReadingChoices parseChoices(std::string_view text, const ReadingChoices& defaults,
                            std::string& why);

// The kept text: the page and loop switch when there are any, and the choices.
std::string formatKeptState(const std::optional<ResumeState>& state, const ReadingChoices& choices);

}  // namespace vostrel::app
