// Geometry of draw items, shared by the runtime (which groups faded
// containers) and the renderers (which bound the layers of groups).
#include <algorithm>

#include "vostrel/runtime/renderer.h"

namespace vostrel::runtime {

namespace {

format::Rect grown(const format::Rect& r, double dx, double dy) {
  return {r.x - dx, r.y - dy, r.w + 2 * dx, r.h + 2 * dy};
}

}  // namespace

// Takes the item's own box, maps it through item.m and cuts the result to item.clip. Items with no
// source and the group markers give an empty rectangle.
format::Rect stageExtents(const DrawItem& item, const TextSize* measured) {
  format::Rect local;
  switch (item.kind) {
    case DrawKind::Shape:
      if (item.shape == nullptr) return {};
      local = item.shape->box;
      // Half the stroke lies on each side of the outline: a 10 by 10 box with a stroke of 4
      // becomes 14 by 14.
      if (item.shape->stroke && item.shape->strokeWidth > 0)
        local = grown(local, item.shape->strokeWidth / 2, item.shape->strokeWidth / 2);
      break;
    case DrawKind::Art:
      if (item.art == nullptr) return {};
      local = item.art->box;
      break;
    case DrawKind::Image:
      if (item.image == nullptr) return {};
      local = item.image->box;
      break;
    case DrawKind::Bitmap:
      if (!item.bitmap) return {};
      local = item.bitmapBox;
      break;
    case DrawKind::Text: {
      if (item.text == nullptr) return {};
      const format::TextDef& style = *item.text;
      double dx = style.size, dy = style.size;
      if (measured != nullptr) {
        // The whole excess goes on both sides: size 20, box width 100 and measured width 130 give
        // dx 50.
        dx += std::max(0.0, measured->width - style.box.w);
        dy += std::max(0.0, measured->height - style.box.h);
      }
      local = grown(style.box, dx, dy);
      break;
    }
    case DrawKind::BeginGroup:
    case DrawKind::EndGroup:
      return {};
  }
  // Both sides must be zero to drop the item, so a level line of no height still counts.
  if (local.w <= 0 && local.h <= 0) return {};
  format::Rect r = transformed(item.m, local);
  if (item.hasClip) {
    const double x0 = std::max(r.x, item.clip.x), y0 = std::max(r.y, item.clip.y);
    const double x1 = std::min(r.x + r.w, item.clip.x + item.clip.w);
    const double y1 = std::min(r.y + r.h, item.clip.y + item.clip.h);
    // Without overlap the size stops at 0 instead of going negative.
    r = {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
  }
  return r;
}

}  // namespace vostrel::runtime
