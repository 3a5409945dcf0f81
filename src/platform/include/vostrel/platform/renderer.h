// The seam between the display tree and whatever draws it. The runtime
// flattens the visible tree into a draw list; a renderer backend draws the
// list. Text measurement also goes through the backend, so layout code never
// depends on a particular text engine. The runtime knows these types by the
// same names in its own namespace (vostrel/runtime/renderer.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "vostrel/format/library.h"
#include "vostrel/platform/geometry.h"

namespace vostrel::platform {

// The drawable kinds, and the two markers of a group (see DrawList).
enum class DrawKind { Shape, Art, Text, Image, Bitmap, BeginGroup, EndGroup };

// A picture drawn by code (for example a loaded icon or a snapshot):
// premultiplied ARGB32 pixels, row-major.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

struct DrawItem {
  DrawKind kind = DrawKind::Shape;
  Matrix m;            // local-to-stage transform
  double alpha = 1.0;  // opacity, accumulated up to the enclosing group (or the stage)
  bool hasClip = false;
  format::Rect clip;  // clip rectangle in stage units (a mask's bounds; a group's extents)
  const format::ShapeDef* shape = nullptr;
  const format::ArtDef* art = nullptr;
  const format::TextDef* text = nullptr;  // style and box; the text itself is `content`
  const format::ImageDef* image = nullptr;
  std::shared_ptr<const Bitmap> bitmap;  // DrawKind::Bitmap, drawn into `bitmapBox`
  format::Rect bitmapBox;
  std::string content;    // the text field's current text
  bool focused = false;   // an input field being edited
  bool selected = false;  // ... with its whole text selected: typing replaces it
  std::uint64_t id = 0;   // stable per display object, for caches
};

// The items in drawing order. A faded container whose things to draw overlap
// one another is a group: a BeginGroup item, its items, then an EndGroup
// item. Groups nest. A renderer draws a group's items into a layer of their
// own, transparent at first and covering only the BeginGroup's `clip` (its
// extents: the union of stageExtents of its items, within the masks in
// force), then composites the layer at the BeginGroup's `alpha` and goes on
// below the EndGroup; `hasClip` is always true on a BeginGroup, which has no
// other fields. An item's `alpha` multiplies only up to its group, so an
// item of a half-faded page reads 1. A faded container whose items do not
// overlap gives no group: its opacity is multiplied into theirs instead, and
// each such item is drawn with its alpha in its colours.
struct DrawList {
  double stageWidth = 750;
  double stageHeight = 1334;
  std::uint32_t background = 0xFFF8E7;
  std::vector<DrawItem> items;  // bottom first
};

struct TextSize {
  double width = 0;
  double height = 0;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Pixel size of a text run laid out in the style of `style` (its box width
  // limits wrapping only when the style is multiline).
  virtual TextSize measureText(const format::TextDef& style, const std::string& text) = 0;
};

// Draws a draw list into a new picture, for code that needs the screen as an
// image (sharing a picture of the app). `background` (0xRRGGBB, opaque)
// replaces the list's own background. Null when drawing fails.
class Snapshotter {
 public:
  virtual ~Snapshotter() = default;
  virtual std::shared_ptr<const Bitmap> snapshot(const DrawList& list, int width, int height,
                                                 std::uint32_t background) = 0;
};

// Where the stage lands in a target of pixelWidth x pixelHeight, the same on
// every host: uniform scale, centred, stage point (x, y) drawn at
// (offsetX + x * scale, offsetY + y * scale). The offsets are whole pixels so
// that cached raster art stays aligned to the grid.
struct StageFit {
  double scale = 1;
  double offsetX = 0;
  double offsetY = 0;
};

inline StageFit fitStage(double stageWidth, double stageHeight, int pixelWidth, int pixelHeight) {
  StageFit fit;
  if (stageWidth <= 0 || stageHeight <= 0 || pixelWidth <= 0 || pixelHeight <= 0) return fit;
  fit.scale = std::min(pixelWidth / stageWidth, pixelHeight / stageHeight);
  fit.offsetX = std::round((pixelWidth - stageWidth * fit.scale) / 2);
  fit.offsetY = std::round((pixelHeight - stageHeight * fit.scale) / 2);
  return fit;
}

}  // namespace vostrel::platform
