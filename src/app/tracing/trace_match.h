// Whether a stroke drawn by a finger traces a stroke of a letter: the pure
// geometry of the tracing page, apart from its screen so it can be tested on
// its own. Everything is in stage units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vostrel::app::tracing {

struct Point {
  double x = 0, y = 0;
};
using Polyline = std::vector<Point>;

// A letter as the tracing page needs it: its strokes in writing order, each
// from its start, then its dots.
struct LetterStrokes {
  std::vector<Polyline> strokes;
  std::vector<Point> dots;
};

// Reads the library's form: strokes "x,y x,y ...|x,y ..." and dots
// "x,y x,y". Empty with `error` set (naming the field and the place) when
// the text is malformed: a point that is not two finite numbers, a stroke of
// fewer than two points, no stroke at all.
LetterStrokes parseLetterStrokes(std::string_view strokes, std::string_view dots,
                                 std::string& error);

enum class Verdict {
  Traced,      // along the whole stroke, from its start, never farther than the tolerance
  WrongWay,    // along the stroke, but from its end to its start
  OffPath,     // left the stroke (or began away from its start)
  Unfinished,  // began right and stayed on it, but lifted before the end
};
const char* verdictName(Verdict v);

struct Match {
  Verdict verdict = Verdict::OffPath;
  double reached = 0;  // how far along the stroke the finger came, 0 to 1
};

// The finger's points against the stroke's path. The finger must start
// within `tolerance` of the path's start, keep within `tolerance` of the part
// of the path it has come to (it may not jump ahead across the letter), and
// come within `tolerance` of the end. A path that doubles back on itself (the
// head of ج) is followed in its order.
Match matchStroke(const Polyline& path, const Polyline& drawn, double tolerance);

// Whether a tap lands on a dot.
bool hitsDot(Point dot, Point tap, double radius);

// The length of a polyline, and the point `at` units along it (clamped).
double length(const Polyline& line);
Point pointAlong(const Polyline& line, double at);

}  // namespace vostrel::app::tracing
