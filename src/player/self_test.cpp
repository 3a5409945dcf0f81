/*
 * Runs a scripted sequence of clicks, page turns, full-screen toggles and one final shot as a
 * state machine that the caller polls. Each call to step performs at most one action, then sets
 * the next due time from the time passed in, so a late call delays the rest instead of bunching
 * it.
 */
#include "self_test.h"

#include <limits>
#include <utility>

namespace vostrel::player {

SelfTest::SelfTest(const Options& options, Actions actions)
    : options_(options), actions_(std::move(actions)) {}

void SelfTest::begin(double nowMs) {
  if (phase_ != Phase::NotBegun) return;
  phase_ = Phase::Click;
  dueMs_ = nowMs + options_.testAfterMs;
}

double SelfTest::dueMs() const {
  if (phase_ == Phase::NotBegun || phase_ == Phase::Done)
    return std::numeric_limits<double>::infinity();
  return dueMs_;
}

void SelfTest::step(double nowMs) {
  // In NotBegun and Done the due time is infinity, so this also returns for those phases.
  if (nowMs < dueMs()) return;
  switch (phase_) {
    case Phase::Click:
      if (clicksDone_ < options_.testClicks.size() && actions_.click)
        actions_.click(options_.testClicks[clicksDone_]);
      // With two clicks and the first at 1000, the second falls due at 1800. With no clicks
      // configured, the first pass moves straight on.
      if (++clicksDone_ < options_.testClicks.size()) {
        dueMs_ = nowMs + kClickIntervalMs;
        break;
      }
      pagesLeft_ = options_.testPages;
      fullScreenLeft_ = options_.testFullScreen;
      phase_ = pagesLeft_ + fullScreenLeft_ > 0 ? Phase::Pages : Phase::Shoot;
      dueMs_ = nowMs + (phase_ == Phase::Pages ? kClickIntervalMs : options_.testWaitMs);
      break;
    case Phase::Pages:
      if (pagesLeft_ > 0) {
        if (actions_.nextPage) actions_.nextPage();
        --pagesLeft_;
      } else {
        if (actions_.fullScreen) actions_.fullScreen();
        --fullScreenLeft_;
      }
      if (pagesLeft_ + fullScreenLeft_ == 0) {
        phase_ = Phase::Shoot;
        dueMs_ = nowMs + options_.testWaitMs;
      } else {
        dueMs_ = nowMs + kPageIntervalMs;
      }
      break;
    case Phase::Shoot:
      if (actions_.shoot) actions_.shoot();
      phase_ = Phase::Done;
      break;
    case Phase::NotBegun:
    case Phase::Done:
      break;
  }
}

}  // namespace vostrel::player
