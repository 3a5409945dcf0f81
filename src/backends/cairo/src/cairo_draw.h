// Small drawing helpers the renderer's rooms share: colours as cairo
// sources, what a transform does to pixels, and the key of a drawn item.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "vostrel/format/library.h"

namespace vostrel::render {

// Width of a text field's border, in stage units.
inline constexpr double kFieldBorderWidth = 2;

inline void setSource(cairo_t* cr, std::uint32_t rgb, double alpha) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                        (rgb & 0xFF) / 255.0, alpha);
}

// `alpha` is the item's opacity, carried in the colour when the item's
// paints do not overlap one another.
inline void setSource(cairo_t* cr, const format::Colour& c, double alpha = 1) {
  setSource(cr, c.rgb, c.alpha * alpha);
}

// Scale of the matrix as the square root of its area factor.
inline double areaScale(const cairo_matrix_t& m) {
  return std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
}

inline bool isAxisAligned(const cairo_matrix_t& m) {
  return m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0;
}

// A drawn item: its display object and its definition (a text's style, a
// shape).
struct LayoutSlot {
  std::uint64_t id = 0;
  const void* style = nullptr;
  bool operator==(const LayoutSlot&) const = default;
};
struct LayoutSlotHash {
  size_t operator()(const LayoutSlot& k) const {
    return std::hash<std::uint64_t>()(k.id * 0x9E3779B97F4A7C15ull ^
                                      reinterpret_cast<std::uintptr_t>(k.style));
  }
};

}  // namespace vostrel::render
