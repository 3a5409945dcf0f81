// The geometry of tracing: a finger's stroke against a letter's stroke.
#include "tracing/trace_match.h"

#include <gtest/gtest.h>

namespace vostrel::app::tracing {
namespace {

constexpr double kTol = 60;

// Points every `step` units along a polyline, shifted by (dx, dy).
Polyline walk(const Polyline& line, double step = 15, double dx = 0, double dy = 0,
              double upTo = 1.0) {
  Polyline out;
  const double total = length(line) * upTo;
  for (double at = 0; at < total; at += step) {
    Point p = pointAlong(line, at);
    out.push_back({p.x + dx, p.y + dy});
  }
  Point end = pointAlong(line, total);
  out.push_back({end.x + dx, end.y + dy});
  return out;
}

Polyline reversed(const Polyline& l) { return {l.rbegin(), l.rend()}; }

// An L: right along the top, then down.
const Polyline kL = {{0, 0}, {300, 0}, {300, 200}};
// The head of ج: out to the right, back along the same line, then down.
const Polyline kOutAndBack = {{0, 0}, {300, 0}, {150, 0}, {150, 300}};

TEST(TraceMatch, VerdictsOfStrokesAgainstAnL) {
  struct Case {
    const char* what;
    Polyline drawn;
    Verdict verdict;
  } cases[] = {
      {"on the line", walk(kL), Verdict::Traced},
      {"a shaky hand within the tolerance", walk(kL, 15, 0, 45), Verdict::Traced},
      {"sparse moves of a quick finger", walk(kL, 90), Verdict::Traced},
      {"beside the line by more than the tolerance", walk(kL, 15, 0, 75), Verdict::OffPath},
      {"from the end to the start", reversed(walk(kL)), Verdict::WrongWay},
      {"lifted halfway", walk(kL, 15, 0, 0, 0.5), Verdict::Unfinished},
      {"the corner cut short", {{0, 0}, {150, 100}, {300, 200}}, Verdict::OffPath},
      {"begun in the middle", {{300, 0}, {300, 100}, {300, 200}}, Verdict::OffPath},
      {"one touch on the start", {{0, 0}}, Verdict::Unfinished},
      {"nothing", {}, Verdict::OffPath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(matchStroke(kL, c.drawn, kTol).verdict, c.verdict)
        << verdictName(matchStroke(kL, c.drawn, kTol).verdict);
  }
}

TEST(TraceMatch, HowFarTheFingerCameIsReported) {
  EXPECT_NEAR(matchStroke(kL, walk(kL, 15, 0, 0, 0.5), kTol).reached, 0.5, 0.05);
  EXPECT_DOUBLE_EQ(matchStroke(kL, walk(kL), kTol).reached, 1.0);
}

TEST(TraceMatch, AStrokeThatDoublesBackIsFollowedInItsOrder) {
  EXPECT_EQ(matchStroke(kOutAndBack, walk(kOutAndBack), kTol).verdict, Verdict::Traced);
  // Straight down from the turn's foot, leaving out the way out and back:
  // the finger is near the line, but not near the part it has come to.
  Polyline shortcut = {{0, 0}, {75, 0}, {150, 0}, {150, 100}, {150, 200}, {150, 300}};
  EXPECT_EQ(matchStroke(kOutAndBack, shortcut, kTol).verdict, Verdict::OffPath);
}

TEST(TraceMatch, AFingerCannotJumpAcrossTheLetterToALaterPart) {
  // A U whose arms are 100 apart: from the top of the left arm straight
  // across to the right arm's top is near the path's end, not its middle.
  const Polyline u = {{0, 0}, {0, 300}, {100, 300}, {100, 0}};
  EXPECT_EQ(matchStroke(u, {{0, 0}, {50, 0}, {100, 0}}, kTol).verdict, Verdict::OffPath);
}

TEST(TraceMatch, DotsAreHitWithinTheirRadius) {
  EXPECT_TRUE(hitsDot({100, 100}, {140, 130}, 50));
  EXPECT_FALSE(hitsDot({100, 100}, {140, 131}, 50));
}

TEST(TraceMatch, LibraryTextIsReadOrRefusedWithTheField) {
  std::string error;
  auto ok = parseLetterStrokes("1,2 3,4.5|10,10 20,20 30,30", "5,6 7,8", error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(ok.strokes.size(), 2u);
  EXPECT_EQ(ok.strokes[1].size(), 3u);
  EXPECT_DOUBLE_EQ(ok.strokes[0][1].y, 4.5);
  EXPECT_EQ(ok.dots.size(), 2u);

  struct Bad {
    const char* strokes;
    const char* dots;
    const char* error;
  } bad[] = {
      {"", "", "strokes: stroke 1 has fewer than two points"},
      {"1,2 3,4|5,6", "", "strokes: stroke 2 has fewer than two points"},
      {"1,2 x,4", "", "strokes: stroke 1: 'x,4' is not a point x,y"},
      {"1,2 3", "", "strokes: stroke 1: '3' is not a point x,y"},
      {"1,2 nan,4", "", "strokes: stroke 1: 'nan,4' is not a point x,y"},
      {"1,2 3,4", "5,6,7", "dots: '5,6,7' is not a point x,y"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.strokes);
    error.clear();
    auto got = parseLetterStrokes(b.strokes, b.dots, error);
    EXPECT_EQ(error, b.error);
    EXPECT_TRUE(got.strokes.empty());
  }
}

}  // namespace
}  // namespace vostrel::app::tracing
