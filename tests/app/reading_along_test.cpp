// Reading along on the compiled book: a row read item after item, the set
// number of repeats, and the slow voices.
#include "clips/reading_along.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "brimlet.h"

using namespace vostrel;
using app::Brimlet;
using app::ReadingAlong;

namespace {

constexpr double kFrame = 1000.0 / 60;

class ReadingAlongTest : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    boot();
    tap("btnPlay");
    rt->advance(1200);
  }
  void openPage(int page) {
    book()->gotoAndStop(page);
    rt->advance(300);
    rt->log().takeSinceLast();
  }
  runtime::MovieClip* sound1() { return book()->clip("mcSound1"); }
  // Plays until the clip arrives at `frame` (or stops); false if it never does.
  bool runTo(runtime::MovieClip* c, int frame) {
    for (int i = 0; i < 20000; ++i) {
      if (c->currentFrame() == frame) return true;
      if (!c->playing()) return false;
      rt->advance(kFrame);
    }
    return false;
  }
  std::vector<std::string> voiceStarts() {
    std::vector<std::string> out;
    for (const auto& l : rt->log().takeSinceLast())
      if (l.rfind("voice start", 0) == 0) out.push_back(l);
    return out;
  }
  double cx(runtime::DisplayObject* o) {
    double x, y;
    o->stageCentre(x, y);
    return x;
  }
};

// Every item of the row in turn, the ring on its tile for the whole segment;
// at the row's end a breath, then the row again while the loop switch is on.
TEST_F(ReadingAlongTest, RowReadsItsItemsInOrderWithTheRingOnEachTile) {
  openPage(12);
  auto* control = dynamic_cast<runtime::MovieClip*>(at("mcCon.clip.pad.btnRow1_2"));
  ASSERT_NE(control, nullptr);
  std::vector<int> items;
  {
    std::istringstream in(control->def().data.at("labels"));
    for (std::string l; in >> l;) items.push_back(std::stoi(l.substr(1)));
  }
  ASSERT_GE(items.size(), 3u);
  tap("mcCon.clip.pad.btnRow1_2");
  EXPECT_EQ(control->currentFrame(), 2) << "the control shows its row is read";
  auto* clip = sound1();
  const auto& ends = clip->def().endFrames;
  std::vector<std::string> expected;
  for (int k : items) {
    std::string label = "_" + std::to_string(k);
    expected.push_back("voice start zabar_snd " + label);
    std::string tile = "mcCon.clip.pad.btnCon1.btn" + std::to_string(k);
    ASSERT_EQ(clip->currentLabel(), label);
    EXPECT_EQ(Brimlet::FRAME_STR, label);
    EXPECT_NEAR(cx(clip->children().at(0).get()), cx(at(tile)), 2.0) << k;
    // The end frame's action moves on at once: the frame before it is the last
    // the segment shows.
    ASSERT_TRUE(runTo(clip, ends[k - 1] - 1)) << k;
    EXPECT_NEAR(cx(clip->children().at(0).get()), cx(at(tile)), 2.0)
        << "the ring stays to the segment's end " << k;
    rt->advance(kFrame);
  }
  EXPECT_EQ(voiceStarts(), expected);
  // The breath: still at the last end frame, silent, the pause button up.
  EXPECT_FALSE(clip->playing());
  EXPECT_EQ(clip->currentFrame(), ends[items.back() - 1]);
  EXPECT_TRUE(at("btnPause")->visible());
  rt->advance(ReadingAlong::kRowBreathMs - 50);
  EXPECT_TRUE(voiceStarts().empty());
  rt->advance(100);
  EXPECT_EQ(voiceStarts(), std::vector<std::string>{expected.front()});
}

// The second set's rows read on mcSound2; the first page's rows move its
// highlight clip along with the recitation clip.
TEST_F(ReadingAlongTest, RowsOfEachSetReadTheirOwnClip) {
  struct Case {
    int page;
    const char* control;
    const char* clip;
    const char* highlight;  // the pad's highlight clip, if it has one
  } cases[] = {{8, "btnRow1_1", "mcSound1", nullptr},
               {8, "btnRow2_1", "mcSound2", nullptr},
               {2, "btnRow1_2", "mcSound1", "mcCon.clip.pad.mcIndicator"}};
  for (const auto& c : cases) {
    openPage(c.page);
    std::string path = std::string("mcCon.clip.pad.") + c.control;
    auto* control = dynamic_cast<runtime::MovieClip*>(at(path));
    ASSERT_NE(control, nullptr) << path;
    std::istringstream in(control->def().data.at("labels"));
    std::string first, second;
    in >> first >> second;
    // Scrolled up where the control stands below the bar.
    double x, y;
    control->stageCentre(x, y);
    if (y > 1000) at("mcCon.clip")->setY(at("mcCon.clip")->y() - (y - 600));
    tap(path);
    auto* clip = book()->clip(c.clip);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->currentLabel(), first) << path;
    ASSERT_TRUE(runTo(clip, clip->frameOfLabel(second))) << path;
    EXPECT_TRUE(clip->playing()) << path;
    if (c.highlight) {
      auto* h = dynamic_cast<runtime::MovieClip*>(at(c.highlight));
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->currentFrame(), clip->currentFrame()) << path;
    }
    tap("btnPause");
  }
}

// The row ends wherever any stop of all sound ends a single item.
TEST_F(ReadingAlongTest, AnyStopEndsTheRow) {
  // What taps to stop it; none: a stop of all sound by anything else (the
  // heading, a special control, the credits screen).
  const char* stops[] = {"btnPause", "mcCon.clip.pad.btnCon1.btn4", ""};
  openPage(12);
  for (std::string stop : stops) {
    tap("mcCon.clip.pad.btnRow1_1");
    rt->advance(400);
    EXPECT_TRUE(app::RowRecital::reading()) << stop;
    if (stop.empty())
      Brimlet::stopAllSound();
    else
      tap(stop);
    EXPECT_FALSE(app::RowRecital::reading()) << stop;
    EXPECT_EQ(get<runtime::MovieClip>("mcCon.clip.pad.btnRow1_1").currentFrame(), 1) << stop;
    rt->advance(20000);
    for (const auto& v : voiceStarts()) EXPECT_NE(v, "voice start zabar_snd _2") << stop;
    tap("btnPause");
  }
  // A page turn: the next page is silent, and coming back finds the clip at rest.
  tap("mcCon.clip.pad.btnRow1_1");
  book()->gotoAndStop(13);
  rt->advance(20000);
  book()->gotoAndStop(12);
  rt->advance(300);
  EXPECT_EQ(sound1()->currentFrame(), 1);
  EXPECT_FALSE(app::RowRecital::reading());
}

// The ring over the item being read lets the tap through to its tile, on a
// long page as on any other: tapping the item again restarts it.
TEST_F(ReadingAlongTest, TappingTheRingedItemAgainRestartsIt) {
  openPage(12);
  tap("mcCon.clip.pad.btnCon1.btn3");
  rt->advance(500);
  int later = sound1()->currentFrame();
  tap("mcCon.clip.pad.btnCon1.btn3");
  EXPECT_EQ(sound1()->currentFrame(), sound1()->frameOfLabel("_3"));
  EXPECT_LT(sound1()->currentFrame(), later);
  EXPECT_EQ(voiceStarts().size(), 2u);
}

// A row whose page is offline reads nothing; the network test is the pad's.
TEST_F(ReadingAlongTest, OfflineRowPlaysNothing) {
  openPage(12);
  platform->network().setMode(fakes::NetworkMode::Unreachable);
  tap("mcCon.clip.pad.btnRow1_1");
  EXPECT_FALSE(app::RowRecital::reading());
  EXPECT_FALSE(at("btnPause")->visible());
  EXPECT_EQ(sound1()->currentFrame(), 1);
}

// The set number of passes, counted from each tap, for items of a silencing
// clip (page 12) and of a plain one (page 7), and for a row.
TEST_F(ReadingAlongTest, RepeatsStopAfterTheSetNumberOfPasses) {
  struct Case {
    int page;
    const char* tap;
    int repeats;
    size_t passes;  // passes read in a minute; 0: still reading
  } cases[] = {{12, "mcCon.clip.pad.btnCon1.btn3", 3, 3}, {12, "mcCon.clip.pad.btnCon1.btn3", 5, 5},
               {12, "mcCon.clip.pad.btnCon1.btn3", 0, 0}, {7, "mcCon.clip.pad.btnCon1.btn2", 3, 3},
               {12, "mcCon.clip.pad.btnRow1_1", 3, 3},    {12, "mcCon.clip.pad.btnRow1_1", 0, 0}};
  for (const auto& c : cases) {
    ReadingAlong::repeats = c.repeats;
    openPage(c.page);
    tap(c.tap);
    // A row's pass reads each of its items.
    size_t perPass = 1;
    if (auto* row = dynamic_cast<runtime::MovieClip*>(at(c.tap));
        row && row->def().data.count("labels")) {
      std::istringstream in(row->def().data.at("labels"));
      perPass = 0;
      for (std::string l; in >> l;) ++perPass;
    }
    rt->advance(60000);
    auto starts = voiceStarts();
    if (c.passes)
      EXPECT_EQ(starts.size(), c.passes * perPass) << c.tap << " x" << c.repeats;
    else
      EXPECT_GT(starts.size(), 10u) << c.tap << " until stopped";
    EXPECT_EQ(sound1()->playing(), c.passes == 0) << c.tap << " x" << c.repeats;
    tap("btnPause");
  }
}

// A new tap counts afresh, and so does a tap after a stop.
TEST_F(ReadingAlongTest, EachTapCountsAfresh) {
  ReadingAlong::repeats = 3;
  openPage(12);
  tap("mcCon.clip.pad.btnCon1.btn3");
  rt->advance(2500);  // into the second pass
  EXPECT_EQ(voiceStarts().size(), 2u);
  tap("mcCon.clip.pad.btnCon1.btn3");
  rt->advance(60000);
  EXPECT_EQ(voiceStarts().size(), 3u);
  EXPECT_FALSE(sound1()->playing());
}

// Every slow voice ends before its segment's end frame, and the clip's voice
// span holds it, so the end actions fall where they do at the normal speed.
TEST_F(ReadingAlongTest, SlowVoicesFitTheirSegments) {
  const auto& lib = rt->library();
  int clips = 0;
  std::vector<double> ratios;
  for (const auto& [name, sym] : lib.symbols) {
    if (sym.kind != format::SymbolKind::Clip || sym.clip.endFrames.empty()) continue;
    const auto& d = sym.clip;
    if (d.voices.empty()) continue;
    ++clips;
    for (size_t k = 0; k < d.voices.size(); ++k) {
      const auto* slow = lib.find(d.voices[k].sound + "_slow");
      ASSERT_NE(slow, nullptr) << name << " " << k;
      const auto* normal = lib.find(d.voices[k].sound);
      double frames = std::ceil(slow->sound.durationMs / kFrame);
      EXPECT_LT(d.voices[k].from + frames, d.endFrames[k]) << name << " " << k;
      EXPECT_GE(d.voices[k].to - d.voices[k].from + 1, frames) << name << " " << k;
      EXPECT_GE(slow->sound.durationMs, normal->sound.durationMs) << name << " " << k;
      ratios.push_back(slow->sound.durationMs / normal->sound.durationMs);
    }
  }
  EXPECT_GT(clips, 40);
  // About three quarters of the speed: most voices a third longer, few held
  // back by a tight segment.
  std::sort(ratios.begin(), ratios.end());
  EXPECT_NEAR(ratios[ratios.size() / 2], 1 / 0.75, 0.05);
  EXPECT_GT(ratios[ratios.size() / 5], 1.2);
}

// The tortoise switch: frame 2 slows every voice and intro, frame 1 brings
// them back; each entry into the reader starts at the normal speed.
TEST_F(ReadingAlongTest, TortoiseSwitchChoosesTheSlowVoices) {
  openPage(12);
  auto* sw = rt->root()->clip("mcSlow");
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->currentFrame(), 1);
  tap("mcSlow");
  rt->advance(50);
  EXPECT_EQ(sw->currentFrame(), 2);
  EXPECT_TRUE(ReadingAlong::slow);
  tap("mcCon.clip.pad.btnCon1.btn3");
  EXPECT_EQ(voiceStarts(), std::vector<std::string>{"voice start zabar_snd _3 slow"});
  // Its end action holds: the slow pass ends, and the segment starts again.
  rt->advance(3000);
  auto repeats = voiceStarts();
  EXPECT_FALSE(repeats.empty());
  for (const auto& v : repeats) EXPECT_EQ(v, "voice start zabar_snd _3 slow");
  tap("mcSlow");
  rt->advance(50);
  EXPECT_FALSE(ReadingAlong::slow);
  tap("mcCon.clip.pad.btnCon1.btn3");
  EXPECT_EQ(voiceStarts(), std::vector<std::string>{"voice start zabar_snd _3"});
  // Back to the title and in again: normal speed.
  tap("mcSlow");
  rt->advance(50);
  tap("btnBack");
  tap("btnBack");
  rt->advance(100);
  tap("btnPlay");
  rt->advance(1200);
  EXPECT_FALSE(ReadingAlong::slow);
  EXPECT_EQ(rt->root()->clip("mcSlow")->currentFrame(), 1);
}

}  // namespace
