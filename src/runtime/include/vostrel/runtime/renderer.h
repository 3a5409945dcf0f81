// The draw list and the renderer seam, under the runtime's own names: the
// types are the platform's (vostrel/platform/renderer.h), which the runtime
// fills and a backend draws.
#pragma once

#include "vostrel/format/library.h"
#include "vostrel/platform/renderer.h"

namespace vostrel::runtime {

using platform::Bitmap;
using platform::DrawItem;
using platform::DrawKind;
using platform::DrawList;
using platform::intersect;
using platform::Matrix;
using platform::overlaps;
using platform::Renderer;
using platform::Snapshotter;
using platform::TextSize;
using platform::transformed;
using platform::unite;

// Where a drawable item may leave ink, in stage units, within its clip; empty
// for the group markers. A text item counts its box widened by its font size
// on each side (marks and tails above and below the line), and by the size of
// its text when `measured` (the text's laid-out size) overflows the box.
format::Rect stageExtents(const DrawItem& item, const TextSize* measured = nullptr);

}  // namespace vostrel::runtime
