// What the runtime does with the platform a host attaches: time from its
// clock, and the app's services passed through (none when the host gave
// none).
#include <gtest/gtest.h>

#include "test_library.h"
#include "vostrel/fakes/fakes.h"
#include "vostrel/platform/services.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::testing {
namespace {

constexpr const char* kLibrary = R"({"frameRate": 10, "symbols": {
  "main": {"kind": "clip", "class": "Main", "frames": 5}}})";

TEST(Platform, TimeFollowsTheAttachedClockAndNeverGoesBack) {
  Harness h(kLibrary);
  fakes::FakeClock clock;
  h.rt.attach({.sound = &h.backend, .clock = &clock});
  h.scripted("Main");
  h.rt.start("main");
  int fired = 0;
  h.rt.setTimeout(nullptr, 200, [&] { ++fired; });

  clock.set(250);
  h.rt.advanceToClock();
  EXPECT_DOUBLE_EQ(h.rt.now(), 250);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(h.rt.tickCount(), 2u);  // frames at 100 and 200 ms

  clock.set(100);  // a clock behind the runtime changes nothing
  h.rt.advanceToClock();
  EXPECT_DOUBLE_EQ(h.rt.now(), 250);

  h.rt.attach({.sound = &h.backend});  // without a clock only advance moves time
  clock.set(900);
  h.rt.advanceToClock();
  EXPECT_DOUBLE_EQ(h.rt.now(), 250);
}

// The voices on the stage reach the backend in display order, as the files
// that would play (the slow variant when that is chosen), once per change,
// after the sounds the app expects next (each file once, unknown names left out).
TEST(Platform, TheStageVoicesAreHandedToTheBackendToPrepare) {
  Harness h(R"({"frameRate": 10, "symbols": {
      "vA": {"kind": "sound", "file": "a.opus", "duration": 100},
      "vA_slow": {"kind": "sound", "file": "a_slow.opus", "duration": 140},
      "vB": {"kind": "sound", "file": "b.opus", "duration": 100},
      "vC": {"kind": "sound", "file": "c.opus", "duration": 100},
      "first": {"kind": "clip", "frames": 3, "voices": [{"sound": "vA", "from": 1, "to": 2}]},
      "second": {"kind": "clip", "frames": 3, "voices": [{"sound": "vB", "from": 1, "to": 2},
                                                          {"sound": "vA", "from": 3, "to": 3}]},
      "page": {"kind": "clip", "children": [{"name": "one", "symbol": "first"},
                                            {"name": "two", "symbol": "second"}]}}})");
  h.rt.start("page");
  h.rt.prepareStageSounds();
  h.rt.prepareStageSounds();  // nothing changed: not handed again
  h.rt.sound().setVariant("slow");
  h.rt.prepareStageSounds();
  h.rt.prepareStageSounds({"vC", "vB", "nothing"});
  using Files = std::vector<std::string>;
  EXPECT_EQ(h.backend.prepared,
            (std::vector<Files>{Files{"a.opus", "b.opus"}, Files{"a_slow.opus", "b.opus"},
                                Files{"c.opus", "b.opus", "a_slow.opus"}}));
}

TEST(Platform, ServicesArePassedThroughOrEmpty) {
  Harness h(kLibrary);
  EXPECT_EQ(h.rt.services().ads, nullptr);
  EXPECT_EQ(h.rt.services().browser, nullptr);

  runtime::EventLog log;
  fakes::FakePlatform fakes(&log, ".");
  h.rt.attach({.sound = &h.backend, .services = &fakes.services()});
  EXPECT_EQ(h.rt.services().ads, &fakes.ads());
  EXPECT_EQ(h.rt.services().browser, &fakes.browser());
}

}  // namespace
}  // namespace vostrel::testing
