// Frame lifecycle of movie clips: arrival order, go-to inside scripts,
// playing and looping, children kept across frames, timeline voices.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "test_library.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::testing {
namespace {

using runtime::MovieClip;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A page that drops `old` on frame 2 and places two pads (each with an
// inner clip) on frames 2 and 3; the page silences everything on frame 2 and
// each pad plays its intro on its first frame.
constexpr const char* kBook = R"({
  "frameRate": 10,
  "symbols": {
    "intro": {"kind": "sound", "duration": 1000},
    "page": {"kind": "clip", "class": "Page", "frames": 3, "children": [
      {"name": "old", "symbol": "old", "from": 1, "to": 1},
      {"name": "pad", "symbol": "pad", "from": 2, "to": 3},
      {"name": "pad2", "symbol": "pad", "from": 2, "to": 3}]},
    "old": {"kind": "clip", "class": "Old"},
    "pad": {"kind": "clip", "class": "Pad", "frames": 2, "children": [
      {"name": "inner", "symbol": "inner", "from": 1, "to": 2}]},
    "inner": {"kind": "clip", "class": "Inner"},
    "box": {"kind": "clip"},
    "shelf": {"kind": "clip", "frames": 4, "children": [
      {"name": "box", "symbol": "box", "from": 1, "to": 2}]},
    "rec": {"kind": "clip", "class": "Rec", "frames": 10, "labels": {"L": 5}},
    "one": {"kind": "clip", "class": "One"},
    "loop": {"kind": "clip", "class": "Loop", "frames": 3},
    "v1": {"kind": "sound", "duration": 500},
    "v2": {"kind": "sound", "duration": 500},
    "v1_slow": {"kind": "sound", "duration": 700},
    "reader": {"kind": "clip", "frames": 10, "labels": {"a": 1, "b": 6}, "voices": [
      {"sound": "v1", "from": 1, "to": 5}, {"sound": "v2", "from": 6, "to": 10}]}
  }})";

class Timeline : public ::testing::Test {
 protected:
  Timeline() : h(kBook) {
    h.scripted("Page", [](ScriptedClip& c, int frame) {
      if (frame == 2) c.runtime()->sound().stopAll();
    });
    h.scripted("Pad", [](ScriptedClip& c, int frame) {
      if (frame == 1) c.runtime()->sound().play("intro");
    });
    for (const char* cls : {"Old", "Inner", "One"}) h.scripted(cls);
  }
  Harness h;
};

TEST_F(Timeline, ArrivalRemovesConstructsRunsOwnScriptThenNewChildrenDepthFirst) {
  h.rt.start("page");
  EXPECT_THAT(h.take(), ElementsAre("Old construct", "Page construct", "Page 1", "Old 1"));

  h.sounds();
  h.frames(1);
  EXPECT_THAT(h.take(),
              ElementsAre("Old destroyed", "Inner construct", "Pad construct", "Inner construct",
                          "Pad construct", "Page 2", "Pad 1", "Inner 1", "Pad 1", "Inner 1"));
  // The page's global stop comes before the pads' intros.
  EXPECT_THAT(h.sounds(), ElementsAre("stopall", "sound start intro", "sound start intro"));

  // The pads, made during the previous tick, advance from this one on.
  h.frames(1);
  EXPECT_THAT(h.take(), ElementsAre("Page 3", "Pad 2", "Pad 2"));

  // Past the last frame the page arrives at frame 1 again: the pads leave,
  // a new `old` comes.
  h.frames(1);
  EXPECT_THAT(h.take(), ElementsAre("Inner destroyed", "Pad destroyed", "Inner destroyed",
                                    "Pad destroyed", "Old construct", "Page 1", "Old 1"));
  EXPECT_EQ(h.rt.root()->currentFrame(), 1);
}

TEST_F(Timeline, ChildPersistsAcrossItsSpanAndIsNewWhenItComesBack) {
  MovieClip* shelf = h.rt.start("shelf");
  auto first = shelf->getChildByName("box")->self();
  int heard = 0;
  first->on("ping", [&](runtime::Event&) { ++heard; });
  h.rt.stage().on(
      "ping", [&](runtime::Event&) { ++heard; }, first.get());

  h.frames(1);
  EXPECT_EQ(shelf->currentFrame(), 2);
  EXPECT_EQ(shelf->getChildByName("box"), first.get());

  h.frames(1);
  EXPECT_TRUE(first->destroyed());
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_EQ(shelf->getChildByName("box"), nullptr);
  first->dispatchEvent(runtime::Event("ping"));
  h.rt.stage().dispatchEvent(runtime::Event("ping"));
  EXPECT_EQ(heard, 0);

  h.frames(2);  // 4, then round to 1
  ASSERT_EQ(shelf->currentFrame(), 1);
  auto* again = shelf->getChildByName("box");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, first.get());
  EXPECT_FALSE(again->destroyed());
}

TEST_F(Timeline, GoToInsideScriptRunsTargetScriptBeforeReturning) {
  // The end script of frame 3 stops, rewinds through another routine and
  // sends the clip on to L.
  auto rewind = [](MovieClip& c) { c.gotoAndStop(1); };
  h.scripted("Rec", [&](ScriptedClip& c, int frame) {
    if (frame != 3) return;
    c.stop();
    rewind(c);
    c.gotoAndPlay("L");
    c.log().push_back("after go-to");
  });
  MovieClip* rec = h.rt.start("rec");
  h.take();
  h.frames(2);
  EXPECT_THAT(h.take(), ElementsAre("Rec 2", "Rec 3", "Rec 1", "Rec 5", "after go-to"));
  EXPECT_EQ(rec->currentFrame(), 5);
  EXPECT_TRUE(rec->playing());

  h.frames(1);
  EXPECT_THAT(h.take(), ElementsAre("Rec 6"));
}

TEST_F(Timeline, GoToMissingLabelDoesNothing) {
  h.scripted("Rec");
  MovieClip* rec = h.rt.start("rec");
  rec->gotoAndStop(4);
  h.take();
  rec->gotoAndPlay("nope");
  rec->gotoAndStop("nope");
  EXPECT_THAT(h.take(), IsEmpty());
  EXPECT_EQ(rec->currentFrame(), 4);
  EXPECT_FALSE(rec->playing());
  EXPECT_FALSE(rec->hasLabel("nope"));
  EXPECT_EQ(rec->frameOfLabel("L"), 5);
}

TEST_F(Timeline, GoToFromOutsideAScriptArrivesAtOnce) {
  h.scripted("Rec");
  MovieClip* rec = h.rt.start("rec");
  h.take();

  rec->gotoAndStop(7);
  EXPECT_THAT(h.take(), ElementsAre("Rec 7"));
  h.frames(2);
  EXPECT_THAT(h.take(), IsEmpty());

  // From a timer between frames: the arrival happens at the timer, and the
  // next tick advances from there.
  h.rt.setTimeout(nullptr, 50, [&] { rec->gotoAndPlay("L"); });
  h.rt.advance(50);
  EXPECT_THAT(h.take(), ElementsAre("Rec 5"));
  h.rt.advance(50);  // the tick at 300 ms
  EXPECT_THAT(h.take(), ElementsAre("Rec 6"));
}

TEST_F(Timeline, ScriptGoingToItsOwnFrameEndsWithAFault) {
  h.scripted("Loop", [](ScriptedClip& c, int frame) {
    if (frame == 2) c.gotoAndPlay(2);
  });
  MovieClip* loop = h.rt.start("loop");
  h.take();
  h.frames(1);
  Log log = h.take();
  EXPECT_GT(log.size(), 1u);
  EXPECT_LT(log.size(), 1000u);
  EXPECT_FALSE(h.rt.faults().empty());
  EXPECT_EQ(loop->currentFrame(), 2);
  h.frames(1);  // still usable afterwards
}

TEST_F(Timeline, AFaultRepeatedForeverKeepsABoundedList) {
  const std::size_t extra = 44;
  for (std::size_t i = 0; i < runtime::Runtime::kMaxKeptFaults + extra; ++i) h.rt.fault("again");
  EXPECT_EQ(h.rt.faults().size(), runtime::Runtime::kMaxKeptFaults);
  EXPECT_EQ(h.rt.faultsDropped(), extra);
}

TEST_F(Timeline, SingleFrameClipNeverAdvances) {
  MovieClip* one = h.rt.start("one");
  EXPECT_THAT(h.take(), ElementsAre("One construct", "One 1"));
  h.frames(5);
  EXPECT_THAT(h.take(), IsEmpty());
  one->gotoAndPlay(1);
  EXPECT_THAT(h.take(), ElementsAre("One 1"));
  h.frames(3);
  EXPECT_THAT(h.take(), IsEmpty());
  EXPECT_EQ(one->currentFrame(), 1);
}

TEST_F(Timeline, ClipPlaysFromCreationUnlessAScriptStopsIt) {
  h.scripted("Rec", [](ScriptedClip& c, int frame) {
    if (frame == 3) c.stop();
  });
  MovieClip* rec = h.rt.start("rec");
  EXPECT_TRUE(rec->playing());
  h.take();
  h.frames(5);
  EXPECT_THAT(h.take(), ElementsAre("Rec 2", "Rec 3"));
  EXPECT_EQ(rec->currentFrame(), 3);
  EXPECT_FALSE(rec->playing());
  rec->play();
  h.frames(1);
  EXPECT_THAT(h.take(), ElementsAre("Rec 4"));
}

TEST_F(Timeline, AVariantPlaysWhereTheLibraryHasOne) {
  h.rt.sound().setVariant("slow");
  MovieClip* reader = h.rt.start("reader");
  EXPECT_THAT(h.sounds(), ElementsAre("voice start reader a slow"));
  EXPECT_EQ(h.backend.started.back().first, "v1_slow");
  h.frames(5);  // v2 has no slow variant: it plays as it is
  EXPECT_THAT(h.sounds(), ElementsAre("voice stop reader", "voice start reader b"));
  EXPECT_EQ(h.backend.started.back().first, "v2");
  h.rt.sound().play("v1");
  EXPECT_THAT(h.sounds(), ElementsAre("sound start v1 slow"));
  h.rt.sound().setVariant("");
  reader->gotoAndPlay("a");
  EXPECT_THAT(h.sounds(), ElementsAre("voice stop reader", "voice start reader a"));
  EXPECT_EQ(h.backend.started.back().first, "v1");
}

TEST_F(Timeline, VoicesFollowThePlayhead) {
  MovieClip* reader = h.rt.start("reader");
  EXPECT_THAT(h.sounds(), ElementsAre("voice start reader a"));

  h.frames(4);  // 5: still inside the first span
  EXPECT_THAT(h.sounds(), IsEmpty());
  h.frames(1);  // 6: into the second
  EXPECT_THAT(h.sounds(), ElementsAre("voice stop reader", "voice start reader b"));
  h.frames(5);  // past 10 round to 1
  EXPECT_THAT(h.sounds(), ElementsAre("voice stop reader", "voice start reader a"));
  EXPECT_EQ(reader->currentFrame(), 1);

  reader->stop();
  EXPECT_THAT(h.sounds(), ElementsAre("voice stop reader"));
  EXPECT_EQ(h.backend.audible(), 0);

  // A jump back into the span starts the voice at the playhead's offset.
  reader->gotoAndPlay(3);
  EXPECT_THAT(h.sounds(), ElementsAre("voice start reader a"));
  ASSERT_FALSE(h.backend.started.empty());
  EXPECT_EQ(h.backend.started.back().first, "v1");
  EXPECT_DOUBLE_EQ(h.backend.started.back().second, 200);

  // A jump inside the span restarts it; a rewind that stops silences it.
  reader->gotoAndPlay(4);
  EXPECT_THAT(h.sounds(), ElementsAre("voice stop reader", "voice start reader a"));
  reader->gotoAndStop(1);
  EXPECT_THAT(h.sounds(), ElementsAre("voice stop reader"));
  reader->play();
  EXPECT_THAT(h.sounds(), ElementsAre("voice start reader a"));
  EXPECT_EQ(h.backend.audible(), 1);

  // The global stop silences without a restart while the clip plays on;
  // the next span sounds again.
  h.rt.sound().stopAll();
  EXPECT_THAT(h.sounds(), ElementsAre("stopall"));
  EXPECT_EQ(h.backend.audible(), 0);
  h.frames(3);  // 4
  EXPECT_THAT(h.sounds(), IsEmpty());
  EXPECT_EQ(h.backend.audible(), 0);
  h.frames(2);  // 6
  EXPECT_THAT(h.sounds(), ElementsAre("voice start reader b"));

  reader->destroy();
  EXPECT_THAT(h.sounds(), ElementsAre("voice stop reader"));
  EXPECT_EQ(h.backend.audible(), 0);
}

// A voice still loading holds every clip (its own, and the ring's that plays
// beside it), so the reading starts late with its voice from the beginning.
// One that will never sound is handed to the app, and a clip the app leaves
// playing goes to the last frame of the voice's span at once.
TEST_F(Timeline, AVoiceLoadingHoldsTheClipsAndOneThatFailsEndsItsSpan) {
  MovieClip* reader = h.rt.start("reader");
  MovieClip* ring = h.rt.start("shelf");
  EXPECT_THAT(h.sounds(), ElementsAre("voice start reader a"));
  const runtime::SoundHandle first = h.backend.last();
  h.backend.late.insert(first);
  h.frames(3);
  EXPECT_EQ(reader->currentFrame(), 1);
  EXPECT_EQ(ring->currentFrame(), 1);
  h.backend.late.erase(first);
  h.frames(2);
  EXPECT_EQ(reader->currentFrame(), 3);
  EXPECT_EQ(ring->currentFrame(), 3);
  EXPECT_THAT(h.sounds(), IsEmpty());  // the same voice goes on, not started again

  int told = 0;
  h.rt.onVoiceFailed([&] { ++told; });
  h.backend.broken.insert(first);
  h.frames(1);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(reader->currentFrame(), 5);
  EXPECT_THAT(h.sounds(), IsEmpty());
  h.frames(1);
  EXPECT_EQ(reader->currentFrame(), 6);
  EXPECT_THAT(h.sounds(), ElementsAre("voice stop reader", "voice start reader b"));

  // An app that ends the reading itself: the clip stays where it put it.
  h.rt.onVoiceFailed([&] {
    ++told;
    reader->gotoAndStop(1);
  });
  h.backend.broken.insert(h.backend.last());
  h.frames(1);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(reader->currentFrame(), 1);
  EXPECT_THAT(h.sounds(), ElementsAre("voice stop reader"));
}

}  // namespace
}  // namespace vostrel::testing
