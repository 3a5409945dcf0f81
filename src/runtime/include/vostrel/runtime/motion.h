// A moving page seen between two frames: the run of items that moved
// together by one step and changed in nothing else (a scrolled page, a
// sliding one), which a renderer can show from a picture kept of it, moved
// by whole pixels, drawing only what comes into view. Each renderer keeps
// its frames' items its own way; this decides, the same for all of them,
// which items form the run and how its picture follows it.
#pragma once

#include <cstddef>
#include <optional>

#include "vostrel/format/library.h"
#include "vostrel/platform/geometry.h"
#include "vostrel/platform/renderer.h"

namespace vostrel::runtime {

using platform::PixelBox;
using platform::StageFit;

// Steps of items moved together, in stage units, may differ by this much in
// their last bits.
inline constexpr double kSameStep = 1e-6;

// Two successive frames' items, one for one (both frames have `count()`),
// as a renderer compares them.
class MotionFrames {
 public:
  virtual ~MotionFrames() = default;
  virtual std::size_t count() const = 0;
  // Whether item i draws the same pixels in both frames.
  virtual bool same(std::size_t i) = 0;
  // How far item i's translation moved, in stage units.
  virtual double movedX(std::size_t i) = 0;
  virtual double movedY(std::size_t i) = 0;
  // Whether item i is the same in both but for its place moved by
  // (dx, dy), its clip staying or moving along; never a group's marker.
  virtual bool movedBy(std::size_t i, double dx, double dy) = 0;
  // The later frame's item i: its clip (false when it has none), and the
  // device pixels it may leave ink on.
  virtual bool clip(std::size_t i, format::Rect& out) = 0;
  virtual PixelBox box(std::size_t i) = 0;
};

// Items [begin, end) of the later frame, moved by (dx, dy) stage units.
struct MotionRun {
  std::size_t begin = 0, end = 0;
  double dx = 0, dy = 0;
  bool hasClip = false;
  format::Rect clip;
  PixelBox region;  // the pixels the run may cover: its clip's, or the whole target
};

// The run, when the first change of the frame is a run of at least
// `minItems` items within one clip, over nothing drawn below it, none of the
// frame's other items that moved with it changing otherwise (a tile lit or
// a ring growing on the page: the page is drawn then), and its step no more
// than a quarter of its region (more uncovers more than the picture saves).
// The target is `width` x `height` pixels with the stage placed by `fit`.
std::optional<MotionRun> findMotionRun(MotionFrames& frames, const StageFit& fit, int width,
                                       int height, std::size_t minItems);

// Where a run's picture is against the run: its items drawn at their place
// less `lagX`, `lagY` stage units, which stays within half a pixel.
struct MotionLag {
  double x = 0, y = 0;
};

// The whole pixels a run's picture moves to follow the run's step of
// (dx, dy) stage units at `scale` pixels a unit; `lag` keeps the rest.
struct PixelShift {
  int x = 0, y = 0;
};
PixelShift followRun(MotionLag& lag, double dx, double dy, double scale);

// The pixels of `region` a picture moved by `shift` within it has not
// covered: a band of rows and one of columns (either may be empty).
struct EnteringBands {
  PixelBox rows, columns;
};
EnteringBands enteringBands(const PixelBox& region, const PixelShift& shift);

}  // namespace vostrel::runtime
