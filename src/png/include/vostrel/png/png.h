// PNG files of bitmaps, for every backend and tool that keeps pictures:
// written with libpng (rows compressed by libdeflate), read through cairo's
// PNG reader after the header has been checked.
#pragma once

#include <string>
#include <string_view>

#include "vostrel/platform/renderer.h"

namespace vostrel::png {

// Writes a premultiplied ARGB32 bitmap as PNG. On failure returns false and,
// when `error` is given, says why.
bool writePng(const platform::Bitmap& bitmap, const std::string& file, std::string* error);

// The same for a picture no longer needed: an opaque one's pixels are packed
// into the file's rows where they lie, sparing a copy of the picture, and the
// bitmap is left empty (on failure too).
bool writePng(platform::Bitmap&& bitmap, const std::string& file, std::string* error);

// Pictures wider or taller than this are refused from their header, before
// any pixel memory is taken.
inline constexpr int kMaxPngSide = 8192;

// Reads a PNG into a premultiplied ARGB32 bitmap (opaque formats get alpha
// 0xFF). On failure returns false, leaves `out` untouched and says why.
bool readPng(const std::string& file, platform::Bitmap& out, std::string* error);

// The same for PNG bytes in memory; `name` is used in messages.
bool decodePng(std::string_view bytes, const std::string& name, platform::Bitmap& out,
               std::string* error);

}  // namespace vostrel::png
