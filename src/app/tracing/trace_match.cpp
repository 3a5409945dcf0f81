#include "tracing/trace_match.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vostrel::app::tracing {

namespace {

double dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool parseNumber(std::string_view s, double& out) {
  // from_chars with doubles is not in every standard library the web build
  // uses; strtod on a bounded copy reads the same numbers.
  if (s.empty() || s.size() > 32) return false;
  std::string copy(s);
  char* end = nullptr;
  out = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(out);
}

bool parsePoint(std::string_view s, Point& p) {
  auto comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  return parseNumber(s.substr(0, comma), p.x) && parseNumber(s.substr(comma + 1), p.y);
}

// The points of "x,y x,y ...", or false naming the first bad one.
bool parsePoints(std::string_view s, std::vector<Point>& out, std::string& bad) {
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = s.find(' ', i);
    if (end == std::string_view::npos) end = s.size();
    Point p;
    if (!parsePoint(s.substr(i, end - i), p)) {
      bad = std::string(s.substr(i, std::min<size_t>(end - i, 24)));
      return false;
    }
    out.push_back(p);
    i = end;
  }
  return true;
}

// The point of segment [a, b] nearest p, as the part t (0 to 1) along it.
double nearestOnSegment(Point a, Point b, Point p) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  if (len2 == 0) return 0;
  return std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
}

// The path with the length along it at each of its points.
struct Measured {
  const Polyline& line;
  std::vector<double> at;
  explicit Measured(const Polyline& l) : line(l), at(l.size(), 0) {
    for (size_t i = 1; i < l.size(); ++i) at[i] = at[i - 1] + dist(l[i - 1], l[i]);
  }
  double total() const { return at.empty() ? 0 : at.back(); }

  // The nearest point of the path to p among the lengths [lo, hi]: its
  // length along the path and its distance from p.
  std::pair<double, double> nearest(Point p, double lo, double hi) const {
    double bestAt = lo, bestD = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < line.size(); ++i) {
      if (at[i] < lo || at[i - 1] > hi) continue;
      double seg = at[i] - at[i - 1];
      double t = nearestOnSegment(line[i - 1], line[i], p);
      // keep within the window on a segment it cuts
      if (seg > 0) t = std::clamp(t, (lo - at[i - 1]) / seg, (hi - at[i - 1]) / seg);
      t = std::clamp(t, 0.0, 1.0);
      Point q{line[i - 1].x + (line[i].x - line[i - 1].x) * t,
              line[i - 1].y + (line[i].y - line[i - 1].y) * t};
      double d = dist(p, q);
      if (d < bestD) {
        bestD = d;
        bestAt = at[i - 1] + seg * t;
      }
    }
    return {bestAt, bestD};
  }
};

// Follows the finger along the path from its start.
Match follow(const Polyline& path, const Polyline& drawn, double tolerance) {
  Measured m(path);
  Match out;
  if (drawn.empty() || path.size() < 2) return out;
  if (dist(drawn.front(), path.front()) > tolerance) return out;
  double reached = 0;
  Point last = drawn.front();
  for (const Point& p : drawn) {
    // From where the finger has come to, as far as it moved since and a
    // tolerance more: a finger near another part of the letter that the
    // stroke reaches later has not got there.
    double step = dist(p, last);
    auto [at, d] = m.nearest(p, reached - tolerance, reached + step + 2 * tolerance);
    if (d > tolerance) {
      out.reached = m.total() > 0 ? reached / m.total() : 0;
      return out;
    }
    reached = std::max(reached, at);
    last = p;
  }
  out.reached = m.total() > 0 ? reached / m.total() : 1;
  bool atEnd = m.total() - reached <= tolerance && dist(drawn.back(), path.back()) <= tolerance;
  out.verdict = atEnd ? Verdict::Traced : Verdict::Unfinished;
  return out;
}

}  // namespace

LetterStrokes parseLetterStrokes(std::string_view strokes, std::string_view dots,
                                 std::string& error) {
  LetterStrokes out;
  size_t i = 0, n = 0;
  while (i <= strokes.size()) {
    size_t end = strokes.find('|', i);
    if (end == std::string_view::npos) end = strokes.size();
    Polyline line;
    std::string bad;
    if (!parsePoints(strokes.substr(i, end - i), line, bad)) {
      error = "strokes: stroke " + std::to_string(n + 1) + ": '" + bad + "' is not a point x,y";
      return {};
    }
    if (line.size() < 2) {
      error = "strokes: stroke " + std::to_string(n + 1) + " has fewer than two points";
      return {};
    }
    out.strokes.push_back(std::move(line));
    ++n;
    i = end + 1;
  }
  std::string bad;
  if (!parsePoints(dots, out.dots, bad)) {
    error = "dots: '" + bad + "' is not a point x,y";
    return {};
  }
  return out;
}

const char* verdictName(Verdict v) {
  switch (v) {
    case Verdict::Traced:
      return "traced";
    case Verdict::WrongWay:
      return "wrong-way";
    case Verdict::OffPath:
      return "off-path";
    case Verdict::Unfinished:
      return "unfinished";
  }
  return "off-path";
}

Match matchStroke(const Polyline& path, const Polyline& drawn, double tolerance) {
  Match forward = follow(path, drawn, tolerance);
  if (forward.verdict != Verdict::OffPath) return forward;
  // Not from the start: the whole stroke the other way round is the wrong
  // way; anything else is off the path.
  Polyline reversed(path.rbegin(), path.rend());
  if (follow(reversed, drawn, tolerance).verdict == Verdict::Traced) return {Verdict::WrongWay, 0};
  return forward;
}

bool hitsDot(Point dot, Point tap, double radius) { return dist(dot, tap) <= radius; }

double length(const Polyline& line) { return Measured(line).total(); }

Point pointAlong(const Polyline& line, double at) {
  if (line.empty()) return {};
  Measured m(line);
  if (at <= 0) return line.front();
  for (size_t i = 1; i < line.size(); ++i) {
    if (at <= m.at[i]) {
      double seg = m.at[i] - m.at[i - 1];
      double t = seg > 0 ? (at - m.at[i - 1]) / seg : 0;
      return {line[i - 1].x + (line[i].x - line[i - 1].x) * t,
              line[i - 1].y + (line[i].y - line[i - 1].y) * t};
    }
  }
  return line.back();
}

}  // namespace vostrel::app::tracing
