/*
 * Answers both renderer calls without drawing: measuring goes to the runtime's estimate, and a
 * snapshot ignores the draw list and fills one colour.
 */
#include "estimating_renderer.h"

#include <cstdint>

#include "vostrel/runtime/text_estimate.h"

namespace vostrel::sim {

runtime::TextSize EstimatingRenderer::measureText(const format::TextDef& style,
                                                  const std::string& text) {
  return runtime::estimateText(style, text);
}

std::shared_ptr<const runtime::Bitmap> EstimatingRenderer::snapshot(const runtime::DrawList&,
                                                                    int width, int height,
                                                                    std::uint32_t background) {
  // Must precede the casts below, which would turn a negative size into a huge count.
  if (width <= 0 || height <= 0) return nullptr;
  auto picture = std::make_shared<runtime::Bitmap>();
  picture->width = width;
  picture->height = height;
  // The background's top byte is replaced by FF: 0x80336699 fills as 0xFF336699.
  picture->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height),
                         0xFF000000u | (background & 0xFFFFFFu));
  return picture;
}

}  // namespace vostrel::sim
