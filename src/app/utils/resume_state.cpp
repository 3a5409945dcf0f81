/*
 * Reads and writes one small JSON text that holds two independent things: the place to resume at
 * (page and looping) and the reading choices. The two readers treat errors differently. A resume
 * state is taken whole or not at all, with the reason in `why`, while choices start from the given
 * defaults and each good field replaces its own. Both can read the text formatKeptState() writes,
 * each looking only at its own fields.
 */
#include "utils/resume_state.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace vostrel::app {

// `why` is written only on failure and not cleared on success, so the returned optional is what
// tells the outcome. `pages` is the highest page accepted.
std::optional<ResumeState> parseResumeState(std::string_view text, int pages, std::string& why) {
  if (text.empty()) {
    why = "empty";
    return std::nullopt;
  }
  if (text.size() > kMaxStateBytes) {
    why = "longer than " + std::to_string(kMaxStateBytes) + " bytes";
    return std::nullopt;
  }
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
  if (page == doc.end()) {
    why = "no page kept";  // only the parents' choices, before any lesson page was read
    return std::nullopt;
  }
  if (!(page->is_number_integer() || page->is_number_unsigned())) {
    why = "field 'page' is not a whole number";
    return std::nullopt;
  }
  // Read as the widest type first, so that no huge number wraps into range.
  std::int64_t p = page->is_number_unsigned() && page->get<std::uint64_t>() > INT64_MAX
                       ? INT64_MAX
                       : page->get<std::int64_t>();
  if (p < 1 || p > pages) {
    why = "field 'page' is " + std::to_string(p) + ", outside 1 to " + std::to_string(pages);
    return std::nullopt;
  }
  auto looping = doc.find("looping");
  if (looping == doc.end() || !looping->is_boolean()) {
    why = "field 'looping' is not true or false";
    return std::nullopt;
  }
  // Narrowing to int loses nothing here, since p has been checked to lie in 1..pages.
  return ResumeState{static_cast<int>(p), looping->get<bool>()};
}

// Writes the place alone; parseChoices() finds no "choices" in such a text and returns the
// defaults.
std::string formatResumeState(const ResumeState& state) {
  nlohmann::json doc = {{"page", state.page}, {"looping", state.looping}};
  return doc.dump();
}

ReadingChoices parseChoices(std::string_view text, const ReadingChoices& defaults,
                            std::string& why) {
  // Cleared first because here `why` is the only sign of trouble: choices are returned in every
  // case. An empty text or a missing "choices" object is not an error and leaves it empty.
  why.clear();
  ReadingChoices c = defaults;
  if (text.empty() || text.size() > kMaxStateBytes) {
    if (!text.empty()) why = "longer than " + std::to_string(kMaxStateBytes) + " bytes";
    return c;
  }
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    why = "not a JSON object";
    return c;
  }
  auto it = doc.find("choices");
  if (it == doc.end()) return c;
  if (!it->is_object()) {
    why = "field 'choices' is not an object";
    return c;
  }
  // Collects complaints instead of stopping at the first. With repeats 4 and rows "yes", `why`
  // names both fields, joined by "; ", and the remaining choices are still read.
  auto wrong = [&why](const char* field, const char* what) {
    if (!why.empty()) why += "; ";
    why += std::string("field 'choices.") + field + "' is not " + what;
  };
  const nlohmann::json& ch = *it;
  if (auto r = ch.find("repeats"); r != ch.end()) {
    // The type test keeps out 3.0, which would compare equal to 3.
    if (r->is_number_integer() && (*r == 0 || *r == 3 || *r == 5))
      c.repeats = r->get<int>();
    else
      wrong("repeats", "0, 3 or 5");
  }
  // A missing flag silently keeps its default; one of the wrong type keeps it too but is reported.
  auto flag = [&](const char* field, bool& out) {
    auto f = ch.find(field);
    if (f == ch.end()) return;
    if (f->is_boolean())
      out = f->get<bool>();
    else
      wrong(field, "true or false");
  };
  flag("tortoise", c.slow);
  flag("rows", c.rowControls);
  // This "loop" lies inside "choices" and is separate from the top-level "looping" of the resume
  // state.
  flag("loop", c.looping);
  return c;
}

std::string formatKeptState(const std::optional<ResumeState>& state,
                            const ReadingChoices& choices) {
  nlohmann::json doc = nlohmann::json::object();
  // Without a state neither key is written, and parseResumeState() then answers "no page kept"
  // while the choices can still be read.
  if (state) {
    doc["page"] = state->page;
    doc["looping"] = state->looping;
  }
  // A braced list of pairs that each begin with a string becomes a JSON object, not an array. The
  // keys must match those parseChoices() looks up, such as "tortoise" for `slow`.
  doc["choices"] = {{"repeats", choices.repeats},
                    {"tortoise", choices.slow},
                    {"rows", choices.rowControls},
                    {"loop", choices.looping}};
  return doc.dump();
}

}  // namespace vostrel::app
