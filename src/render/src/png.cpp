/*
 * Converts between runtime bitmaps, whose pixel rows are tightly packed, and cairo image surfaces,
 * whose rows may be padded, to write and read PNG files. Both directions copy row by row, and
 * every exit taken once a surface exists destroys it. Failures are reported through the return
 * value and an optional message.
 */
#include "vostrel/render/png.h"

#include <cairo.h>

#include <cstring>

namespace vostrel::render {

namespace {

void setError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

}  // namespace

bool writePng(const runtime::Bitmap& bitmap, const std::string& file, std::string* error) {
  // The copy below reads width times height pixels, so a shorter pixel vector would be read past
  // its end. The product is taken in size_t to avoid int overflow.
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * bitmap.height) {
    setError(error, file + ": bitmap has no pixels or its size does not match");
    return false;
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  // Cairo reports failure through an error surface, not a null pointer, so the status must be
  // checked and the surface still destroyed.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    setError(error, file + ": " + cairo_status_to_string(cairo_surface_status(surface)));
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const size_t rowBytes = static_cast<size_t>(bitmap.width) * 4;
  for (int y = 0; y < bitmap.height; ++y) {
    // The destination advances in bytes by stride, the source in pixels by width: for width 3, row
    // 1 starts at pixel 3 and copies 12 bytes.
    std::memcpy(data + static_cast<size_t>(y) * stride,
                bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width, rowBytes);
  }
  // Cairo must be told that its pixels were changed directly, before it uses the surface again.
  cairo_surface_mark_dirty(surface);
  const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    setError(error, file + ": " + cairo_status_to_string(status));
    return false;
  }
  return true;
}

bool readPng(const std::string& file, runtime::Bitmap& out, std::string* error) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
  const cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    setError(error, file + ": " + cairo_status_to_string(status));
    cairo_surface_destroy(surface);
    return false;
  }
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  // Both accepted formats hold four bytes per pixel, which the row copy relies on.
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
    setError(error, file + ": unsupported pixel format");
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  runtime::Bitmap result;
  result.width = width;
  result.height = height;
  result.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    std::memcpy(result.pixels.data() + static_cast<size_t>(y) * width,
                data + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4);
  }
  if (format == CAIRO_FORMAT_RGB24) {
    // The top byte of RGB24 pixels is undefined; make them opaque.
    for (auto& p : result.pixels) p |= 0xFF000000u;
  }
  cairo_surface_destroy(surface);
  // Assigned only after the last failure exit, so the caller's bitmap is never left half filled.
  out = std::move(result);
  return true;
}

}  // namespace vostrel::render
