/*
 * Drives a Scroller with scripted pointer events and frame times and checks where it leaves a fake
 * content; two tests first check the easing curves by themselves. A test calls configure with the
 * content, feeds begin, move and release, then calls update until nothing animates, and the
 * scroller answers by writing positions back into the content. Time is passed in as milliseconds,
 * so nothing waits on a real clock and each result is exact. The fake's fields are shared with the
 * scroller through a pointer, so a test can change size or position between calls and see the
 * effect at once.
 */
#include "vostrel/runtime/scroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "vostrel/runtime/ease.h"

namespace vostrel::runtime {
namespace {

constexpr double kFrameMs = 16;

// Content with a settable position on both axes; remembers every position
// the scroller set along the axis it was asked about.
struct FakeContent : ScrollContent {
  double x = 0, y = 0;
  double width = 750, height = 3000;
  int writes = 0;
  // Starts at minus infinity, and lowest at plus infinity, so the first write replaces both
  // whatever its value.
  double highest = -std::numeric_limits<double>::infinity();
  double lowest = std::numeric_limits<double>::infinity();

  double position(bool vertical) const override { return vertical ? y : x; }
  void setPosition(bool vertical, double v) override {
    (vertical ? y : x) = v;
    ++writes;
    highest = std::max(highest, v);
    lowest = std::min(lowest, v);
  }
  double extent(bool vertical) const override { return vertical ? height : width; }
  // Called just before a release so that highest and lowest cover only the motion after it. It
  // leaves writes alone, since that counter is compared across calls.
  void resetTrace() {
    highest = -std::numeric_limits<double>::infinity();
    lowest = std::numeric_limits<double>::infinity();
  }
};

// Steps frames from `fromMs` until the scroller rests; returns the time it
// came to rest (or gives up after 20 s).
double runUntilRest(Scroller& s, double fromMs) {
  double t = fromMs;
  while (s.animating() && t < fromMs + 20000) {
    t += kFrameMs;
    s.update(t);
  }
  return t;
}

// A drag along y from `startY` at `speed` units/ms for `ms`, one event per
// frame, ending at `startMs + ms`. The hold area is passed on the first steps.
void dragY(Scroller& s, double startY, double speed, double startMs, double ms) {
  s.begin(100, startY, startMs);
  for (double t = kFrameMs; t <= ms; t += kFrameMs) {
    s.move(100, startY + speed * t, startMs + t);
  }
}

// Gives each test its own content, 3000 high in a 1334 viewport and placed well inside its range,
// with a scroller already configured on it.
class ScrollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content.y = -1000;  // range is [-1666, 0]
    scroller.configure(&content, ScrollerConfig{}, 0);
  }
  // Declared before the scroller, which is given a pointer to it, so that it is destroyed after
  // it.
  FakeContent content;
  Scroller scroller;
};

// The ends are compared exactly, not within a tolerance, because motion has to land on its target.
// The bare curve 1 - 2^(-10t) would give only about 0.99902 at t = 1.
TEST(EaseTest, EndsAreExactAndInputIsClamped) {
  for (Ease e : {Ease::Linear, Ease::ExpoOut, Ease::ExpoIn, Ease::ElasticIn, Ease::ElasticOut,
                 Ease::QuadOut, Ease::BackOut}) {
    SCOPED_TRACE(static_cast<int>(e));
    EXPECT_EQ(ease(e, 0), 0);
    EXPECT_EQ(ease(e, 1), 1);
    EXPECT_EQ(ease(e, -0.5), 0);
    EXPECT_EQ(ease(e, 1.5), 1);
  }
}

TEST(EaseTest, CurveShapes) {
  EXPECT_DOUBLE_EQ(ease(Ease::Linear, 0.25), 0.25);
  EXPECT_DOUBLE_EQ(ease(Ease::ExpoOut, 0.5), 1 - std::pow(2.0, -5));
  EXPECT_DOUBLE_EQ(ease(Ease::ExpoIn, 0.5), std::pow(2.0, -5));
  EXPECT_DOUBLE_EQ(ease(Ease::QuadOut, 0.5), 0.75);

  // Overshooting curves leave [0, 1] somewhere inside; the others never do
  // and are monotonic.
  auto extremes = [](Ease e) {
    // Starting from 0 and 1 means the bounds change only if a sample leaves [0, 1], so lo == 0 and
    // hi == 1 later prove that none did. The samples run from 0.001 to 0.999; the ends have their
    // own test.
    double lo = 0, hi = 1, prev = 0;
    bool monotonic = true;
    for (int i = 1; i < 1000; ++i) {
      const double v = ease(e, i / 1000.0);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      monotonic = monotonic && v >= prev;
      prev = v;
    }
    return std::tuple{lo, hi, monotonic};
  };
  EXPECT_GT(std::get<1>(extremes(Ease::ElasticOut)), 1.2);
  EXPECT_LT(std::get<0>(extremes(Ease::ElasticIn)), -0.2);
  EXPECT_GT(std::get<1>(extremes(Ease::BackOut)), 1.05);
  for (Ease e : {Ease::Linear, Ease::ExpoOut, Ease::ExpoIn, Ease::QuadOut}) {
    auto [lo, hi, monotonic] = extremes(e);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
    EXPECT_TRUE(monotonic);
  }
}

// The extent is read again on each query, so a new height counts without another configure.
// Content shorter than the viewport gives 0, not the positive 1334 - 200 = 1134.
TEST_F(ScrollerTest, RangeFollowsExtent) {
  EXPECT_DOUBLE_EQ(scroller.minPosition(), -(3000 - 1334));
  EXPECT_DOUBLE_EQ(scroller.maxPosition(), 0);
  content.height = 1334;
  EXPECT_DOUBLE_EQ(scroller.minPosition(), 0);
  content.height = 200;
  EXPECT_DOUBLE_EQ(scroller.minPosition(), 0);
}

TEST_F(ScrollerTest, HoldAreaThenOneToOne) {
  struct Case {
    std::string name;
    std::vector<std::pair<double, double>> pointer;  // (x, y) moves after a press at (100, 500)
    double expectedY;
  };
  // Travel counts from the edge of the hold area, 10 units from the press, and that edge stays the
  // reference for the whole drag. Moves to 520 and then 470 therefore end at -1000 + (470 - 510) =
  // -1040.
  const std::vector<Case> cases = {
      {"9 down stays", {{100, 509}}, -1000},
      {"9 up stays", {{100, 491}}, -1000},
      {"10 reached, nothing yet", {{100, 510}}, -1000},
      {"then follows", {{100, 509}, {100, 510}, {100, 530}}, -980},
      {"upwards", {{100, 490}, {100, 440}}, -1050},
      {"one coarse step counts from the edge", {{100, 540}}, -970},
      {"back over the anchor keeps following", {{100, 520}, {100, 470}}, -1040},
      {"sideways travel does not count", {{160, 500}, {160, 505}}, -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    content.y = -1000;
    // The cases never release, so configuring again is what drops the press left by the previous
    // one.
    scroller.configure(&content, ScrollerConfig{}, 0);
    scroller.begin(100, 500, 0);
    double t = 0;
    for (auto [x, y] : c.pointer) scroller.move(x, y, t += kFrameMs);
    EXPECT_DOUBLE_EQ(content.y, c.expectedY);
    EXPECT_TRUE(scroller.dragging());
  }
}

TEST_F(ScrollerTest, RubberBandPastEitherEndAndSpringBack) {
  struct Case {
    double startY, pull, expectedY, restY;
  };
  const double min = -1666;
  for (const Case& c : {Case{0, 100, 50, 0}, Case{min, -100, min - 50, min},
                        Case{-30, 100, 35, 0}}) {  // 30 inside, then 70 past: 35 out
    SCOPED_TRACE(c.startY);
    content.y = c.startY;
    scroller.configure(&content, ScrollerConfig{}, 0);
    const double dir = c.pull > 0 ? 1 : -1;
    scroller.begin(100, 500, 0);
    // This move only reaches the edge of the hold, so the whole of c.pull counts in the next one.
    // From 0, a pull of 100 is all past the end and shows as 50.
    scroller.move(100, 500 + 10 * dir, 16);
    scroller.move(100, 500 + 10 * dir + c.pull, 32);
    EXPECT_DOUBLE_EQ(content.y, c.expectedY);
    scroller.release(400);  // held still: no throw, only the spring back
    ASSERT_TRUE(scroller.animating());
    const double rest = runUntilRest(scroller, 400);
    EXPECT_DOUBLE_EQ(content.y, c.restY);
    // The spring back may take 300 to 500 ms, plus one frame because rest is seen only at an
    // update.
    EXPECT_LE(rest - 400, 500 + kFrameMs);
    EXPECT_GE(rest - 400, 300);
  }
}

TEST_F(ScrollerTest, DragPickedUpOutsideTheRangeDoesNotJump) {
  content.y = 0;
  scroller.configure(&content, ScrollerConfig{}, 0);
  scroller.begin(100, 500, 0);
  scroller.move(100, 510, 16);
  scroller.move(100, 610, 32);  // +50 past the top
  scroller.release(400);
  // Stops 50 ms into the spring back, so the next press catches the content while it is still
  // outside the range.
  scroller.update(450);
  const double caught = content.y;
  ASSERT_GT(caught, 0);
  scroller.begin(100, 500, 450);
  EXPECT_DOUBLE_EQ(content.y, caught);
  scroller.move(100, 510, 466);
  EXPECT_DOUBLE_EQ(content.y, caught);
  scroller.move(100, 520, 482);  // 10 more pointer units past the top: 5 more content
  EXPECT_DOUBLE_EQ(content.y, caught + 5);
}

TEST_F(ScrollerTest, ThrowStartsAtReleaseSpeedAndRestsInsideWithinLimits) {
  // Speeds in units per ms along y; the drag runs 200 ms from the middle.
  for (double speed : {0.2, 1.0, -1.0, 3.0, -4.0}) {
    SCOPED_TRACE(speed);
    content.y = -800;
    scroller.configure(&content, ScrollerConfig{}, 0);
    // The drag must end inside [-1666, 0] for the release to be a plain throw. Speed 3 takes the
    // content from -800 to -234, and speed -4 takes it to -1558.
    dragY(scroller, 500, speed, 0, 192);
    const double released = content.y;
    scroller.release(192);
    ASSERT_TRUE(scroller.animating());
    scroller.update(192 + kFrameMs);
    // The first frame of the throw moves at about the drag's speed.
    EXPECT_NEAR((content.y - released) / kFrameMs, speed, std::abs(speed) * 0.2);
    const double rest = runUntilRest(scroller, 192 + kFrameMs);
    const double lasted = (rest - 192) / 1000;
    EXPECT_GE(lasted, 0.3);
    EXPECT_LE(lasted, 10 + kFrameMs / 1000);
    EXPECT_GE(content.y, scroller.minPosition());
    EXPECT_LE(content.y, scroller.maxPosition());
    EXPECT_TRUE(speed > 0 ? content.y > released : content.y < released);
  }
}

TEST_F(ScrollerTest, ReleasesThatDoNotThrow) {
  struct Case {
    std::string name;
    bool press;
    std::vector<std::pair<double, double>> moves;  // (ms, y) after a press at y 500, time 0
    double releaseMs;
  };
  const std::vector<Case> cases = {
      {"no press", false, {}, 100},
      {"hold never passed", true, {{16, 505}, {32, 509}, {48, 503}}, 60},
      {"pointer rested before release", true, {{16, 540}, {32, 600}, {48, 700}}, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    content.y = -1000;
    scroller.configure(&content, ScrollerConfig{}, 0);
    if (c.press) scroller.begin(100, 500, 0);
    for (auto [ms, y] : c.moves) scroller.move(100, y, ms);
    const double before = content.y;
    scroller.release(c.releaseMs);
    EXPECT_FALSE(scroller.animating());
    EXPECT_FALSE(scroller.dragging());
    scroller.update(c.releaseMs + 1000);
    EXPECT_DOUBLE_EQ(content.y, before);
  }
}

// The press ended with the first release, so another one must neither stop the running throw nor
// move the content.
TEST_F(ScrollerTest, SecondReleaseIsIgnored) {
  dragY(scroller, 500, 2.0, 0, 192);
  scroller.release(192);
  scroller.update(300);
  const double y = content.y;
  scroller.release(300);
  EXPECT_TRUE(scroller.animating());
  EXPECT_DOUBLE_EQ(content.y, y);
}

TEST_F(ScrollerTest, ThrowIntoAnEndOvershootsOnlyWithoutStickyEdges) {
  for (bool sticky : {false, true}) {
    for (double speed : {3.0, -3.0, 20.0}) {
      SCOPED_TRACE(::testing::Message() << "sticky " << sticky << " speed " << speed);
      ScrollerConfig config;
      config.stickyEdges = sticky;
      // Released 300 short of the end it runs into.
      content.height = 6000;
      // Leaves room for the drag before the throw. At speed 20 this is 1920 + 300 = 2220, more
      // than the usual range of 1666, which is why the content is made 6000 high, with a range of
      // 4666.
      const double run = std::abs(speed) * 96 + 300;
      content.y = speed > 0 ? -run : -(6000 - 1334) + run;
      scroller.configure(&content, config, 0);
      dragY(scroller, 500, speed, 0, 96);
      content.resetTrace();
      scroller.release(96);
      const double rest = runUntilRest(scroller, 96);
      const double end = speed > 0 ? scroller.maxPosition() : scroller.minPosition();
      EXPECT_DOUBLE_EQ(content.y, end);
      EXPECT_LE((rest - 96) / 1000, 10 + kFrameMs / 1000);
      // Distance beyond the end, positive when overshot in either direction. Without sticky edges
      // it may reach a sixth of the viewport, about 222.3.
      const double past = speed > 0 ? content.highest - end : end - content.lowest;
      if (sticky) {
        EXPECT_LE(past, 0);
      } else {
        EXPECT_GT(past, 1);
        EXPECT_LE(past, 1334.0 / 6 + 1e-9);
      }
    }
  }
}

TEST_F(ScrollerTest, BeginDuringThrowStopsIt) {
  dragY(scroller, 500, -3.0, 0, 192);
  scroller.release(192);
  scroller.update(300);
  scroller.begin(100, 500, 350);  // caught mid-flight, 50 ms after the last frame
  EXPECT_FALSE(scroller.animating());
  EXPECT_TRUE(scroller.dragging());
  const double caught = content.y;
  scroller.update(1000);
  scroller.update(5000);
  EXPECT_DOUBLE_EQ(content.y, caught);
  // The catch itself brought the content to where the throw was at 350 ms,
  // further along than the last frame.
  FakeContent replay;
  replay.y = -1000;
  Scroller reference;
  reference.configure(&replay, ScrollerConfig{}, 0);
  dragY(reference, 500, -3.0, 0, 192);
  reference.release(192);
  // Goes to 350 ms in one step, without the frame at 300, so equal results also show that a
  // throw's position depends on the time and not on the frames taken.
  reference.update(350);
  EXPECT_DOUBLE_EQ(caught, replay.y);
}

TEST_F(ScrollerTest, ContentNotTallerThanViewportRestsAtZero) {
  content.height = 900;
  content.y = 0;
  scroller.configure(&content, ScrollerConfig{}, 0);

  scroller.setPositionPercent(25, 0);
  EXPECT_FALSE(scroller.animating());
  EXPECT_DOUBLE_EQ(content.y, 0);

  // Thrown or pulled either way, it follows at half and comes back to 0.
  for (double speed : {2.0, -2.0}) {
    SCOPED_TRACE(speed);
    dragY(scroller, 500, speed, 1000, 192);
    // Both ends of the range are 0, so the whole drag is past an end. At speed 2 that is (384 -
    // 10) / 2 = 187.
    EXPECT_DOUBLE_EQ(content.y, (speed * 192 - (speed > 0 ? 10 : -10)) / 2);
    scroller.release(1192);
    runUntilRest(scroller, 1192);
    EXPECT_DOUBLE_EQ(content.y, 0);
  }
}

TEST_F(ScrollerTest, SetPositionPercentGlidesOverDuration) {
  scroller.setPositionPercent(0, 1000);
  EXPECT_TRUE(scroller.animating());
  scroller.update(1250);
  // The default glide lasts 500 ms, so 1250 is its midpoint. ExpoOut has covered 0.96875 of the
  // way there, which leaves the content at -31.25.
  EXPECT_NEAR(content.y, -1000 * (1 - ease(Ease::ExpoOut, 0.5)), 1e-9);
  scroller.update(1499);
  EXPECT_LT(content.y, 0);
  scroller.update(1500);
  EXPECT_DOUBLE_EQ(content.y, 0);
  EXPECT_FALSE(scroller.animating());

  struct Case {
    double percent, expected;
  };
  // Percentages outside 0 to 100 are clamped to the nearer end. Each glide sets out from where the
  // previous case came to rest.
  for (Case c : {Case{100, -1666}, Case{50, -833}, Case{150, -1666}, Case{-5, 0}}) {
    SCOPED_TRACE(c.percent);
    scroller.setPositionPercent(c.percent, 2000);
    runUntilRest(scroller, 2000);
    EXPECT_DOUBLE_EQ(content.y, c.expected);
  }

  ScrollerConfig instant;
  instant.durationSec = 0;
  scroller.configure(&content, instant, 3000);
  scroller.setPositionPercent(0, 3000);
  EXPECT_DOUBLE_EQ(content.y, 0);
  EXPECT_FALSE(scroller.animating());
}

TEST_F(ScrollerTest, HorizontalModeWorksAlongX) {
  ScrollerConfig config;
  config.vertical = false;
  content.width = 2000;
  content.x = -500;
  content.y = 42;
  scroller.configure(&content, config, 0);
  EXPECT_DOUBLE_EQ(scroller.minPosition(), -1250);

  scroller.begin(300, 80, 0);
  scroller.move(300, 200, 16);  // vertical travel: no hold passed
  scroller.move(309, 200, 32);
  EXPECT_DOUBLE_EQ(content.x, -500);
  scroller.move(330, 200, 48);
  EXPECT_DOUBLE_EQ(content.x, -480);
  scroller.release(400);
  EXPECT_FALSE(scroller.animating());

  // Moves the content directly; the next press picks it up from here. The 12 moves cover 576
  // units, far more than the 100 left, so the release happens with the content already beyond 0.
  content.x = -100;
  scroller.begin(300, 80, 1000);
  for (int i = 1; i <= 12; ++i) scroller.move(300 + 3.0 * kFrameMs * i, 80, 1000 + kFrameMs * i);
  content.resetTrace();
  scroller.release(1000 + kFrameMs * 12);
  runUntilRest(scroller, 1000 + kFrameMs * 12);
  EXPECT_DOUBLE_EQ(content.x, 0);
  EXPECT_GT(content.highest, 0);  // overshot the left end
  EXPECT_DOUBLE_EQ(content.y, 42);

  scroller.setPositionPercent(25, 5000);
  runUntilRest(scroller, 5000);
  EXPECT_DOUBLE_EQ(content.x, -312.5);
}

TEST_F(ScrollerTest, DetachedContentIsNeverTouched) {
  dragY(scroller, 500, 3.0, 0, 192);
  scroller.release(192);
  scroller.detach();
  // Counting writes catches even one that would store the same position again, which comparing
  // positions would miss.
  const int writes = content.writes;
  scroller.update(500);
  scroller.begin(100, 500, 600);
  scroller.move(100, 600, 616);
  scroller.release(700);
  scroller.setPositionPercent(50, 800);
  scroller.update(2000);
  EXPECT_EQ(content.writes, writes);
  EXPECT_FALSE(scroller.animating());
  EXPECT_DOUBLE_EQ(scroller.minPosition(), 0);
}

TEST_F(ScrollerTest, ReconfigureDropsOldStateAndBringsNewContentInRange) {
  dragY(scroller, 500, 3.0, 0, 192);
  scroller.release(192);
  ASSERT_TRUE(scroller.animating());

  FakeContent other;
  other.y = -5000;  // far below its bottom end
  scroller.configure(&other, ScrollerConfig{}, 300);
  const int writes = content.writes;
  EXPECT_FALSE(scroller.dragging());
  scroller.release(310);  // the press belonged to the old set-up
  runUntilRest(scroller, 310);
  EXPECT_EQ(content.writes, writes);
  // The new content started outside its range and is brought to the nearer end, -1666, without any
  // press.
  EXPECT_DOUBLE_EQ(other.y, -(3000 - 1334));
}

TEST_F(ScrollerTest, ContentThatShrinksMidThrowStillRestsInRange) {
  dragY(scroller, 500, -3.0, 0, 192);
  scroller.release(192);
  scroller.update(250);
  // The content was released at -1566, inside the old range but far outside the new one. To rest
  // at -166, the running throw has to take account of the new height.
  content.height = 1500;  // range becomes [-166, 0]
  runUntilRest(scroller, 250);
  EXPECT_DOUBLE_EQ(content.y, -166);
}

}  // namespace
}  // namespace vostrel::runtime
