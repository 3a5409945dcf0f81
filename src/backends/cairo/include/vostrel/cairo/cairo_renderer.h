// Draws a runtime draw list with cairo: shapes as cairo paths, artwork SVG
// through librsvg, text through Pango, PNG images and code-drawn bitmaps.
// The stage is fitted "show all" into the target: uniform scale, centred,
// black bars where the proportions differ (a window fills them with the
// page's edges through fillLetterbox, vostrel/cairo/letterbox.h).
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "vostrel/format/library.h"
#include "vostrel/runtime/renderer.h"

namespace vostrel::render {

using platform::fitStage;
using platform::PixelBox;
using platform::StageFit;

class CairoRenderer : public runtime::Renderer, public runtime::Snapshotter {
 public:
  // Artwork and image paths of the draw items resolve against libraryDir.
  explicit CairoRenderer(std::string libraryDir);
  ~CairoRenderer() override;
  CairoRenderer(const CairoRenderer&) = delete;
  CairoRenderer& operator=(const CairoRenderer&) = delete;

  // Size in stage units of `text` laid out in the style's face and size; the
  // style's box width limits the lines only when the style is multiline.
  runtime::TextSize measureText(const format::TextDef& style, const std::string& text) override;

  // Draws the list into `out`, resized to pixelWidth x pixelHeight
  // (premultiplied ARGB32). False when the size is not positive or cairo fails.
  bool render(const runtime::DrawList& list, int pixelWidth, int pixelHeight, runtime::Bitmap& out);

  // Draws the list into the caller's context, covering the rectangle
  // (0, 0, pixelWidth, pixelHeight) of its current user space. The context's
  // state is restored afterwards. False when the size is not positive or the
  // context is in an error state.
  bool render(const runtime::DrawList& list, cairo_t* cr, int pixelWidth, int pixelHeight);

  // Draws the list as the next frame into `target`, an image surface that
  // holds the frame this renderer last drew into it with renderFrame: only
  // the pixels where the two lists differ are drawn again, with the same
  // result as drawing the whole frame. `damage` is set to the pixels that
  // may have changed (the whole surface for a first frame or a new target,
  // nothing when nothing changed). Call forgetFrame when the target's pixels
  // were changed by anything else, or a new target may share an old one's
  // memory. False when the surface is not a usable image or cairo fails.
  bool renderFrame(const runtime::DrawList& list, cairo_surface_t* target, PixelBox& damage);

  // The same into `out` (resized to pixelWidth x pixelHeight, premultiplied
  // ARGB32), which holds the frame last drawn into it this way.
  bool renderFrame(const runtime::DrawList& list, int pixelWidth, int pixelHeight,
                   runtime::Bitmap& out, PixelBox& damage);

  // The next renderFrame draws the whole frame.
  void forgetFrame();

  // Whether renderFrame shows a moving page from a picture kept of it (on
  // by default): when the lowest change of a frame is a run of items that
  // all moved by one step and changed in nothing else, within one clip and
  // over nothing but the background (a page scrolled or sliding), the run
  // is drawn once into a picture the size of the target, which follows it
  // by whole pixels, drawing only what moves into view, and is copied in
  // its place: each pixel of such a frame is within one pixel's distance of
  // the frame drawn whole. The frame after the run comes to rest, or
  // changes in anything but its place, draws it exactly again.
  void setMotionLayers(bool on);
  // Whether the last renderFrame showed a moving run from its picture.
  bool showedMotionLayer() const;

  // Makes ahead, a few items at a time with prepareSome, the text layouts
  // and pictures the items of `list` need when drawn at pixelWidth x
  // pixelHeight: a page about to be shown (see Runtime::previewFrame), so
  // that its first frame copies what was made while the app was idle. They
  // are kept apart, bounded in number and in bytes, until items new to the
  // renderer draw the same; what a round of preparing does not ask for again
  // is dropped when it ends.
  void prepare(const runtime::DrawList& list, int pixelWidth, int pixelHeight);
  // Prepares up to `count` more items; false once nothing is left to do.
  bool prepareSome(size_t count);
  // Layouts and shapes' pictures made ahead and not yet taken.
  size_t preparedCount() const;
  static constexpr size_t kMaxPreparedLayouts = 600;

  // Whether a faded group's picture is kept while its items stay as they
  // are (on by default); off, every group is drawn anew each frame.
  void setRetainLayers(bool on);

  // A new picture of the list on the given background colour.
  std::shared_ptr<const runtime::Bitmap> snapshot(const runtime::DrawList& list, int width,
                                                  int height, std::uint32_t background) override;

  // Problems met so far (unreadable artwork, missing fonts), each reported
  // once, in the order they were met.
  const std::vector<std::string>& errors() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vostrel::render
