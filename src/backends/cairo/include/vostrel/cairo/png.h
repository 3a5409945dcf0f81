// PNG files of runtime bitmaps, through cairo's PNG support.
#pragma once

#include <string>
#include <string_view>

#include "vostrel/runtime/renderer.h"

namespace vostrel::render {

// Writes a premultiplied ARGB32 bitmap as PNG. On failure returns false and,
// when `error` is given, says why.
bool writePng(const runtime::Bitmap& bitmap, const std::string& file, std::string* error);

// Pictures wider or taller than this are refused from their header, before
// any pixel memory is taken.
inline constexpr int kMaxPngSide = 8192;

// Reads a PNG into a premultiplied ARGB32 bitmap (opaque formats get alpha
// 0xFF). On failure returns false, leaves `out` untouched and says why.
bool readPng(const std::string& file, runtime::Bitmap& out, std::string* error);

// The same for PNG bytes in memory; `name` is used in messages.
bool decodePng(std::string_view bytes, const std::string& name, runtime::Bitmap& out,
               std::string* error);

}  // namespace vostrel::render
