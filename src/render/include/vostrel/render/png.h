// PNG files of runtime bitmaps, through cairo's PNG support.
#pragma once

#include <string>

#include "vostrel/runtime/renderer.h"

namespace vostrel::render {

// Writes a premultiplied ARGB32 bitmap as PNG. On failure returns false and,
// when `error` is given, says why.
bool writePng(const runtime::Bitmap& bitmap, const std::string& file, std::string* error);

// Reads a PNG into a premultiplied ARGB32 bitmap (opaque formats get alpha
// 0xFF). On failure returns false, leaves `out` untouched and says why.
bool readPng(const std::string& file, runtime::Bitmap& out, std::string* error);

}  // namespace vostrel::render
