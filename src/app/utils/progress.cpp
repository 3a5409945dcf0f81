/*
 * Counts reading activity in bounded maps and sets, tells listeners when a count changes, and
 * turns the whole record into JSON text and back. The counting methods drop out-of-range numbers
 * first, then store, and call changed() last, so listeners read the new state; added time is the
 * exception and notifies nobody. Listeners sit in a shared list that Progress owns and handles
 * only watch, so either side may go first. Parsing fills a fresh Progress under the same limits
 * and gives it out only once each field it reads has passed.
 */
#include "utils/progress.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

namespace vostrel::app {

namespace detail {
// The list behind the handles. Ids start at 1 and are not reused, so 0 can mean "no listener" in a
// handle, and an old id can't hit a newer entry.
struct ProgressListeners {
  std::uint64_t next = 1;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> entries;
  void erase(std::uint64_t id) {
    std::erase_if(entries, [id](const auto& e) { return e.first == id; });
  }
};
}  // namespace detail

// The source is left with id 0 and an empty pointer, so its destructor removes nothing and the
// entry stays registered under the new handle.
ProgressListener::ProgressListener(ProgressListener&& other) noexcept
    : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {}

ProgressListener& ProgressListener::operator=(ProgressListener&& other) noexcept {
  if (this != &other) {
    // The entry held so far has to go first: once list_ and id_ are overwritten, no handle could
    // erase it and its function would go on being called.
    remove();
    list_ = std::move(other.list_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

ProgressListener::~ProgressListener() { remove(); }

void ProgressListener::remove() {
  // The lock fails when the progress has already gone, and then there is nothing to erase.
  // Clearing both fields afterwards makes a second call harmless, which matters because the
  // destructor calls this again after an explicit remove().
  if (auto list = list_.lock()) list->erase(id_);
  list_.reset();
  id_ = 0;
}

bool ProgressListener::listening() const {
  auto list = list_.lock();
  return list && std::any_of(list->entries.begin(), list->entries.end(),
                             [this](const auto& e) { return e.first == id_; });
}

// Made here because the header only declares ProgressListeners. The copy constructor delegates to
// this one, which is how a copied Progress gets a list of its own.
Progress::Listeners::Listeners() : list(std::make_shared<detail::ProgressListeners>()) {}

namespace {

// Lets heard() return a reference even for a page with no entry, without inserting an empty set
// into the map, which would make empty() false.
const std::set<int> kNone;

bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The highest number a star of this kind may carry, used both when a star is earned and when a
// record is read. The 0 at the end admits nothing, since no number lies in 1..0.
int starLimit(StarKind kind) {
  switch (kind) {
    case StarKind::Page:
      return kProgressMaxPage;
    case StarKind::Quiz:
      return kProgressMaxChapter;
    case StarKind::Trace:
      return kProgressLetters;
  }
  return 0;
}

// The key of this kind inside "stars". format() and parseProgress() both use it, so changing a
// name makes stars already stored under the old one go unread.
const char* starName(StarKind kind) {
  switch (kind) {
    case StarKind::Page:
      return "page";
    case StarKind::Quiz:
      return "quiz";
    case StarKind::Trace:
      return "trace";
  }
  return "";
}

constexpr StarKind kKinds[] = {StarKind::Page, StarKind::Quiz, StarKind::Trace};

// A whole number of the JSON value in lo..hi, read as the widest type first so
// that no huge number wraps into range.
bool wholeIn(const nlohmann::json& v, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  // Tested before is_number_integer(), which is also true for unsigned values. The comparison is
  // made unsigned, so hi must not be negative: a negative limit would turn into a huge one. A
  // number with a fraction part, even 3.0, is a float to the library and is refused.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(hi)) return false;
    out = static_cast<std::int64_t>(u);
  } else if (v.is_number_integer()) {
    out = v.get<std::int64_t>();
  } else {
    return false;
  }
  return out >= lo && out <= hi;
}

// An object key that is a whole number in lo..hi, written without sign or padding.
bool keyIn(const std::string& key, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  // Nineteen digits are the most an int64_t can hold; a 19-digit key that is still too large is
  // caught by the error code of from_chars. "07" is refused so that it can't name the same page as
  // "7".
  if (key.empty() || key.size() > 19 || (key.size() > 1 && key[0] == '0')) return false;
  const char* end = key.data() + key.size();
  auto [ptr, ec] = std::from_chars(key.data(), end, out);
  return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

struct Reader {
  std::string& why;
  // Returns false in all cases, so that a check can report and give up in one statement.
  bool fail(const std::string& field, const std::string& what) {
    why = "field '" + field + "' " + what;
    return false;
  }
  // A list of distinct whole numbers in lo..hi.
  bool numbers(const nlohmann::json& v, const std::string& field, int lo, int hi,
               std::set<int>& out) {
    if (!v.is_array()) return fail(field, "is not a list");
    // A list of distinct numbers can't be longer than its range, so 1..30 allows 30 entries.
    // Checking this first bounds the loop; a repeated number within that length simply merges in
    // the set. On failure `out` may be partly filled, so the caller must discard it.
    const auto room = static_cast<std::size_t>(static_cast<std::int64_t>(hi) - lo + 1);
    if (v.size() > room) return fail(field, "is too long");
    for (const auto& n : v) {
      std::int64_t x = 0;
      if (!wholeIn(n, lo, hi, x))
        return fail(field, "holds " + n.dump() + ", not a whole number from " + std::to_string(lo) +
                               " to " + std::to_string(hi));
      out.insert(static_cast<int>(x));
    }
    return true;
  }
  // Has three outcomes: a missing field returns true with `out` null, a wrong type returns false,
  // and an object returns true with `out` set. Callers therefore test both the result and the
  // pointer.
  bool object(const nlohmann::json& doc, const char* field, const nlohmann::json*& out) {
    out = nullptr;
    auto it = doc.find(field);
    if (it == doc.end()) return true;
    if (!it->is_object()) return fail(field, "is not an object");
    out = &*it;
    return true;
  }
};

}  // namespace

int segmentNumber(std::string_view label) {
  // A leading zero is refused, so "_0" and "_03" give 0 while "_3" gives 3. The end check below
  // also refuses trailing text such as "_3a".
  if (label.size() < 2 || label[0] != '_' || label[1] == '0') return 0;
  int n = 0;
  const char* end = label.data() + label.size();
  auto [ptr, ec] = std::from_chars(label.data() + 1, end, n);
  if (ec != std::errc() || ptr != end || !within(n, 1, kProgressMaxSegment)) return 0;
  return n;
}

void Progress::pageOpened(int page) {
  if (!within(page, 1, kProgressMaxPage)) return;
  int& n = opens_[page];
  // Stops at the largest int, as one more would overflow; it is also the largest count
  // parseProgress() accepts.
  if (n < INT32_MAX) ++n;
  changed();
}

void Progress::itemHeard(int page, std::string_view segment, int clip) {
  int n = segmentNumber(segment);
  if (!within(page, 1, kProgressMaxPage) || n == 0 || !within(clip, 0, kProgressClips - 1)) return;
  // One number holds both segment and clip: "_3" of clip 1 is stored as 3 + 1 * 100 = 103. With
  // segments 1..100 and clips 0..2 the results run from 1 to 300 without overlap. Hearing an item
  // again inserts nothing and so notifies nobody.
  if (heard_[page].insert(n + clip * kProgressMaxSegment).second) changed();
}

void Progress::quizFinished(int chapter, int score, int rounds) {
  if (!within(chapter, 1, kProgressMaxChapter) || !within(rounds, 1, kProgressMaxRounds) ||
      !within(score, 0, rounds))
    return;
  auto it = quiz_.find(chapter);
  // Compares scores alone, not shares of the rounds: after 8 of 10, a later 8 of 8 changes
  // nothing, while 9 of 12 replaces it. A first result is stored even with score 0.
  if (it != quiz_.end() && it->second.score >= score) return;
  quiz_[chapter] = {score, rounds};
  changed();
}

void Progress::letterTraced(int letter) {
  if (!within(letter, 1, kProgressLetters)) return;
  if (traced_.insert(letter).second) changed();
}

void Progress::earnStar(StarKind kind, int number) {
  if (!within(number, 1, starLimit(kind))) return;
  if (stars_[static_cast<int>(kind)].insert(number).second) changed();
}

bool Progress::hasStar(StarKind kind, int number) const {
  return stars_[static_cast<int>(kind)].contains(number);
}

void Progress::addActiveMs(double ms) {
  // A NaN or infinite value would spoil the day's sum for good, and a negative one would take time
  // away.
  if (!std::isfinite(ms) || ms <= 0) return;
  double& d = days_[today_];
  d = std::min(d + ms, kProgressMaxDayMs);
  // No listener: time passes all the time, and no screen shows it live.
}

void Progress::setToday(std::int64_t day) {
  // An equal day passes on purpose: adopt() and parseProgress() call this with the current day
  // just to drop old buckets.
  if (day < today_) return;
  today_ = day;
  // With day 100 the buckets up to 93 go and 94 to 100 stay, seven in all.
  std::erase_if(days_, [day](const auto& e) { return e.first <= day - kProgressDaysKept; });
}

int Progress::timesOpened(int page) const {
  auto it = opens_.find(page);
  return it == opens_.end() ? 0 : it->second;
}

// The reference points into the record, so it must not be kept across reset() or adopt(), which
// replace the sets.
const std::set<int>& Progress::heard(int page) const {
  auto it = heard_.find(page);
  return it == heard_.end() ? kNone : it->second;
}

std::optional<QuizBest> Progress::bestQuiz(int chapter) const {
  auto it = quiz_.find(chapter);
  if (it == quiz_.end()) return std::nullopt;
  return it->second;
}

const std::set<int>& Progress::stars(StarKind kind) const { return stars_[static_cast<int>(kind)]; }

double Progress::msThisWeek() const {
  double sum = 0;
  for (const auto& [day, ms] : days_)
    if (day > today_ - kProgressDaysKept && day <= today_) sum += ms;
  return sum;
}

bool Progress::empty() const {
  return opens_.empty() && heard_.empty() && quiz_.empty() && traced_.empty() &&
         std::all_of(std::begin(stars_), std::end(stars_),
                     [](const auto& s) { return s.empty(); }) &&
         days_.empty();
}

void Progress::reset() {
  opens_.clear();
  heard_.clear();
  quiz_.clear();
  traced_.clear();
  for (auto& s : stars_) s.clear();
  days_.clear();
  changed();
}

ProgressListener Progress::onChange(std::function<void()> listener) {
  // An empty function would throw when changed() calls it, so it gets an unattached handle
  // instead.
  if (!listener) return {};
  detail::ProgressListeners& list = *listeners_.list;
  const std::uint64_t id = list.next++;
  list.entries.emplace_back(id, std::move(listener));
  // The handle is the only thing that takes the entry out again; letting it drop at once ends the
  // listening at once.
  return ProgressListener(listeners_.list, id);
}

std::size_t Progress::listenerCount() const { return listeners_.list->entries.size(); }

void Progress::adopt(const Progress& other) {
  opens_ = other.opens_;
  heard_ = other.heard_;
  quiz_ = other.quiz_;
  traced_ = other.traced_;
  for (int k = 0; k < 3; ++k) stars_[k] = other.stars_[k];
  days_ = other.days_;
  // The later of the two days wins. If this progress is at day 100 and the other at 90, today
  // stays 100 and the adopted buckets up to day 93 are dropped.
  setToday(std::max(today_, other.today_));
  changed();
}

void Progress::changed() {
  // A listener may add another or remove any: the ones present now are
  // called, each only if it is still there when its turn comes. The list is
  // held alive, and each listener called from a copy, so that one removing
  // itself (or the progress going) while it runs frees nothing in use.
  std::shared_ptr<detail::ProgressListeners> list = listeners_.list;
  std::vector<std::uint64_t> ids;
  ids.reserve(list->entries.size());
  for (const auto& e : list->entries) ids.push_back(e.first);
  for (std::uint64_t id : ids) {
    // Looked up afresh by id, since the previous call may have moved or erased entries. With ids
    // 1, 2 and 3, if listener 1 removes 3 and adds 4, then 2 is called, 3 is skipped and 4 waits
    // for the next change.
    auto it = std::find_if(list->entries.begin(), list->entries.end(),
                           [id](const auto& e) { return e.first == id; });
    if (it == list->entries.end()) continue;
    std::function<void()> call = it->second;
    call();
  }
}

std::string Progress::format() const {
  nlohmann::json doc = nlohmann::json::object();
  doc["v"] = 1;
  nlohmann::json opens = nlohmann::json::object();
  for (const auto& [page, n] : opens_) opens[std::to_string(page)] = n;
  doc["opens"] = std::move(opens);
  nlohmann::json heard = nlohmann::json::object();
  for (const auto& [page, segs] : heard_) heard[std::to_string(page)] = segs;
  doc["heard"] = std::move(heard);
  nlohmann::json quiz = nlohmann::json::object();
  for (const auto& [chapter, best] : quiz_)
    quiz[std::to_string(chapter)] = {best.score, best.rounds};
  doc["quiz"] = std::move(quiz);
  doc["traced"] = traced_;
  nlohmann::json stars = nlohmann::json::object();
  for (StarKind k : kKinds) stars[starName(k)] = stars_[static_cast<int>(k)];
  doc["stars"] = std::move(stars);
  nlohmann::json days = nlohmann::json::object();
  // Time is summed with fractions but stored whole, because the reader refuses anything but whole
  // numbers. A full day of 86400000 rounds to itself and stays within the limit.
  for (const auto& [day, ms] : days_) days[std::to_string(day)] = std::llround(ms);
  doc["days"] = std::move(days);
  doc["today"] = today_;
  return doc.dump();
}

std::optional<Progress> parseProgress(std::string_view text, std::string& why) {
  if (text.empty()) {
    why = "empty";
    return std::nullopt;
  }
  // Checked before parsing, so an oversized text costs no parsing work.
  if (text.size() > kMaxProgressBytes) {
    why = "longer than " + std::to_string(kMaxProgressBytes) + " bytes";
    return std::nullopt;
  }
  // The JSON reader may take a NUL byte for the end of the text and read what
  // comes before it; a text with one was not written whole by this app.
  if (text.find('\0') != std::string_view::npos) {
    why = "holds a NUL byte";
    return std::nullopt;
  }
  // With exceptions off, malformed text comes back as a discarded value, which has to be tested
  // before any other use.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    why = "not JSON";
    return std::nullopt;
  }
  if (!doc.is_object()) {
    why = "not an object";
    return std::nullopt;
  }
  Reader r{why};
  auto bad = [&r](const std::string& field, const std::string& what) -> std::optional<Progress> {
    r.fail(field, what);
    return std::nullopt;
  };
  // Filled field by field and returned only at the end; a failure on the way drops it whole, so no
  // half-read record gets out.
  Progress p;
  const nlohmann::json* obj = nullptr;
  std::int64_t key = 0;
  std::int64_t x = 0;

  if (!r.object(doc, "opens", obj)) return std::nullopt;
  if (obj)
    for (const auto& [k, v] : obj->items()) {
      if (!keyIn(k, 1, kProgressMaxPage, key)) return bad("opens", "has a page '" + k + "'");
      if (!wholeIn(v, 0, INT32_MAX, x)) return bad("opens." + k, "is not a whole number from 0");
      // A count of 0 is accepted but not stored, so that empty() still means nothing was counted.
      // Empty "heard" lists are left out below for the same reason.
      if (x > 0) p.opens_[static_cast<int>(key)] = static_cast<int>(x);
    }

  if (!r.object(doc, "heard", obj)) return std::nullopt;
  if (obj)
    for (const auto& [k, v] : obj->items()) {
      if (!keyIn(k, 1, kProgressMaxPage, key)) return bad("heard", "has a page '" + k + "'");
      std::set<int> segs;
      if (!r.numbers(v, "heard." + k, 1, kProgressMaxSegment * kProgressClips, segs))
        return std::nullopt;
      if (!segs.empty()) p.heard_[static_cast<int>(key)] = std::move(segs);
    }

  if (!r.object(doc, "quiz", obj)) return std::nullopt;
  if (obj)
    for (const auto& [k, v] : obj->items()) {
      if (!keyIn(k, 1, kProgressMaxChapter, key)) return bad("quiz", "has a chapter '" + k + "'");
      std::int64_t score = 0;
      std::int64_t rounds = 0;
      // The order of these tests matters: the size comes before the indexing, and the rounds are
      // read before the score because they are its upper limit. [4, 5] passes, [6, 5] does not.
      if (!v.is_array() || v.size() != 2 || !wholeIn(v[1], 1, kProgressMaxRounds, rounds) ||
          !wholeIn(v[0], 0, rounds, score))
        return bad("quiz." + k, "is not [score, rounds] with 0 <= score <= rounds <= " +
                                    std::to_string(kProgressMaxRounds));
      p.quiz_[static_cast<int>(key)] = {static_cast<int>(score), static_cast<int>(rounds)};
    }

  if (auto it = doc.find("traced"); it != doc.end())
    if (!r.numbers(*it, "traced", 1, kProgressLetters, p.traced_)) return std::nullopt;

  if (!r.object(doc, "stars", obj)) return std::nullopt;
  if (obj)
    for (StarKind kind : kKinds)
      if (auto it = obj->find(starName(kind)); it != obj->end())
        if (!r.numbers(*it, std::string("stars.") + starName(kind), 1, starLimit(kind),
                       p.stars_[static_cast<int>(kind)]))
          return std::nullopt;

  if (auto it = doc.find("today"); it != doc.end()) {
    // The INT32_MAX limit also keeps the day arithmetic in setToday() far from overflow.
    if (!wholeIn(*it, 0, INT32_MAX, x)) return bad("today", "is not a whole number from 0");
    p.today_ = x;
  }

  if (!r.object(doc, "days", obj)) return std::nullopt;
  if (obj) {
    if (obj->size() > static_cast<std::size_t>(kProgressDaysKept))
      return bad("days", "has more than " + std::to_string(kProgressDaysKept) + " days");
    for (const auto& [k, v] : obj->items()) {
      if (!keyIn(k, 0, INT32_MAX, key)) return bad("days", "has a day '" + k + "'");
      if (!wholeIn(v, 0, static_cast<std::int64_t>(kProgressMaxDayMs), x))
        return bad("days." + k, "is not a whole number of milliseconds in a day");
      p.days_[key] = static_cast<double>(x);
    }
  }
  p.setToday(p.today_);  // days older than the week fall away
  return p;
}

}  // namespace vostrel::app
