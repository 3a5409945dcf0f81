// The seam between the display tree and whatever draws it. The runtime
// flattens the visible tree into a draw list; a renderer backend draws the
// list. Text measurement also goes through the backend, so layout code never
// depends on a particular text engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vostrel/format/library.h"

namespace vostrel::runtime {

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Matrix operator*(const Matrix& o) const;  // this applied after o
  void apply(double x, double y, double& ox, double& oy) const;
  Matrix inverted() const;
  static Matrix fromProps(double x, double y, double sx, double sy, double rotationDeg);
};

enum class DrawKind { Shape, Art, Text, Image, Bitmap };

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
  double alpha = 1.0;  // accumulated opacity
  bool hasClip = false;
  format::Rect clip;  // clip rectangle in stage units (a mask's bounds)
  const format::ShapeDef* shape = nullptr;
  const format::ArtDef* art = nullptr;
  const format::TextDef* text = nullptr;  // style and box; the text itself is `content`
  const format::ImageDef* image = nullptr;
  std::shared_ptr<const Bitmap> bitmap;  // DrawKind::Bitmap, drawn into `bitmapBox`
  format::Rect bitmapBox;
  std::string content;   // the text field's current text
  bool focused = false;  // an input field being edited
  std::uint64_t id = 0;  // stable per display object, for caches
};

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

}  // namespace vostrel::runtime
