// Recitation clips and the course of playback, on the compiled book.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app_fixture.h"
#include "brimlet.h"
#include "vostrel/app/app.h"
#include "vostrel/fakes/fakes.h"

using namespace vostrel;

namespace {

class Recitation : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    boot();
    tap("btnPlay");
    rt->advance(1200);
  }
  runtime::MovieClip* alif() { return rt->root()->clip("mcAlifBaTaSnd"); }
  // Segment k's end frame of a clip, from its definition.
  int endFrame(runtime::MovieClip* c, int k) { return c->def().endFrames.at(k - 1); }
  // Plays on until just past segment k's end frame (a loop step jumps back).
  void runToEndOf(runtime::MovieClip* c, int k) {
    int frames = endFrame(c, k) - c->currentFrame();
    for (int i = 0; i < frames && c->playing(); ++i) rt->advance(1000.0 / 60);
  }
  int count(const std::string& line) {
    auto all = rt->log().takeSinceLast();
    return static_cast<int>(std::count(all.begin(), all.end(), line));
  }
};

TEST_F(Recitation, AlphabetClipEndFramesAreTheRecordingsTiming) {
  const auto& ends = alif()->def().endFrames;
  ASSERT_EQ(ends.size(), 30u);
  EXPECT_EQ(ends.front(), 140);
  EXPECT_EQ(ends[12], 2267);
  EXPECT_EQ(ends.back(), 5477);
  EXPECT_DOUBLE_EQ(rt->frameRate(), 60);
  // Every voice ends before its segment's end frame.
  const auto& d = alif()->def();
  for (size_t k = 0; k < d.voices.size(); ++k) EXPECT_LT(d.voices[k].to, ends[k]) << k;
}

TEST_F(Recitation, GuardedLoopRestsOnTheGamePageOnly) {
  struct Case {
    int page;
    bool looping;
    bool playsOn;  // loops back to FRAME_STR
    bool atRest;   // on frame 1
  } cases[] = {{5, true, false, true},
               {5, false, false, false},
               {7, true, true, false},
               {7, false, false, false}};
  ASSERT_EQ(book()->frameOfLabel(app::Brimlet::GAME_LABEL), 5);
  for (const auto& c : cases) {
    book()->gotoAndStop(c.page);
    app::Brimlet::LOOPING = c.looping;
    app::Brimlet::FRAME_STR = "_4";
    alif()->gotoAndPlay("_3");  // cards start it without setting FRAME_STR
    runToEndOf(alif(), 3);
    rt->advance(1000.0 / 60);
    EXPECT_EQ(alif()->playing(), c.playsOn) << c.page << c.looping;
    EXPECT_EQ(alif()->currentFrame() == 1, c.atRest) << c.page << c.looping;
    if (c.playsOn) {
      EXPECT_GE(alif()->currentFrame(), alif()->frameOfLabel("_4"));
    }
    alif()->gotoAndStop(1);
  }
}

// The alphabet clip reads on the reader, over whatever page is open (the
// game's cards, the letter boards): its items are never the page's, so they
// neither stand in for a page item nor earn a page its star.
TEST_F(Recitation, AlphabetClipItemsNeverEarnThePageItsStar) {
  app::Progress& progress = app::Brimlet::getInstance()->progress();
  app::Brimlet::LOOPING = false;
  // Page 15 with every item heard but the first clip's eleventh; page 16 and
  // the game's page 5 have no recitation clip of their own.
  book()->gotoAndStop(15);
  auto* first = book()->clip("mcSound1");
  auto* second = book()->clip("mcSound2");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(first->def().endFrames.size(), 11u);
  for (int k = 1; k <= 10; ++k) progress.itemHeard(15, "_" + std::to_string(k), 0);
  for (size_t k = 1; k <= second->def().endFrames.size(); ++k)
    progress.itemHeard(15, "_" + std::to_string(k), 1);
  for (int page : {15, 16, 5}) {
    book()->gotoAndStop(page);
    for (int k : {11, 1, 30}) {
      alif()->gotoAndPlay("_" + std::to_string(k));
      runToEndOf(alif(), k);
      rt->advance(1000.0 / 60);
    }
    EXPECT_FALSE(progress.hasStar(app::StarKind::Page, page)) << page;
    EXPECT_TRUE(progress.heard(page).contains(2 * app::kProgressMaxSegment + 11)) << page;
  }
  EXPECT_FALSE(progress.heard(15).contains(11));
  // The page's own item, heard to its end, earns it.
  book()->gotoAndStop(15);
  first = book()->clip("mcSound1");
  first->gotoAndPlay("_11");
  runToEndOf(first, 11);
  rt->advance(1000.0 / 60);
  EXPECT_TRUE(progress.hasStar(app::StarKind::Page, 15));
}

TEST_F(Recitation, SilencingLoopRepeatsFromFrameStrAndPauseStopsTheRepeat) {
  tap("mcCon.clip.mcChaptersBtn.btn1");
  rt->advance(200);
  rt->log().takeSinceLast();
  tap("mcCon.clip.pad.mcBtnCon.btn4");
  auto* clip = book()->clip("mcSound1");
  EXPECT_EQ(count("voice start xcxc _4"), 1);
  EXPECT_TRUE(at("btnPause")->visible());
  runToEndOf(clip, 4);
  // The rewind inside the end action never leaves the clip at rest, and the
  // repeat shows the pause button again.
  EXPECT_TRUE(clip->playing());
  EXPECT_EQ(clip->currentLabel(), "_4");
  EXPECT_TRUE(at("btnPause")->visible());
  EXPECT_EQ(count("voice start xcxc _4"), 1);
  // A second repeat too; then pause ends the repeats.
  runToEndOf(clip, 4);
  EXPECT_TRUE(clip->playing());
  EXPECT_TRUE(at("btnPause")->visible());
  tap("btnPause");
  EXPECT_FALSE(clip->playing());
  EXPECT_EQ(clip->currentFrame(), 1);
  EXPECT_FALSE(at("btnPause")->visible());
  // A stale loop target the clip lacks: it stays where the end action left
  // it, and no pause button shows for a repeat that never started.
  tap("mcCon.clip.pad.mcBtnCon.btn4");
  app::Brimlet::FRAME_STR = "_1_2";
  runToEndOf(clip, 4);
  EXPECT_FALSE(clip->playing());
  EXPECT_FALSE(at("btnPause")->visible());
}

TEST_F(Recitation, PauseLeavesLoopAndLabelAsTheyWere) {
  EXPECT_EQ(app::Brimlet::FRAME_STR, "_1");  // before any starter
  tap("mcCon.clip.mcChaptersBtn.btn1");
  rt->advance(200);
  tap("mcCon.clip.pad.mcBtnCon.btn7");
  tap("btnPause");
  EXPECT_FALSE(at("btnPause")->visible());
  EXPECT_EQ(book()->clip("mcSound1")->currentFrame(), 1);
  EXPECT_EQ(app::Brimlet::FRAME_STR, "_7");
  EXPECT_TRUE(app::Brimlet::LOOPING);
}

TEST_F(Recitation, PageFortyFourSilencesButKeepsThePauseButton) {
  tap("mcCon.clip.mcChaptersBtn.btn1");
  rt->advance(200);
  tap("mcCon.clip.pad.mcBtnCon.btn1");
  ASSERT_TRUE(at("btnPause")->visible());
  rt->log().takeSinceLast();
  book()->gotoAndStop(44);
  EXPECT_TRUE(at("btnPause")->visible());
  EXPECT_GE(count("stopall"), 1);
  book()->gotoAndStop(45);
  EXPECT_FALSE(at("btnPause")->visible());
}

TEST_F(Recitation, LeavingTheReaderWithTheLoopOffTurnsItOnAgain) {
  tap("mcLoop");
  rt->advance(50);
  ASSERT_FALSE(app::Brimlet::LOOPING);
  tap("btnBack");
  rt->advance(100);
  tap("btnPlay");
  rt->advance(100);
  EXPECT_TRUE(app::Brimlet::LOOPING);
  EXPECT_EQ(rt->root()->clip("mcLoop")->currentFrame(), 1);
}

}  // namespace
