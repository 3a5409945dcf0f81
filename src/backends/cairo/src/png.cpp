/*
 * Converts between bitmaps in memory and PNG data, using cairo's stream functions with callbacks
 * for the bytes. Pixels are copied unconverted, so a bitmap holds them in cairo's own 32-bit
 * layout, with colour premultiplied by alpha. Reading a file loads it whole and hands it to the
 * in-memory decoder, which checks the header before cairo sees the data. Failures return false
 * with a message that starts with the file or source name.
 */
#include "vostrel/cairo/png.h"

#include <cairo.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace vostrel::render {

namespace {

void setError(std::string* error, std::string message) {
  // Callers may pass null when they do not want the reason.
  if (error != nullptr) *error = std::move(message);
}

// Why `file` cannot be opened for writing, from the system's error number:
// a missing folder is named, since the bare "No such file or directory"
// reads as if the picture itself were missing.
std::string openProblem(const std::string& file, int number) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  // A bare name such as "a.png" has no parent path and is looked up in the current folder.
  if (folder.empty()) folder = ".";
  // Passing `ec` keeps the folder test from throwing while an error is already being reported.
  if (number == ENOENT && !std::filesystem::is_directory(folder, ec))
    return "the folder '" + folder.string() + "' does not exist";
  if (number == ENOTDIR) return "'" + folder.string() + "' is not a folder";
  return std::strerror(number);
}

// Called by cairo for each piece of encoded data; a short write becomes an error status, which
// ends the encoding.
cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool writePng(const runtime::Bitmap& bitmap, const std::string& file, std::string* error) {
  // The sign tests come first, since a negative width would turn into a huge size_t. The cast
  // makes the product size_t, so it is not computed in int.
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * bitmap.height) {
    setError(error, file + ": bitmap has no pixels or its size does not match");
    return false;
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  // cairo reports failure through an error surface rather than null, so the status is tested and
  // the surface still destroyed.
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
    // The bitmap's rows are packed while cairo's are `stride` bytes apart, so each row is copied
    // separately.
    std::memcpy(data + static_cast<size_t>(y) * stride,
                bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width, rowBytes);
  }
  cairo_surface_mark_dirty(surface);
  // Opened here rather than by cairo, so that a failure can say why.
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) {
    // Saved at once, because the cleanup below may change errno.
    const int number = errno;
    cairo_surface_destroy(surface);
    setError(error, file + ": " + openProblem(file, number));
    return false;
  }
  // Cleared so that an older error is not blamed for this write; if it stays 0, the message falls
  // back to cairo's status text.
  errno = 0;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeToFile, out);
  const int writeErrno = errno;
  // Closing flushes buffered bytes, so a full disk may show up only here, after cairo has reported
  // success.
  const bool closed = std::fclose(out) == 0;
  const int closeErrno = errno;
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS || !closed) {
    // If both steps failed, the write's number wins, as it came first.
    const int number = status != CAIRO_STATUS_SUCCESS ? writeErrno : closeErrno;
    setError(error,
             file + ": " + (number != 0 ? std::strerror(number) : cairo_status_to_string(status)));
    std::remove(file.c_str());  // no half-written picture left behind
    return false;
  }
  return true;
}

namespace {

// Borrows the bytes, which must outlive the decoding. `pos` never passes their end, so the
// subtraction in readBytes cannot wrap.
struct ByteReader {
  std::string_view bytes;
  size_t pos = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<ByteReader*>(closure);
  // A request is met in full or refused: with 10 bytes left, asking for 12 fails and leaves `pos`
  // where it was.
  if (r->bytes.size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->bytes.data() + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

// Why the PNG signature and header chunk refuse these bytes, or nothing.
// cairo takes the pixel memory the header asks for before it reads a single
// row, so a huge header in a small file must be stopped here.
std::optional<std::string> headerProblem(std::string_view bytes) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    return "not a PNG file (wrong signature)";
  auto be32 = [&](size_t at) {
    std::uint32_t v = 0;
    // PNG numbers are big-endian: 00 00 01 2C gives 300. The unsigned cast stops bytes from 0x80
    // up from being sign-extended.
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  // 24 bytes cover the signature (8), chunk length (4), chunk type (4), width (4) and height (4).
  // The size is tested first, so the reads stay in range.
  if (bytes.size() < 24 || be32(8) != 13 || bytes.substr(12, 4) != "IHDR")
    return "truncated PNG (no header chunk)";
  const std::uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0) return "PNG header gives no pixels";
  // Compared unsigned, so a side of 2^31 or more is refused instead of turning negative.
  if (w > static_cast<std::uint32_t>(kMaxPngSide) || h > static_cast<std::uint32_t>(kMaxPngSide))
    return "picture of " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels is larger than " + std::to_string(kMaxPngSide) + " on a side";
  return std::nullopt;
}

}  // namespace

bool readPng(const std::string& file, runtime::Bitmap& out, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    setError(error, file + ": cannot be opened");
    return false;
  }
  std::ostringstream bytes;
  // An empty file leaves `bytes` empty, and decodePng then refuses it for its signature.
  bytes << in.rdbuf();
  if (in.bad()) {
    setError(error, file + ": cannot be read");
    return false;
  }
  return decodePng(bytes.str(), file, out, error);
}

bool decodePng(std::string_view bytes, const std::string& name, runtime::Bitmap& out,
               std::string* error) {
  if (auto why = headerProblem(bytes)) {
    setError(error, name + ": " + *why);
    return false;
  }
  ByteReader reader{bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &reader);
  const cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    setError(error, name + ": " + cairo_status_to_string(status));
    cairo_surface_destroy(surface);
    return false;
  }
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  // Both accepted formats use 32 bits per pixel, which the row copy below relies on.
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
    setError(error, name + ": unsupported pixel format");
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
  // Assigned only after everything has succeeded, so a failed decode leaves the caller's bitmap as
  // it was.
  out = std::move(result);
  return true;
}

}  // namespace vostrel::render
