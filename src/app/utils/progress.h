// What the child has done, counted by the app as it happens: pages opened,
// items heard to their end, quizzes finished, letters traced, stars earned
// and the time spent, by day. The parents' page reads it; screens that show
// stars listen for its changes. It is kept beside the resume state where
// resume is on, and read back through formatProgress/parseProgress, which
// bound every field, so that a stored record can never grow without limit or
// put a number out of range into the app.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::app {

// A page whose items were all heard or whose game was won; a chapter's quiz;
// a traced letter (1..30).
enum class StarKind { Page, Quiz, Trace };

// The limits a kept record is held to, far above the book's own numbers.
inline constexpr int kProgressMaxPage = 200;
inline constexpr int kProgressMaxSegment = 100;  // "_1" .. "_100" of one recitation clip
inline constexpr int kProgressClips = 3;         // recitation clips a page may read from
inline constexpr int kProgressMaxChapter = 50;
inline constexpr int kProgressMaxRounds = 100;
inline constexpr int kProgressLetters = 30;
inline constexpr int kProgressDaysKept = 7;  // "this week": today and the six days before
inline constexpr double kProgressMaxDayMs = 86'400'000;
// A kept progress text longer than this is not read at all.
inline constexpr std::size_t kMaxProgressBytes = 32768;

struct QuizBest {
  int score = 0;
  int rounds = 0;
};

namespace detail {
struct ProgressListeners;
}

// A listener's place among the progress's listeners: while it is held the
// listener is called after every change; remove() or the handle's end takes
// it away, so a screen that holds one is never called once it has gone. The
// handle may outlive the progress it listens to.
class ProgressListener {
 public:
  ProgressListener() = default;
  ProgressListener(ProgressListener&& other) noexcept;
  ProgressListener& operator=(ProgressListener&& other) noexcept;
  ProgressListener(const ProgressListener&) = delete;
  ProgressListener& operator=(const ProgressListener&) = delete;
  ~ProgressListener();

  void remove();
  bool listening() const;

 private:
  friend class Progress;
  ProgressListener(std::weak_ptr<detail::ProgressListeners> list, std::uint64_t id)
      : list_(std::move(list)), id_(id) {}
  std::weak_ptr<detail::ProgressListeners> list_;
  std::uint64_t id_ = 0;
};

class Progress {
 public:
  // Counting. Numbers outside the limits above are ignored: a caller's slip
  // never grows the record.
  void pageOpened(int page);
  // Segment label "_N" of the page's recitation clip `clip` (0 the first,
  // 1 the second, 2 the alphabet clip): kept as N + 100 * clip.
  void itemHeard(int page, std::string_view segment, int clip = 0);
  void quizFinished(int chapter, int score, int rounds);  // keeps the best score
  void letterTraced(int letter);                          // 1..30
  void earnStar(StarKind kind, int number);               // idempotent
  bool hasStar(StarKind kind, int number) const;
  // Time spent, added to today's bucket; only the last kProgressDaysKept days are kept.
  void addActiveMs(double ms);
  // The day the time goes to, as days since a fixed moment (the host's
  // calendar); days never go back, and older buckets fall away.
  void setToday(std::int64_t day);

  // Reading, for the parents' page.
  int timesOpened(int page) const;
  const std::map<int, int>& pagesOpened() const { return opens_; }
  // The segments of `page` heard to their end, by number ("_3" of the first
  // clip is 3, of the second 103).
  const std::set<int>& heard(int page) const;
  std::optional<QuizBest> bestQuiz(int chapter) const;
  const std::set<int>& lettersTraced() const { return traced_; }
  const std::set<int>& stars(StarKind kind) const;
  // Milliseconds spent today and in the six days before.
  double msThisWeek() const;
  std::int64_t today() const { return today_; }
  bool empty() const;

  // Everything counted is forgotten (the day stays); listeners are told.
  void reset();
  // `listener` is called after every change that alters what is counted,
  // for as long as the returned handle is held.
  [[nodiscard]] ProgressListener onChange(std::function<void()> listener);
  // How many listeners are held now.
  std::size_t listenerCount() const;

  // Takes over what `other` counted; the listeners and today stay as they are.
  void adopt(const Progress& other);

  // The record as a compact JSON text, and back. Reading replaces everything
  // counted; a listener is not called by it.
  std::string format() const;
  friend std::optional<Progress> parseProgress(std::string_view text, std::string& why);

 private:
  void changed();

  std::map<int, int> opens_;            // page -> times opened
  std::map<int, std::set<int>> heard_;  // page -> segment numbers heard
  std::map<int, QuizBest> quiz_;        // chapter -> best
  std::set<int> traced_;
  std::set<int> stars_[3];
  std::map<std::int64_t, double> days_;  // day -> milliseconds
  std::int64_t today_ = 0;
  // The listeners belong to this progress alone: a copy starts with none,
  // and an assignment leaves the ones present.
  struct Listeners {
    Listeners();
    Listeners(const Listeners&) : Listeners() {}
    // Assigning keeps this progress's own listeners, so assigning to itself
    // changes nothing either.
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
    Listeners& operator=(const Listeners&) { return *this; }
    std::shared_ptr<detail::ProgressListeners> list;
  } listeners_;
};

// The progress in `text`; nothing, with the reason (naming the field) in
// `why`, when it is not a JSON object of the fields formatProgress writes or
// any of them is of the wrong type or outside its limits. Missing fields are
// empty, so an older record reads.
std::optional<Progress> parseProgress(std::string_view text, std::string& why);

// The segment number of a label "_N" with N from 1 to kProgressMaxSegment, else 0.
int segmentNumber(std::string_view label);

}  // namespace vostrel::app
