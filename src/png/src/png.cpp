#include "vostrel/png/png.h"

#include <cairo.h>
#include <libdeflate.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace vostrel::png {

namespace {

void setError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// Why `file` cannot be opened for writing, from the system's error number:
// a missing folder is named, since the bare "No such file or directory"
// reads as if the picture itself were missing.
std::string openProblem(const std::string& file, int number) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (folder.empty()) folder = ".";
  if (number == ENOENT && !std::filesystem::is_directory(folder, ec))
    return "the folder '" + folder.string() + "' does not exist";
  if (number == ENOTDIR) return "'" + folder.string() + "' is not a folder";
  return std::strerror(number);
}

}  // namespace

namespace {

// Where libpng's errors go: the message is kept and the write abandoned.
struct PngFailure {
  char message[200] = "";
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Writes the PNG signature, header, sRGB, one IDAT chunk of `zlib` (the
// rows, filtered and compressed) and the end chunk. False with libpng's
// message in `failure` when a write fails.
bool writeChunks(std::FILE* out, int width, int height, bool opaque, const unsigned char* zlib,
                 size_t zlibSize, PngFailure& failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), zlib, zlibSize);
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The pixels as unfiltered PNG RGB rows; false as soon as a row holds a
// pixel that is not opaque.
bool opaqueRows(const platform::Bitmap& bitmap, unsigned char* row) {
  const std::uint32_t* pixel = bitmap.pixels.data();
  for (int y = 0; y < bitmap.height; ++y) {
    *row++ = PNG_FILTER_VALUE_NONE;
    std::uint32_t alpha = 0xFF000000u;
    for (int x = 0; x < bitmap.width; ++x, row += 3) {
      const std::uint32_t p = *pixel++;
      alpha &= p;
      row[0] = static_cast<unsigned char>(p >> 16);
      row[1] = static_cast<unsigned char>(p >> 8);
      row[2] = static_cast<unsigned char>(p);
    }
    if (alpha != 0xFF000000u) return false;
  }
  return true;
}

// The pixels as unfiltered PNG RGBA rows of straight colour.
void straightRows(const platform::Bitmap& bitmap, unsigned char* row) {
  const std::uint32_t* pixel = bitmap.pixels.data();
  for (int y = 0; y < bitmap.height; ++y) {
    *row++ = PNG_FILTER_VALUE_NONE;
    for (int x = 0; x < bitmap.width; ++x, row += 4) {
      const std::uint32_t p = *pixel++;
      const std::uint32_t a = p >> 24;
      std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Premultiplied to straight colour, rounded as cairo does.
      if (a == 0) {
        r = g = b = 0;
      } else if (a < 0xFF) {
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
      }
      row[0] = static_cast<unsigned char>(r);
      row[1] = static_cast<unsigned char>(g);
      row[2] = static_cast<unsigned char>(b);
      row[3] = static_cast<unsigned char>(a);
    }
  }
}

}  // namespace

namespace {

bool hasPixels(const platform::Bitmap& bitmap) {
  return bitmap.width > 0 && bitmap.height > 0 &&
         bitmap.pixels.size() == static_cast<size_t>(bitmap.width) * bitmap.height;
}

bool allOpaque(const platform::Bitmap& bitmap) {
  std::uint32_t alpha = 0xFF000000u;
  for (const std::uint32_t p : bitmap.pixels) alpha &= p;
  return alpha == 0xFF000000u;
}

// The opaque pixels as unfiltered PNG RGB rows, written over the pixels
// themselves: a row of 1 + 3 w bytes ends before the next row's pixels
// begin, and each pixel is read before any byte of it is written. Returns
// the size of the rows.
size_t packOpaqueRowsInPlace(platform::Bitmap& bitmap) {
  auto* bytes = reinterpret_cast<unsigned char*>(bitmap.pixels.data());
  const unsigned char* pixel = bytes;
  unsigned char* row = bytes;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x, pixel += 4) {
      std::uint32_t p;
      std::memcpy(&p, pixel, 4);
      if (x == 0) *row++ = PNG_FILTER_VALUE_NONE;
      row[0] = static_cast<unsigned char>(p >> 16);
      row[1] = static_cast<unsigned char>(p >> 8);
      row[2] = static_cast<unsigned char>(p);
      row += 3;
    }
  }
  return static_cast<size_t>(row - bytes);
}

// Compresses the rows and writes the file (see writePng).
bool writeRows(const unsigned char* rows, size_t size, int width, int height, bool opaque,
               const std::string& file, std::string* error) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  if (compressor == nullptr) {
    setError(error, file + ": out of memory for the compressor");
    return false;
  }
  const size_t bound = libdeflate_zlib_compress_bound(compressor, size);
  std::unique_ptr<unsigned char[]> zlib(new unsigned char[bound]);
  const size_t zlibSize = libdeflate_zlib_compress(compressor, rows, size, zlib.get(), bound);
  libdeflate_free_compressor(compressor);
  if (zlibSize == 0) {
    setError(error, file + ": the picture could not be compressed");
    return false;
  }
  // A regular file (or a new one) is written under a name of its own beside
  // it and renamed into place when whole: a failed write leaves the picture
  // that was there. Anything else (a pipe, a device) is written as it is,
  // and never removed.
  struct stat st {};
  const bool inPlace = ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  std::string scratch;
  std::FILE* out = nullptr;
  if (inPlace) {
    out = std::fopen(file.c_str(), "wb");
  } else {
    scratch = file + ".XXXXXX";
    const int fd = ::mkstemp(scratch.data());
    if (fd >= 0) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(fd, 0666 & ~mask);  // as a file made by fopen would be
      out = ::fdopen(fd, "wb");
      if (out == nullptr) {
        const int number = errno;
        ::close(fd);
        ::unlink(scratch.c_str());
        errno = number;
      }
    }
  }
  // Opened here rather than by libpng, so that a failure can say why.
  if (out == nullptr) {
    setError(error, file + ": " + openProblem(file, errno));
    return false;
  }
  PngFailure failure;
  errno = 0;
  const bool written = writeChunks(out, width, height, opaque, zlib.get(), zlibSize, failure);
  const int writeErrno = errno;
  const bool closed = std::fclose(out) == 0;
  const int closeErrno = errno;
  if (!written || !closed) {
    const int number = !written ? writeErrno : closeErrno;
    std::string why = number != 0 ? std::strerror(number) : "";
    if (why.empty()) why = failure.message[0] != '\0' ? failure.message : "cannot be written";
    setError(error, file + ": " + why);
    if (!inPlace) ::unlink(scratch.c_str());  // no half-written picture left behind
    return false;
  }
  if (!inPlace && ::rename(scratch.c_str(), file.c_str()) != 0) {
    setError(error, file + ": " + std::strerror(errno));
    ::unlink(scratch.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Screenshots are written often and read by tools, so speed matters more
// than the last bytes of compression: the rows go unfiltered and libdeflate
// compresses them at its fastest level, in one piece (about twice as fast as
// zlib's fastest setting, and smaller; unfiltered rows of these pictures
// also compress faster and smaller than Sub- or Up-filtered ones); libpng
// writes the chunks around them. Opaque pictures go out as RGB, others as
// straight RGBA.
bool writePng(const platform::Bitmap& bitmap, const std::string& file, std::string* error) {
  if (!hasPixels(bitmap)) {
    setError(error, file + ": bitmap has no pixels or its size does not match");
    return false;
  }
  // Tried as opaque RGB first, which screenshots are: one pass over the
  // pixels. Rows are left uninitialised: every byte is written (3 MB a shot).
  const size_t w = static_cast<size_t>(bitmap.width), h = static_cast<size_t>(bitmap.height);
  bool opaque = true;
  size_t size = (1 + 3 * w) * h;
  std::unique_ptr<unsigned char[]> rows(new unsigned char[size]);
  if (!opaqueRows(bitmap, rows.get())) {
    opaque = false;
    size = (1 + 4 * w) * h;
    rows.reset(new unsigned char[size]);
    straightRows(bitmap, rows.get());
  }
  return writeRows(rows.get(), size, bitmap.width, bitmap.height, opaque, file, error);
}

bool writePng(platform::Bitmap&& bitmap, const std::string& file, std::string* error) {
  if (!hasPixels(bitmap) || !allOpaque(bitmap)) return writePng(std::as_const(bitmap), file, error);
  // An opaque picture's rows take the place of its pixels: no second
  // picture's worth of memory to take, touch and give back.
  const size_t size = packOpaqueRowsInPlace(bitmap);
  const bool written = writeRows(reinterpret_cast<const unsigned char*>(bitmap.pixels.data()), size,
                                 bitmap.width, bitmap.height, true, file, error);
  bitmap = {};
  return written;
}

namespace {

struct ByteReader {
  std::string_view bytes;
  size_t pos = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<ByteReader*>(closure);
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
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  if (bytes.size() < 24 || be32(8) != 13 || bytes.substr(12, 4) != "IHDR")
    return "truncated PNG (no header chunk)";
  const std::uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0) return "PNG header gives no pixels";
  if (w > static_cast<std::uint32_t>(kMaxPngSide) || h > static_cast<std::uint32_t>(kMaxPngSide))
    return "picture of " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels is larger than " + std::to_string(kMaxPngSide) + " on a side";
  return std::nullopt;
}

}  // namespace

bool readPng(const std::string& file, platform::Bitmap& out, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    setError(error, file + ": cannot be opened");
    return false;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) {
    setError(error, file + ": cannot be read");
    return false;
  }
  return decodePng(bytes.str(), file, out, error);
}

bool decodePng(std::string_view bytes, const std::string& name, platform::Bitmap& out,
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
  platform::Bitmap result;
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
  out = std::move(result);
  return true;
}

}  // namespace vostrel::png
