// The renderer's artwork and pictures: SVG files, their rasters at the sizes
// they show, and PNG files, each read once and kept. A file that cannot be
// read, or is too large to read, is reported once and draws nothing.
#pragma once

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "vostrel/format/library.h"
#include "vostrel/format/limits.h"
#include "vostrel/runtime/renderer.h"

namespace vostrel::render {

class ArtCache {
 public:
  // Files resolve against `libraryDir`; problems go to `report`; `frame` is
  // the renderer's frame counter, which dates each raster's last use.
  ArtCache(std::string libraryDir, std::function<void(const std::string&)> report,
           const std::uint64_t& frame);
  ~ArtCache();
  ArtCache(const ArtCache&) = delete;
  ArtCache& operator=(const ArtCache&) = delete;

  // Draws `art` into its box of cr's user space at `alpha`: copied from a
  // raster at whole pixels where the transform is axis-aligned; turned, from
  // a picture drawn with the transform's turn, scale and fraction of a pixel
  // (the same pixels as drawing its vectors there), kept while it holds
  // still; as vectors when too large for either.
  void drawArt(cairo_t* cr, const format::ArtDef& art, double alpha);
  // Makes ahead what drawArt will need to draw `art` with device transform
  // `ctm`: the file read and, where it would be copied, its raster or picture.
  void prepare(const format::ArtDef& art, const cairo_matrix_t& ctm);
  // The picture of a PNG file; null when it cannot be read.
  cairo_surface_t* pngFor(const std::string& file);
  static void drawSurfaceInto(cairo_t* cr, cairo_surface_t* surface, const format::Rect& box,
                              double alpha);
  static void drawBitmap(cairo_t* cr, const runtime::Bitmap& bitmap, const format::Rect& box,
                         double alpha);
  // Drops the rasters last used before frame `olderThan`.
  void evict(std::uint64_t olderThan);

 private:
  struct RasterKey {
    std::string file;
    int width = 0;
    int height = 0;
    bool operator<(const RasterKey& o) const {
      return std::tie(file, width, height) < std::tie(o.file, o.width, o.height);
    }
  };
  struct RasterEntry {
    cairo_surface_t* surface = nullptr;  // null: the artwork failed to draw
    std::uint64_t lastFrame = 0;
  };
  // Turned art: the file, its box, the transform's turn and scale and its
  // origin's fraction of a pixel.
  struct TurnedKey {
    std::string file;
    std::tuple<double, double, double, double> box;
    std::tuple<double, double, double, double, double, double> turn;
    bool operator<(const TurnedKey& o) const {
      return std::tie(file, box, turn) < std::tie(o.file, o.box, o.turn);
    }
  };
  struct TurnedEntry {
    cairo_surface_t* surface = nullptr;  // null: the artwork failed to draw
    int left = 0, top = 0;               // its corner from the origin's whole pixel
    std::uint64_t lastFrame = 0;
  };
  // At most this many turned pictures are kept: one moving a pixel a frame
  // needs a new one every frame.
  static constexpr size_t kMaxTurned = 64;

  std::string resolve(const std::string& file) const;
  // Why `file` is not read at all for being too large, or nothing.
  std::optional<std::string> sizeProblem(const std::string& file, format::AssetKind kind) const;
  // The cached entry of `file`, or what `load` makes of it (null: unreadable),
  // kept either way so a file is tried once.
  template <typename T, typename Load>
  T* cachedOrLoaded(std::map<std::string, T*>& cache, const std::string& file,
                    format::AssetKind kind, const char* what, Load load) {
    if (auto it = cache.find(file); it != cache.end()) return it->second;
    T* loaded = nullptr;
    if (auto tooLarge = sizeProblem(file, kind))
      report_(std::string(what) + ": " + file + ": " + *tooLarge + "; not drawn");
    else
      loaded = load();
    cache.emplace(file, loaded);
    return loaded;
  }
  RsvgHandle* svgFor(const std::string& file);
  bool drawSvg(cairo_t* cr, RsvgHandle* handle, const std::string& file,
               const RsvgRectangle& viewport);
  void forgetArt(const std::string& file);
  cairo_surface_t* rasterFor(RsvgHandle* handle, const std::string& file, int w, int h);
  // The picture of turned `art` drawn with `ctm`; null when it would be too
  // large or the artwork fails to draw.
  const TurnedEntry* turnedFor(RsvgHandle* handle, const format::ArtDef& art,
                               const cairo_matrix_t& ctm);

  std::string dir_;
  std::function<void(const std::string&)> report_;
  const std::uint64_t& frame_;
  std::map<std::string, RsvgHandle*> svgs_;  // null: unreadable
  std::map<RasterKey, RasterEntry> rasters_;
  std::map<TurnedKey, TurnedEntry> turned_;
  std::map<std::string, cairo_surface_t*> pngs_;  // null: unreadable
};

}  // namespace vostrel::render
