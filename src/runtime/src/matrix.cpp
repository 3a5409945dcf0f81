/*
 * Composes, applies and inverts 2D affine transforms, where (a, b) is the image of the x axis, (c,
 * d) that of the y axis and (tx, ty) the offset.
 */
#include <cmath>

#include "vostrel/runtime/renderer.h"

namespace vostrel::runtime {

// The right operand acts first: applying A * B to a point equals applying B, then A.
Matrix Matrix::operator*(const Matrix& o) const {
  Matrix r;
  r.a = a * o.a + c * o.b;
  r.b = b * o.a + d * o.b;
  r.c = a * o.c + c * o.d;
  r.d = b * o.c + d * o.d;
  r.tx = a * o.tx + c * o.ty + tx;
  r.ty = b * o.tx + d * o.ty + ty;
  return r;
}

void Matrix::apply(double x, double y, double& ox, double& oy) const {
  ox = a * x + c * y + tx;
  oy = b * x + d * y + ty;
}

Matrix Matrix::inverted() const {
  double det = a * d - b * c;
  // A flattened matrix, such as one with a scale of 0, has no inverse; the zero matrix sends every
  // point to the origin.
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

Matrix Matrix::fromProps(double x, double y, double sx, double sy, double rotationDeg) {
  Matrix m;
  if (rotationDeg == 0) {
    m.a = sx;
    m.d = sy;
  } else {
    double r = rotationDeg * M_PI / 180.0;
    double cs = std::cos(r), sn = std::sin(r);
    m.a = cs * sx;
    m.b = sn * sx;
    m.c = -sn * sy;
    m.d = cs * sy;
  }
  m.tx = x;
  m.ty = y;
  return m;
}

}  // namespace vostrel::runtime
