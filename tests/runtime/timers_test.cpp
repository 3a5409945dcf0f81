// Timers and tweens on the runtime clock, interleaved with frame ticks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_library.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::testing {
namespace {

using runtime::Ease;
using runtime::TweenProp;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The dot's span covers all 100 frames, so one instance stays in place however far the clock plays
// and a pointer to it isn't replaced by a frame change.
std::string clockLibrary(int frameRate) {
  return R"({"frameRate": )" + std::to_string(frameRate) + R"(, "symbols": {
    "dot": {"kind": "clip"},
    "clock": {"kind": "clip", "class": "Clock", "frames": 100, "children": [
      {"name": "dot", "symbol": "dot", "from": 1, "to": 100}]}}})";
}

class Timers : public ::testing::Test {
 protected:
  Timers() : h(clockLibrary(10)) {
    // The class must be linked before start() builds the clip. The take() below then drops "Clock
    // construct" and "Clock 1", so a test's first frame record is "Clock 2".
    h.scripted("Clock");
    clock = h.rt.start("clock");
    dot = clock->getChildByName("dot");
    h.take();
  }
  // Writes to the same log as the frame scripts, which lets one list show how timers and frames
  // interleave.
  std::function<void()> note(const std::string& what) {
    return [this, what] { h.log.push_back(what); };
  }

  Harness h;
  runtime::MovieClip* clock = nullptr;
  runtime::DisplayObject* dot = nullptr;
};

TEST_F(Timers, RunInTimeOrderWithFramesAndBeforeAFrameDueWithThem) {
  h.rt.setTimeout(nullptr, 150, note("t150"));
  h.rt.setTimeout(nullptr, 200, note("t200 first"));
  h.rt.setTimeout(nullptr, 200, note("t200 second"));
  h.rt.setInterval(nullptr, 100, note("every 100"));
  h.rt.advance(300);
  // Ticks fall at 100, 200 and 300 ms. At 200 ms both timeouts run in the order they were set,
  // then the interval, and the frame comes last.
  EXPECT_THAT(h.take(), ElementsAre("every 100", "Clock 2", "t150", "t200 first", "t200 second",
                                    "every 100", "Clock 3", "every 100", "Clock 4"));
  EXPECT_EQ(h.rt.now(), 300);
  EXPECT_EQ(h.rt.tickCount(), 3u);
}

TEST(TimersAtAwkwardRates, TimerDueWithAFrameRunsFirst) {
  // At 24 frames a second, frame times are not whole numbers of ms; a
  // timer set from a script for one second later is due with tick 25.
  Harness h(clockLibrary(24));
  h.scripted("Clock", [](ScriptedClip& c, int frame) {
    // Frame 2 is reached by tick 1 at about 41.67 ms, so the timer is due at about 1041.67 ms.
    // That is tick 25, which shows frame 26.
    if (frame == 2) c.runtime()->setTimeout(nullptr, 1000, [&c] { c.log().push_back("timer"); });
  });
  h.rt.start("clock");
  h.frames(1);
  h.take();
  h.frames(24);
  Log log = h.take();
  // Stops the test on a short log, where size() - 2 would wrap round.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "timer");
  EXPECT_EQ(log.back(), "Clock 26");
  // Whole-ms coincidences as well: 125 ms is tick 3.
  h.rt.setTimeout(nullptr, 125, [&] { h.log.push_back("timer"); });
  h.frames(3);
  EXPECT_THAT(h.take(), ElementsAre("Clock 27", "Clock 28", "timer", "Clock 29"));
}

TEST_F(Timers, OwnedByADestroyedObjectNeverFire) {
  // Keeps the object in memory after destroy(), so the timers have to end through the destroy
  // itself and not through the object's deletion.
  auto hold = dot->self();
  int fired = 0;
  h.rt.setTimeout(dot, 100, [&] { ++fired; });
  h.rt.setInterval(dot, 50, [&] { ++fired; });
  auto timer = h.rt.makeTimer(dot, 50, 0);
  timer->onTimer = [&] { ++fired; };
  timer->start();
  EXPECT_EQ(h.rt.counts().timers, 3);
  dot->destroy();
  h.rt.advance(500);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(h.rt.counts().timers, 0);
}

TEST_F(Timers, CancelledInsideItsOwnCallback) {
  int ticks = 0, other = 0;
  runtime::TimerId self = 0, later = 0;
  // The id is captured by reference because it is assigned only once setInterval returns. The
  // second run, at 200 ms, cancels both this interval and the timeout due at 250 ms.
  self = h.rt.setInterval(nullptr, 100, [&] {
    if (++ticks == 2) {
      h.rt.cancelTimer(self);
      h.rt.cancelTimer(later);  // not yet due
    }
  });
  later = h.rt.setTimeout(nullptr, 250, [&] { ++other; });
  h.rt.advance(1000);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(h.rt.counts().timers, 0);
}

TEST_F(Timers, TimerObjectCountsRepeatsAndCompletesOnce) {
  auto timer = h.rt.makeTimer(nullptr, 100, 3);
  int ticks = 0, done = 0;
  timer->onTimer = [&] { ++ticks; };
  timer->onComplete = [&] {
    ++done;
    // The count already includes the last repeat when completion is reported.
    EXPECT_EQ(timer->currentCount(), 3);
  };
  timer->start();
  EXPECT_TRUE(timer->running());
  h.rt.advance(250);
  EXPECT_EQ(ticks, 2);
  h.rt.advance(1000);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(timer->running());

  // Reset and start again: a fresh count of three.
  timer->reset();
  timer->start();
  h.rt.advance(1000);
  EXPECT_EQ(ticks, 6);
  EXPECT_EQ(done, 2);
}

TEST_F(Timers, TimerObjectStoppedOrDroppedInItsCallbackFiresNoMore) {
  // A repeat count of 0 sets no limit, so only stop() or dropping the timer ends it.
  auto forever = h.rt.makeTimer(nullptr, 100, 0);
  int ticks = 0;
  forever->onTimer = [&] {
    if (++ticks == 4) forever->stop();
  };
  forever->start();
  h.rt.advance(1000);
  EXPECT_EQ(ticks, 4);

  auto dropped = h.rt.makeTimer(nullptr, 100, 0);
  int dropTicks = 0;
  // The capture is by reference; a copy of the pointer held in the timer's own callback would keep
  // the timer alive.
  dropped->onTimer = [&] {
    ++dropTicks;
    dropped.reset();  // the last reference goes inside the callback
  };
  dropped->start();
  h.rt.advance(1000);
  EXPECT_EQ(dropTicks, 1);
  EXPECT_EQ(h.rt.counts().timers, 0);
}

TEST_F(Timers, TweenEndsExactlyAndCompletesOnce) {
  dot->setX(0.2);
  dot->setAlpha(0.3);
  int done = 0;
  h.rt.tween(dot, {{TweenProp::X, 0.9}, {TweenProp::Alpha, 0.85}}, 300, Ease::Linear,
             [&] { ++done; });
  EXPECT_TRUE(h.rt.tweening(dot));
  h.frames(2);
  // Two ticks of 100 ms are two thirds of the 300 ms, which puts x at about 0.667.
  EXPECT_NEAR(dot->x(), 0.2 + 0.7 * 2 / 3, 1e-9);
  EXPECT_EQ(done, 0);
  h.frames(1);
  // Compared without tolerance: the tween must land on the given end value, with no rounding left
  // from interpolation.
  EXPECT_EQ(dot->x(), 0.9);
  EXPECT_EQ(dot->alpha(), 0.85);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(h.rt.tweening(dot));
  h.frames(5);
  EXPECT_EQ(done, 1);

  for (Ease e : {Ease::ExpoOut, Ease::ElasticIn, Ease::BackOut}) {
    dot->setY(1);
    // The 250 ms end between ticks, so the third tick, at 300 ms, must clamp to the target. The
    // start value replaces y at once, before any tick.
    h.rt.tweenFromTo(dot, TweenProp::Y, 0.3, 0.9, 250, e);
    EXPECT_EQ(dot->y(), 0.3);
    h.frames(3);
    EXPECT_EQ(dot->y(), 0.9);
  }
}

TEST_F(Timers, TweenOnADestroyedObjectIsDroppedWithoutCompletion) {
  auto hold = dot->self();  // the test tweens it again after it was destroyed
  int done = 0;
  h.rt.tween(dot, {{TweenProp::Scale, 3}}, 300, Ease::QuadOut, [&] { ++done; });
  h.frames(1);
  dot->destroy();
  // Checked before time moves on, so destroy() itself must remove the tween.
  EXPECT_EQ(h.rt.counts().tweens, 0);
  h.frames(5);
  EXPECT_EQ(done, 0);
  // An id of 0 means that no tween was made.
  EXPECT_EQ(h.rt.tween(dot, {{TweenProp::X, 1}}, 100, Ease::Linear, [&] { ++done; }), 0u);
}

}  // namespace
}  // namespace vostrel::testing
