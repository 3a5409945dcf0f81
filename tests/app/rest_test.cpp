// At rest nothing redraws: once a reading has ended (the loop switch off),
// the host is told there is nothing to do until input, and a second of a
// host's frames draws nothing. A phone's battery pays for every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app_fixture.h"
#include "brimlet.h"

namespace vostrel {
namespace {

class AtRest : public testing::AppFixture {
 protected:
  // What a host's loop does over `ms`: sleeps until the runtime's next wake,
  // advances to it and draws when something changed. Returns the frames
  // drawn.
  int framesDrawnOver(double ms) {
    const double end = rt->now() + ms;
    std::uint64_t drawn = rt->revision();
    int frames = 0;
    while (true) {
      const double wake = rt->nextWakeMs();
      if (!std::isfinite(wake) || wake > end) break;
      rt->advance(std::max(0.0, wake - rt->now()) + 0.001);
      if (rt->revision() != drawn) {
        ++frames;
        drawn = rt->revision();
      }
    }
    return frames;
  }
};

TEST_F(AtRest, AfterOneReadingWithTheLoopOffNothingRedraws) {
  struct Case {
    int page;
    const char* item;
  } cases[] = {{2, "mcCon.clip.pad.mcBtnCon.btn2"},      // a pad's letter, its ring on the clip
               {7, "mcCon.clip.pad.btnCon1.btn3"},       // a pad of two recitation clips
               {6, "mcCon.clip.m4.mcRandomAlim.tile1"},  // a board's tile, its ring drawn by code
               {12, "mcCon.clip.pad.btnRow1_2"}};        // a row read tile by tile
  for (const auto& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    makeRuntime();
    boot();
    enterReader();
    book()->gotoAndStop(c.page);
    rt->advance(1000);
    if (app::Brimlet::LOOPING) tap("mcLoop");
    rt->advance(1000);
    ASSERT_FALSE(app::Brimlet::LOOPING);
    tap(c.item);
    rt->advance(200);
    EXPECT_GT(framesDrawnOver(500), 0);  // the reading moves
    rt->advance(30000);                  // long enough for any reading to end
    EXPECT_EQ(framesDrawnOver(1000), 0);
    EXPECT_TRUE(std::isinf(rt->nextWakeMs())) << "next wake at " << rt->nextWakeMs() - rt->now();
  }
}

}  // namespace
}  // namespace vostrel
