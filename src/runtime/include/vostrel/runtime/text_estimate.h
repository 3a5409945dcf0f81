// Text sizes without a text engine (the wasm driver under node, a clip
// measuring with no renderer attached): estimated from the characters.
#pragma once

#include <string>

#include "vostrel/runtime/renderer.h"

namespace vostrel::runtime {

// Each character that takes space (not a combining mark) is half the font
// size wide, a line 1.25 times the size high; multiline styles wrap at
// spaces to their box width.
TextSize estimateText(const format::TextDef& style, const std::string& text);

}  // namespace vostrel::runtime
