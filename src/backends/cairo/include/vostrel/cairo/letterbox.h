// The bars of a window's letterbox carry on the page's edges, as the
// browser's canvas does: a page whose top is teal has a teal bar above it,
// not a black one.
#pragma once

#include <cairo.h>

#include "vostrel/cairo/cairo_renderer.h"

namespace vostrel::render {

// Paints each bar beside the stage fitted into `target` (an ARGB32 image
// surface) with the stage's row or column of pixels just inside that edge,
// stretched over the bar. Only what `damage` touches is painted again (a
// damage box on or beside an edge repaints that edge's bar over the same
// span), and `damage` grows by what was painted. Call it after a frame was
// drawn into the surface; nothing happens when the stage fills it.
void fillLetterbox(cairo_surface_t* target, const StageFit& fit, double stageWidth,
                   double stageHeight, PixelBox& damage);

}  // namespace vostrel::render
