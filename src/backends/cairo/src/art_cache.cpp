/*
 * Draws SVG art, PNG pictures and bitmaps into cairo contexts, and keeps what it rendered so that
 * later frames can copy it. drawArt copies upright art from a raster made at its device size, and
 * turned or mirrored art from a picture made for its matrix; art too large for either is drawn as
 * vectors. prepare fills the same two caches ahead of drawing. Both caches stamp an entry with the
 * current frame when it is asked for, and evict drops entries by that stamp, while loaded SVGs and
 * PNGs are not subject to it. Surfaces and handles are raw pointers owned by the maps, so whatever
 * removes an entry must release them too.
 */
#include "art_cache.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "vostrel/format/limits.h"

namespace vostrel::render {

using format::Rect;
using runtime::Bitmap;

namespace {

// Raster art larger than this many pixels is drawn as vectors instead.
constexpr double kMaxRasterPixels = 4096.0 * 4096.0;
// ... and turned art whose picture would be larger than this.
constexpr double kMaxTurnedPixels = 1024.0 * 1024.0;

// The zeros are compared exactly, so the slightest turn or skew takes the turned path. So does a
// mirrored matrix, whose xx or yy is negative.
bool isAxisAligned(const cairo_matrix_t& m) {
  return m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0;
}

}  // namespace

ArtCache::ArtCache(std::string libraryDir, std::function<void(const std::string&)> report,
                   const std::uint64_t& frame)
    : dir_(std::move(libraryDir)), report_(std::move(report)), frame_(frame) {}

// A null in these maps records a failed load or drawing, hence the test before each release.
ArtCache::~ArtCache() {
  for (auto& [key, entry] : rasters_)
    if (entry.surface != nullptr) cairo_surface_destroy(entry.surface);
  for (auto& [key, entry] : turned_)
    if (entry.surface != nullptr) cairo_surface_destroy(entry.surface);
  for (auto& [file, surface] : pngs_)
    if (surface != nullptr) cairo_surface_destroy(surface);
  for (auto& [file, handle] : svgs_)
    if (handle != nullptr) g_object_unref(handle);
}

// Absolute and empty names pass through unchanged, as every name does without a library directory.
// With "lib" or "lib/", "a.svg" becomes "lib/a.svg".
std::string ArtCache::resolve(const std::string& file) const {
  if (file.empty() || file.front() == '/' || dir_.empty()) return file;
  return dir_.back() == '/' ? dir_ + file : dir_ + "/" + file;
}

std::optional<std::string> ArtCache::sizeProblem(const std::string& file,
                                                 format::AssetKind kind) const {
  std::error_code ec;
  // The error_code form reports a missing file through ec instead of throwing.
  const std::uintmax_t size = std::filesystem::file_size(resolve(file), ec);
  if (ec) return std::nullopt;  // missing: the reader says so
  return format::assetSizeProblem(kind, size);
}

RsvgHandle* ArtCache::svgFor(const std::string& file) {
  return cachedOrLoaded(svgs_, file, format::AssetKind::Art, "art", [&]() -> RsvgHandle* {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(resolve(file).c_str(), &error);
    if (handle == nullptr)
      report_("art: " + file + ": " + (error != nullptr ? error->message : "unreadable SVG"));
    if (error != nullptr) g_error_free(error);
    return handle;
  });
}

// Draws the SVG into `viewport` of cr's user space; false (and a report)
// when librsvg fails. A file that failed once is not tried again at any
// size: it draws nothing from then on, as an unreadable one does (librsvg
// may take long to give up on one, as on a nest of <use> references).
bool ArtCache::drawSvg(cairo_t* cr, RsvgHandle* handle, const std::string& file,
                       const RsvgRectangle& viewport) {
  GError* error = nullptr;
  const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
  if (!ok) {
    report_("art: " + file + ": " + (error != nullptr ? error->message : "could not draw"));
    forgetArt(file);
  }
  if (error != nullptr) g_error_free(error);
  return ok;
}

// Drops the file's pictures at every size and angle. Its entry in svgs_ stays, holding null,
// because that null is what marks the file as one that failed.
void ArtCache::forgetArt(const std::string& file) {
  if (auto it = svgs_.find(file); it != svgs_.end() && it->second != nullptr) {
    g_object_unref(it->second);
    it->second = nullptr;
  }
  for (auto it = rasters_.begin(); it != rasters_.end();) {
    if (it->first.file == file) {
      if (it->second.surface != nullptr) cairo_surface_destroy(it->second.surface);
      it = rasters_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(turned_, [&](const auto& entry) {
    if (entry.first.file != file) return false;
    if (entry.second.surface != nullptr) cairo_surface_destroy(entry.second.surface);
    return true;
  });
}

const ArtCache::TurnedEntry* ArtCache::turnedFor(RsvgHandle* handle, const format::ArtDef& art,
                                                 const cairo_matrix_t& ctm) {
  // Only the origin's fraction goes into the key, so art that moves by whole pixels finds the same
  // picture: origins 10.25 and 57.25 both give 0.25. Using floor keeps the fraction from 0 up to 1
  // for negative origins too: -2.25 gives 0.75.
  const double fx = ctm.x0 - std::floor(ctm.x0), fy = ctm.y0 - std::floor(ctm.y0);
  TurnedKey key{art.file,
                {art.box.x, art.box.y, art.box.w, art.box.h},
                {ctm.xx, ctm.yx, ctm.xy, ctm.yy, fx, fy}};
  auto it = turned_.find(key);
  if (it == turned_.end()) {
    // The box's corners in device pixels, from the origin's whole pixel.
    cairo_matrix_t at = ctm;
    at.x0 = fx;
    at.y0 = fy;
    // The bounds start inside out so that the first corner sets all four.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& [u, v] :
         {std::pair{art.box.x, art.box.y}, std::pair{art.box.x + art.box.w, art.box.y},
          std::pair{art.box.x, art.box.y + art.box.h},
          std::pair{art.box.x + art.box.w, art.box.y + art.box.h}}) {
      double x = u, y = v;
      cairo_matrix_transform_point(&at, &x, &y);
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
    // One spare pixel on every side leaves room for smoothed edges. Corners from x -3.4 to 20.2
    // give left -5 and a width of 21 + 1 + 5 = 27.
    const int left = static_cast<int>(std::floor(x0)) - 1,
              top = static_cast<int>(std::floor(y0)) - 1;
    const int w = static_cast<int>(std::ceil(x1)) + 1 - left;
    const int h = static_cast<int>(std::ceil(y1)) + 1 - top;
    // The area is worked out in double, as the product of two ints could overflow. Nothing is
    // stored for a refused size, so the test runs again at the next call.
    if (w <= 0 || h <= 0 || static_cast<double>(w) * h > kMaxTurnedPixels) return nullptr;
    // Makes room before the new picture is added, so the map stays within kMaxTurned. Entries used
    // in the current frame are not exempt: when all carry the same stamp, the first one met goes.
    if (turned_.size() >= kMaxTurned) {
      // The least recently used goes.
      auto oldest = turned_.begin();
      for (auto e = turned_.begin(); e != turned_.end(); ++e)
        if (e->second.lastFrame < oldest->second.lastFrame) oldest = e;
      if (oldest->second.surface != nullptr) cairo_surface_destroy(oldest->second.surface);
      turned_.erase(oldest);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* tcr = cairo_create(surface);
    // Moves the picture's top left pixel to (0, 0): with fx 0.25 and left -5, the art's origin
    // lies at x 5.25 in the picture.
    at.x0 = fx - left;
    at.y0 = fy - top;
    cairo_set_matrix(tcr, &at);
    cairo_rectangle(tcr, art.box.x, art.box.y, art.box.w, art.box.h);
    cairo_clip(tcr);
    const bool ok =
        drawSvg(tcr, handle, art.file, RsvgRectangle{art.box.x, art.box.y, art.box.w, art.box.h});
    cairo_destroy(tcr);
    if (!ok || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      surface = nullptr;
    }
    it = turned_.emplace(std::move(key), TurnedEntry{surface, left, top, 0}).first;
  }
  // Stamped on a hit as well as on a new entry; both the search for the oldest above and evict go
  // by this.
  it->second.lastFrame = frame_;
  return it->second.surface != nullptr ? &it->second : nullptr;
}

// The place is not part of the key, since the raster is copied at whole pixels: the same file
// shown twice at one size shares one raster. The surface returned still belongs to the cache, and
// is null when drawing failed.
cairo_surface_t* ArtCache::rasterFor(RsvgHandle* handle, const std::string& file, int w, int h) {
  RasterKey key{file, w, h};
  auto it = rasters_.find(key);
  if (it == rasters_.end()) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* rcr = cairo_create(surface);
    const bool ok = drawSvg(rcr, handle, file, RsvgRectangle{0, 0, double(w), double(h)});
    cairo_destroy(rcr);
    if (!ok || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      surface = nullptr;
    }
    // Added only after drawing, because a failed drawSvg runs forgetArt, which erases the file's
    // rasters and would take an entry made earlier with it. A null surface is stored too, so a
    // failure is not repeated for this key while the entry lives.
    it = rasters_.emplace(std::move(key), RasterEntry{surface, 0}).first;
  }
  it->second.lastFrame = frame_;
  return it->second.surface;
}

void ArtCache::prepare(const format::ArtDef& art, const cairo_matrix_t& ctm) {
  if (art.box.empty()) return;
  RsvgHandle* handle = svgFor(art.file);
  if (handle == nullptr) return;
  if (!isAxisAligned(ctm)) {
    // The result is not needed here; the call is made for the entry it leaves in turned_.
    turnedFor(handle, art, ctm);
    return;
  }
  // The size drawArt copies the raster at.
  const double x0 = std::round(ctm.xx * art.box.x + ctm.x0);
  const double y0 = std::round(ctm.yy * art.box.y + ctm.y0);
  const double x1 = std::round(ctm.xx * (art.box.x + art.box.w) + ctm.x0);
  const double y1 = std::round(ctm.yy * (art.box.y + art.box.h) + ctm.y0);
  // This rounding must match drawArt's exactly. A size one pixel off makes another key, and the
  // raster made ahead would never be found.
  const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
  if (w > 0 && h > 0 && static_cast<double>(w) * h <= kMaxRasterPixels)
    rasterFor(handle, art.file, w, h);
}

// Raster art is copied at `alpha`; art drawn as vectors goes into a layer
// over its box when it is faded.
void ArtCache::drawArt(cairo_t* cr, const format::ArtDef& art, double alpha) {
  if (art.box.empty()) return;
  RsvgHandle* handle = svgFor(art.file);
  if (handle == nullptr) return;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  if (isAxisAligned(ctm)) {
    // Rasterize once at the size it shows, then copy at whole pixels.
    const double x0 = std::round(ctm.xx * art.box.x + ctm.x0);
    const double y0 = std::round(ctm.yy * art.box.y + ctm.y0);
    const double x1 = std::round(ctm.xx * (art.box.x + art.box.w) + ctm.x0);
    const double y1 = std::round(ctm.yy * (art.box.y + art.box.h) + ctm.y0);
    // The edges are rounded, not the width, so boxes that share an edge meet without a gap or
    // overlap. At scale 1.5 with origin 0, a box at 3 of width 5 runs from 4.5 to 12, rounded to 5
    // and 12: 7 pixels wide, though 7.5 alone would round to 8.
    const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
    // Art thinner than a pixel can vanish: edges at 2.1 and 2.4 both round to 2, and nothing is
    // drawn.
    if (w <= 0 || h <= 0) return;
    if (static_cast<double>(w) * h <= kMaxRasterPixels) {
      cairo_surface_t* surface = rasterFor(handle, art.file, w, h);
      if (surface == nullptr) return;
      cairo_save(cr);
      // x0 and y0 are already device pixels, so the matrix must go, or the raster would be scaled
      // and moved a second time.
      cairo_identity_matrix(cr);
      cairo_set_source_surface(cr, surface, x0, y0);
      cairo_rectangle(cr, x0, y0, w, h);
      if (alpha < 1) {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
      } else {
        cairo_fill(cr);
      }
      cairo_restore(cr);
      return;
    }
  }
  if (const TurnedEntry* turned = turnedFor(handle, art, ctm)) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // left and top count from the origin's whole pixel, which is added back here: an origin at
    // 57.25 with left -5 puts the picture at x 52.
    cairo_set_source_surface(cr, turned->surface, std::floor(ctm.x0) + turned->left,
                             std::floor(ctm.y0) + turned->top);
    if (alpha < 1) {
      cairo_paint_with_alpha(cr, alpha);  // the picture is the art as one layer
    } else {
      cairo_paint(cr);
    }
    cairo_restore(cr);
    return;
  }
  // Within its box, as the raster copy is, at any angle.
  cairo_save(cr);
  cairo_rectangle(cr, art.box.x, art.box.y, art.box.w, art.box.h);
  cairo_clip(cr);
  // The group makes overlapping shapes fade as one picture instead of showing through each other.
  // Clipping first keeps the group's surface to the box's extent.
  if (alpha < 1) cairo_push_group(cr);
  drawSvg(cr, handle, art.file, RsvgRectangle{art.box.x, art.box.y, art.box.w, art.box.h});
  if (alpha < 1) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}

cairo_surface_t* ArtCache::pngFor(const std::string& file) {
  return cachedOrLoaded(
      pngs_, file, format::AssetKind::Picture, "image", [&]() -> cairo_surface_t* {
        cairo_surface_t* surface = cairo_image_surface_create_from_png(resolve(file).c_str());
        // On failure cairo returns a surface in an error state, not null, so the status is what
        // tells. The caller gets null instead, once the reason has been read from that surface.
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
        report_("image: " + file + ": " + cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
        return nullptr;
      });
}

void ArtCache::drawSurfaceInto(cairo_t* cr, cairo_surface_t* surface, const Rect& box,
                               double alpha) {
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  // Also keeps the divisions below from dividing by zero.
  if (w <= 0 || h <= 0 || box.empty()) return;
  cairo_save(cr);
  cairo_translate(cr, box.x, box.y);
  // The two scales are independent, so the picture fills the box without keeping its proportions:
  // 200 x 100 pixels in a 50 x 50 box scale by 0.25 and 0.5.
  cairo_scale(cr, box.w / w, box.h / h);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  // At the border the filter then blends with repeated edge pixels instead of transparent ones,
  // which would leave a faint rim.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, w, h);
  if (alpha < 1) {
    // Padding extends the picture without end, so an unclipped paint would smear its edge pixels
    // beyond the box.
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
  } else {
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void ArtCache::drawBitmap(cairo_t* cr, const Bitmap& bitmap, const Rect& box, double alpha) {
  // A bitmap with fewer pixels than its size claims is skipped, as cairo would read past the end
  // of the vector. The cast comes first so that the product is taken in size_t.
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.pixels.size() < static_cast<size_t>(bitmap.width) * bitmap.height) {
    return;
  }
  const int stride = bitmap.width * 4;
  // The pixels are handed over as tightly packed rows, 1200 bytes for a width of 300, so cairo's
  // own stride must agree.
  if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, bitmap.width) != stride) return;
  // cairo only reads a source surface, so the const pixels stay untouched.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bitmap.pixels.data()));
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      data, CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height, stride);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    drawSurfaceInto(cr, surface, box, alpha);
  }
  // The surface borrows the bitmap's memory. Finishing it ends cairo's access to those pixels even
  // if something still holds a reference to the surface.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

// An entry stamped exactly olderThan stays: evict(120) drops 119 and keeps 120. A dropped picture
// is made again from its SVG handle when next asked for.
void ArtCache::evict(std::uint64_t olderThan) {
  std::erase_if(rasters_, [&](const auto& entry) {
    if (entry.second.lastFrame >= olderThan) return false;
    if (entry.second.surface != nullptr) cairo_surface_destroy(entry.second.surface);
    return true;
  });
  std::erase_if(turned_, [&](const auto& entry) {
    if (entry.second.lastFrame >= olderThan) return false;
    if (entry.second.surface != nullptr) cairo_surface_destroy(entry.second.surface);
    return true;
  });
}

}  // namespace vostrel::render
