// The player's self-test (--test-shot): once the first frame is on screen it
// waits, clicks a stage point, turns pages and toggles full screen by key,
// waits again, has the
// window shot and ends. It only decides what is due when; the player does
// the clicking, the paging and the shot.
#pragma once

#include <functional>

#include "options.h"

namespace vostrel::player {

class SelfTest {
 public:
  struct Actions {
    std::function<void(const StagePoint&)> click;  // a left click at a stage point
    std::function<void()> nextPage;                // the page-down key
    std::function<void()> shoot;                   // writes the window to the shot file
    std::function<void()> fullScreen;              // the F11 key
  };

  // Turning pages one after the other, the time between two.
  static constexpr double kPageIntervalMs = 400;
  // Between two clicks, and from the last click to the first page: time for
  // what the click started to settle.
  static constexpr double kClickIntervalMs = 2 * kPageIntervalMs;

  SelfTest(const Options& options, Actions actions);

  // The first frame was drawn at `nowMs` (the player's clock).
  void begin(double nowMs);
  // When the next step is due; infinity before `begin` and once done.
  double dueMs() const;
  // Takes the step due at `nowMs`, if any.
  void step(double nowMs);
  // The shot has been taken: the player may quit.
  bool done() const { return phase_ == Phase::Done; }

 private:
  enum class Phase { NotBegun, Click, Pages, Shoot, Done };
  Options options_;
  Actions actions_;
  Phase phase_ = Phase::NotBegun;
  double dueMs_ = 0;
  size_t clicksDone_ = 0;
  int pagesLeft_ = 0;
  int fullScreenLeft_ = 0;  // F11 presses after the pages, as far apart
};

}  // namespace vostrel::player
