// Comparing pictures in tests: how far one strays from another, channel by
// channel, at the same pixel or within one pixel's distance.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "vostrel/platform/renderer.h"

namespace vostrel::testing {

// The largest difference of a colour channel between the same pixels of
// two pictures of one size.
inline int worstChannelDifference(const platform::Bitmap& want, const platform::Bitmap& got) {
  int worst = 0;
  for (size_t p = 0; p < want.pixels.size() && p < got.pixels.size(); ++p)
    for (int shift : {0, 8, 16})
      worst = std::max(worst, std::abs(static_cast<int>((want.pixels[p] >> shift) & 0xFF) -
                                       static_cast<int>((got.pixels[p] >> shift) & 0xFF)));
  return worst;
}

// How many pixels of `got` have a channel more than `levels` outside the
// range that channel takes over the 3 x 3 pixels around the same place in
// `want`: none when each pixel is one `want` shows within one pixel's
// distance. A frame copied from a moving page's picture has its page up to
// a pixel from where the whole frame draws it: thin curved edges and the
// edges of still things drawn over it land a few levels off, a misplaced
// stretch of the page is thousands of pixels.
inline size_t pixelsBeyondAPixel(const platform::Bitmap& want, const platform::Bitmap& got,
                                 int levels) {
  size_t count = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      for (int shift : {0, 8, 16}) {
        int lo = 255, hi = 0;
        for (int ny = std::max(0, y - 1); ny <= std::min(want.height - 1, y + 1); ++ny)
          for (int nx = std::max(0, x - 1); nx <= std::min(want.width - 1, x + 1); ++nx) {
            const int v = static_cast<int>(
                (want.pixels[static_cast<size_t>(ny) * want.width + nx] >> shift) & 0xFF);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        const int v =
            static_cast<int>((got.pixels[static_cast<size_t>(y) * got.width + x] >> shift) & 0xFF);
        if (v < lo - levels || v > hi + levels) {
          ++count;
          break;
        }
      }
  return count;
}

// A frame copied from a moving page's picture, against the frame drawn
// whole: channels within this many levels of a pixel's distance (see
// pixelsBeyondAPixel), but for at most one pixel in kMovingFrameStrays.
inline constexpr int kMovingFrameLevels = 16;
inline constexpr size_t kMovingFrameStrays = 10000;

// Whether `got`, copied from a moving page's picture, is the frame `want`
// drawn whole within the tolerance above.
inline bool movingFrameMatches(const platform::Bitmap& want, const platform::Bitmap& got) {
  const size_t pixels = want.pixels.size();
  return pixelsBeyondAPixel(want, got, kMovingFrameLevels) <= pixels / kMovingFrameStrays;
}

}  // namespace vostrel::testing
