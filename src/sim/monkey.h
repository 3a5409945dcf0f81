// The monkey: a seeded, repeatable stream of random user actions against the
// app on the headless driver, with the app's invariants checked after every
// action. The stream depends only on its own seed, not on the app's.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "driver.h"

namespace vostrel::sim {

struct MonkeyOptions {
  std::uint64_t seed = 1;
  std::uint64_t events = 1000;
  // Relative weight of long waits (up to 5 s) among the actions; lower it to
  // make runs under sanitizers quicker without losing the other actions.
  int longWaitWeight = 2;
  // A step (one action and its checks) taking longer than this fails the run.
  double stepLimitSeconds = 5.0;
  // A simulated day: each event is one action and then idle time to the end
  // of its minute, so that 1440 events are 24 hours of the app left open.
  bool minutePerEvent = false;
  // Ordinary events run first on a simulated day, not counted in its blocks.
  std::uint64_t warmupEvents = 20000;
  // Print a line with the CPU time, wall time and resident memory of every
  // block of this many events (0: never).
  std::uint64_t blockEvents = 0;
  // Soak checks over the blocks (0: off). A block whose CPU time is more
  // than maxBlockRatio times the first block's fails the run, and so does
  // a block's median resident memory (sampled every 1 000 events) more than
  // maxGrowthMb above the first block's (the warm-up: caches and pools filled).
  double maxBlockRatio = 0;
  double maxGrowthMb = 0;
};

// Runs the monkey on the app started with `driverOptions`. Returns kExitOk
// when every invariant held; otherwise writes the seed, the event's index,
// the event and the broken invariant to `err` and returns kExitExpectFailed
// (kExitError when the app cannot start).
int runMonkey(const Options& driverOptions, const MonkeyOptions& monkey, std::ostream& out,
              std::ostream& err);

}  // namespace vostrel::sim
