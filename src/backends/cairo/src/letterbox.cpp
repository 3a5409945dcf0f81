/*
 * Fills the bars around a scaled stage by carrying pixels from just inside its edges out to the
 * surface's border. It needs the stage drawn first, because it reads finished pixels back from the
 * surface. Each bar is repainted only if the damage reaches its source row or column or lies
 * beyond it, and the damage box then grows by what was painted.
 */
#include "vostrel/cairo/letterbox.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "vostrel/platform/geometry.h"

namespace vostrel::render {

namespace {
std::uint32_t* rowOf(unsigned char* data, int stride, int y) {
  // The stride counts bytes, so the offset is added before the cast to pixels.
  return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
}

}  // namespace

void fillLetterbox(cairo_surface_t* target, const StageFit& fit, double stageWidth,
                   double stageHeight, PixelBox& damage) {
  if (target == nullptr || damage.empty() ||
      cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return;
  const int w = cairo_image_surface_get_width(target);
  const int h = cairo_image_surface_get_height(target);
  // The whole pixels the stage covers; the partly covered ones beside them
  // belong to the bars.
  const int x0 = std::max(0, static_cast<int>(std::ceil(fit.offsetX)));
  const int y0 = std::max(0, static_cast<int>(std::ceil(fit.offsetY)));
  // Both ends round inwards: an offset of 10.4 with a scaled width of 400 gives x0 = 11 and x1 =
  // 410.
  const int x1 = std::min(w, static_cast<int>(std::floor(fit.offsetX + stageWidth * fit.scale)));
  const int y1 = std::min(h, static_cast<int>(std::floor(fit.offsetY + stageHeight * fit.scale)));
  // Four pixels each way keep the source lines, such as y0 + 1 and y1 - 2, distinct and inside the
  // stage.
  if (x1 - x0 < 4 || y1 - y0 < 4 || (x0 == 0 && y0 == 0 && x1 == w && y1 == h)) return;
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  if (data == nullptr) return;

  const int dx0 = damage.x, dy0 = damage.y;
  const int dx1 = damage.x + damage.w, dy1 = damage.y + damage.h;
  PixelBox painted;
  // Above and below: the stage's second and last but one rows, which the
  // stage covers wholly at any scale.
  const int cx0 = std::max(dx0, x0), cx1 = std::min(dx1, x1);
  if (cx1 > cx0) {
    // Row y0 + 1 is the source, so damage starting at y0 + 2 or lower cannot have changed it.
    if (y0 > 0 && dy0 < y0 + 2) {
      const std::uint32_t* from = rowOf(data, stride, y0 + 1) + cx0;
      for (int y = 0; y < y0; ++y) std::copy_n(from, cx1 - cx0, rowOf(data, stride, y) + cx0);
      painted = platform::unite(painted, {cx0, 0, cx1 - cx0, y0});
    }
    if (y1 < h && dy1 > y1 - 2) {
      const std::uint32_t* from = rowOf(data, stride, y1 - 2) + cx0;
      for (int y = y1; y < h; ++y) std::copy_n(from, cx1 - cx0, rowOf(data, stride, y) + cx0);
      painted = platform::unite(painted, {cx0, y1, cx1 - cx0, h - y1});
    }
  }
  // Left and right: the stage's second and last but one columns.
  const int ry0 = std::max(dy0, y0), ry1 = std::min(dy1, y1);
  if (ry1 > ry0) {
    if (x0 > 0 && dx0 < x0 + 2) {
      for (int y = ry0; y < ry1; ++y) {
        std::uint32_t* row = rowOf(data, stride, y);
        // The source pixel lies outside the filled range, so its value holds throughout the fill.
        std::fill(row, row + x0, row[x0 + 1]);
      }
      painted = platform::unite(painted, {0, ry0, x0, ry1 - ry0});
    }
    if (x1 < w && dx1 > x1 - 2) {
      for (int y = ry0; y < ry1; ++y) {
        std::uint32_t* row = rowOf(data, stride, y);
        std::fill(row + x1, row + w, row[x1 - 2]);
      }
      painted = platform::unite(painted, {x1, ry0, w - x1, ry1 - ry0});
    }
  }
  if (painted.empty()) return;
  // Pixels were written behind cairo's back, so it must drop whatever it has cached of them.
  cairo_surface_mark_dirty(target);
  damage = platform::unite(damage, painted);
}

}  // namespace vostrel::render
