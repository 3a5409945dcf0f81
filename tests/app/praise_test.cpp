// Praise: the voices take turns, the burst plays once and goes, and the
// switch silences both.
#include "ui/praise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "constants.h"

using namespace vostrel;
using app::Praise;

namespace {

// Calls Praise::play directly on the root and checks its two effects: the sound starts in the
// runtime's log and the PraiseBurst clip on the stage. Time moves only through advance, so bursts
// started without one between them overlap.
class PraiseTest : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    boot();
    // Drops what booting logged, so soundStarts sees only the test's own sounds.
    rt->log().takeSinceLast();
  }
  std::vector<std::string> soundStarts() {
    std::vector<std::string> out;
    // Reading uses the lines up: a second call returns only later starts.
    for (const auto& l : rt->log().takeSinceLast())
      if (l.rfind("sound start", 0) == 0) out.push_back(l);
    return out;
  }
  runtime::DisplayObject* burst() { return at("PraiseBurst"); }
};

TEST_F(PraiseTest, VoicesTakeTurnsAndEachBurstRemovesItself) {
  double first = Praise::play(*rt->root(), 375, 600);
  EXPECT_EQ(first, rt->library().find("v_praise_1")->sound.durationMs);
  ASSERT_NE(burst(), nullptr);
  EXPECT_FALSE(burst()->mouseEnabled()) << "a burst over a tile must not take its taps";
  EXPECT_EQ(burst()->x(), 375);
  rt->advance(2000);
  EXPECT_EQ(burst(), nullptr);
  Praise::play(*rt->root(), 375, 600);
  Praise::play(*rt->root(), 375, 600);
  // Two voices in turn, so the third play wraps round to the first.
  EXPECT_EQ(soundStarts(),
            (std::vector<std::string>{"sound start v_praise_1", "sound start v_praise_2",
                                      "sound start v_praise_1"}));
  rt->advance(2000);
  EXPECT_EQ(burst(), nullptr) << "two bursts at once both go";
}

TEST_F(PraiseTest, SwitchedOffSaysAndShowsNothing) {
  app::Constants::practicePraise = false;
  EXPECT_EQ(Praise::play(*rt->root(), 375, 600), 0);
  // Restored before the remaining checks, as the flag is static and would silence later tests.
  app::Constants::practicePraise = true;
  EXPECT_TRUE(soundStarts().empty());
  EXPECT_EQ(burst(), nullptr);
}

}  // namespace
