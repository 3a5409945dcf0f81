/*
 * Finds a stretch of consecutive draw items that all moved by one common step between frames, and
 * works out the pixel region they occupy. The step is then turned into a whole-pixel shift, with
 * the rounding remainder carried in a MotionLag from call to call, and into the strips along the
 * edges that the shift uncovers. Anything that breaks the pattern gives no run.
 */
#include "vostrel/runtime/motion.h"

#include <cmath>
#include <cstdlib>

namespace vostrel::runtime {

namespace {

bool sameRect(const format::Rect& a, const format::Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The whole pixels covering stage rectangle `r`, within the target.
PixelBox pixelsOf(const format::Rect& r, const StageFit& fit, int width, int height) {
  // Rounds outwards so that partly covered pixels count: 1.5 to 5.2 becomes 1 to 6.
  const double x0 = std::floor(r.x * fit.scale + fit.offsetX);
  const double y0 = std::floor(r.y * fit.scale + fit.offsetY);
  const double x1 = std::ceil((r.x + r.w) * fit.scale + fit.offsetX);
  const double y1 = std::ceil((r.y + r.h) * fit.scale + fit.offsetY);
  return platform::intersect(PixelBox{0, 0, width, height},
                             PixelBox{static_cast<int>(x0), static_cast<int>(y0),
                                      static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)});
}

}  // namespace

std::optional<MotionRun> findMotionRun(MotionFrames& frames, const StageFit& fit, int width,
                                       int height, std::size_t minItems) {
  const std::size_t count = frames.count();
  std::size_t begin = 0;
  while (begin < count && frames.same(begin)) ++begin;
  if (begin == count) return std::nullopt;
  MotionRun run;
  run.begin = begin;
  run.dx = frames.movedX(begin);
  run.dy = frames.movedY(begin);
  if (run.dx == 0 && run.dy == 0) return std::nullopt;
  run.hasClip = frames.clip(begin, run.clip);
  std::size_t end = begin;
  format::Rect clip;
  // The first item is tested too; if it fails, the run has length 0.
  while (end < count && frames.clip(end, clip) == run.hasClip &&
         (!run.hasClip || sameRect(clip, run.clip)) && frames.movedBy(end, run.dx, run.dy))
    ++end;
  if (end - begin < minItems) return std::nullopt;
  run.end = end;
  // An item above that moved with them but changed too is part of the page:
  // it is drawn exactly.
  for (std::size_t i = end; i < count; ++i)
    if (std::abs(frames.movedX(i) - run.dx) <= kSameStep &&
        std::abs(frames.movedY(i) - run.dy) <= kSameStep && !frames.same(i))
      return std::nullopt;
  run.region = PixelBox{0, 0, width, height};
  if (run.hasClip) run.region = pixelsOf(run.clip, fit, width, height);
  if (run.region.empty()) return std::nullopt;
  // The step may be at most a quarter of the region: 400 pixels wide at scale 2 allows 50 stage
  // units.
  if (std::abs(run.dx) * fit.scale > run.region.w / 4.0 ||
      std::abs(run.dy) * fit.scale > run.region.h / 4.0)
    return std::nullopt;
  // Items before the run stayed put, so none may reach into the region that moves.
  for (std::size_t i = 0; i < begin; ++i)
    if (!platform::intersect(frames.box(i), run.region).empty()) return std::nullopt;
  return run;
}

PixelShift followRun(MotionLag& lag, double dx, double dy, double scale) {
  const double x = (lag.x + dx) * scale, y = (lag.y + dy) * scale;
  const PixelShift shift{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
  // The remainder is kept in stage units. At scale 1, two steps of 0.4 shift by 0, then by 1,
  // leaving -0.2.
  lag.x = (x - shift.x) / scale;
  lag.y = (y - shift.y) / scale;
  return shift;
}

// The strips lie on the side the content moves away from: a shift of y = -3 leaves the bottom 3
// rows. On a diagonal shift both strips include the shared corner.
EnteringBands enteringBands(const PixelBox& r, const PixelShift& s) {
  EnteringBands bands;
  if (s.y != 0)
    bands.rows = s.y > 0 ? PixelBox{r.x, r.y, r.w, s.y} : PixelBox{r.x, r.y + r.h + s.y, r.w, -s.y};
  if (s.x != 0)
    bands.columns =
        s.x > 0 ? PixelBox{r.x, r.y, s.x, r.h} : PixelBox{r.x + r.w + s.x, r.y, -s.x, r.h};
  return bands;
}

}  // namespace vostrel::runtime
