// Plane geometry shared by the runtime, the renderers and the hosts: the
// affine transform, and the few operations on rectangles everyone needs.
// Rectangles are anything with x, y, w, h and empty(): the stage's
// format::Rect in units, a renderer's whole-pixel boxes.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <numbers>

#include "vostrel/format/library.h"

namespace vostrel::platform {

template <class R>
concept RectLike = requires(const R& r) {
  r.x;
  r.y;
  r.w;
  r.h;
  { r.empty() } -> std::convertible_to<bool>;
};

// The smallest rectangle holding both; an empty one adds nothing.
template <RectLike R>
R unite(const R& a, const R& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const auto x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const auto x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// What the two have in common; empty when nothing.
template <RectLike R>
R intersect(const R& a, const R& b) {
  const auto x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const auto x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The insides share something (touching edges do not count).
template <RectLike R>
bool overlaps(const R& a, const R& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A rectangle of whole device pixels.
struct PixelBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  // This transform applied after `o`.
  Matrix operator*(const Matrix& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  void apply(double x, double y, double& ox, double& oy) const {
    ox = a * x + c * y + tx;
    oy = b * x + d * y + ty;
  }
  // The inverse; all zero when the transform cannot be inverted.
  Matrix inverted() const {
    const double det = a * d - b * c;
    if (det == 0) return Matrix{0, 0, 0, 0, 0, 0};
    Matrix r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
  }
  static Matrix fromProps(double x, double y, double sx, double sy, double rotationDeg) {
    Matrix m;
    if (rotationDeg == 0) {
      m.a = sx;
      m.d = sy;
    } else {
      const double r = rotationDeg * std::numbers::pi / 180.0;
      const double cs = std::cos(r), sn = std::sin(r);
      m.a = cs * sx;
      m.b = sn * sx;
      m.c = -sn * sy;
      m.d = cs * sy;
    }
    m.tx = x;
    m.ty = y;
    return m;
  }
};

// The bounds of `r` carried through `m`.
inline format::Rect transformed(const Matrix& m, const format::Rect& r) {
  double xs[4], ys[4];
  m.apply(r.x, r.y, xs[0], ys[0]);
  m.apply(r.x + r.w, r.y, xs[1], ys[1]);
  m.apply(r.x, r.y + r.h, xs[2], ys[2]);
  m.apply(r.x + r.w, r.y + r.h, xs[3], ys[3]);
  const auto [x0, x1] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
  const auto [y0, y1] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace vostrel::platform
