#include "vostrel/cairo/cairo_renderer.h"

#include <hb-ot.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "art_cache.h"
#include "cairo_draw.h"
#include "text_layout.h"
#include "vostrel/cairo/app_fonts.h"
#include "vostrel/format/limits.h"
#include "vostrel/runtime/motion.h"

namespace vostrel::render {

using format::Align;
using format::Colour;
using format::FontFace;
using format::Rect;
using format::ShapeType;
using format::TextDef;
using format::VAlign;
using platform::intersect;
using platform::unite;
using runtime::Bitmap;
using runtime::DrawItem;
using runtime::DrawKind;
using runtime::DrawList;
using runtime::TextSize;

namespace {

// Cache entries not used for this many frames are dropped, so an item that
// changes size every frame (a pulse, a zoom) does not grow the caches.
constexpr std::uint64_t kEvictAfterFrames = 90;
// Shapes larger than this many pixels are always drawn as paths.
constexpr double kMaxShapeRasterPixels = 1024.0 * 1024.0;
// Fewer items than this below a frame's changes are drawn again rather than
// kept as a picture.
constexpr size_t kMinBaseItems = 8;

constexpr std::uint32_t kInputBackground = 0xFFFFFF;
constexpr std::uint32_t kInputBorder = 0x9CA3AF;
constexpr double kInputRadius = 12;  // stage units

void roundRectPath(cairo_t* cr, const Rect& b, double radius) {
  const double r = std::clamp(radius, 0.0, std::min(b.w, b.h) / 2);
  if (r <= 0) {
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    return;
  }
  const double x0 = b.x, y0 = b.y, x1 = b.x + b.w, y1 = b.y + b.h;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
  cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void ellipsePath(cairo_t* cr, const Rect& b) {
  if (b.w <= 0 || b.h <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, b.x + b.w / 2, b.y + b.h / 2);
  cairo_scale(cr, b.w / 2, b.h / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);  // the path stays in device space
}

// Fills and strokes the current path; clears it afterwards.
void paintPath(cairo_t* cr, const std::optional<Colour>& fill, const std::optional<Colour>& stroke,
               double strokeWidth, double alpha = 1) {
  if (fill) {
    setSource(cr, *fill, alpha);
    cairo_fill_preserve(cr);
  }
  if (stroke && strokeWidth > 0) {
    setSource(cr, *stroke, alpha);
    cairo_set_line_width(cr, strokeWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
  }
  cairo_new_path(cr);
}

// The whole pixels covering rectangle `r` once transformed by `m`.
struct PixelBounds {
  double x0, y0, x1, y1;
};
PixelBounds pixelBounds(const cairo_matrix_t& m, const Rect& r) {
  double xs[4] = {r.x, r.x + r.w, r.x, r.x + r.w};
  double ys[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
  for (int i = 0; i < 4; ++i) cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
  return {std::floor(*std::min_element(xs, xs + 4)), std::floor(*std::min_element(ys, ys + 4)),
          std::ceil(*std::max_element(xs, xs + 4)), std::ceil(*std::max_element(ys, ys + 4))};
}

// The library's own faces (its fonts/ folder: the book's Arabic face, which
// the content build derives from Amiri), added to the app's configuration
// once each. A library without them draws in the system's faces.
void addLibraryFonts(const AppFonts& fonts, const std::string& dir,
                     std::vector<std::string>& errors) {
  static std::mutex mutex;
  static std::set<std::string> added;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(dir) / "fonts";
  if (fonts.config == nullptr || dir.empty() || !std::filesystem::is_directory(folder, ec)) return;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".ttf") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  const std::lock_guard<std::mutex> lock(mutex);
  for (const auto& file : files) {
    if (!added.insert(file).second) continue;
    if (!FcConfigAppFontAddFile(fonts.config, reinterpret_cast<const FcChar8*>(file.c_str()))) {
      errors.push_back("fonts: could not read " + file);
    }
  }
}

bool sameColour(const std::optional<Colour>& a, const std::optional<Colour>& b) {
  return a.has_value() == b.has_value() && (!a || (a->rgb == b->rgb && a->alpha == b->alpha));
}

bool sameShape(const format::ShapeDef& a, const format::ShapeDef& b) {
  return a.type == b.type && a.box.x == b.box.x && a.box.y == b.box.y && a.box.w == b.box.w &&
         a.box.h == b.box.h && a.radius == b.radius && sameColour(a.fill, b.fill) &&
         sameColour(a.stroke, b.stroke) && a.strokeWidth == b.strokeWidth;
}

// A shape item drawn once into a picture of its own and then copied, while
// it keeps its shape, its scale and its place within a pixel. One that
// changes from frame to frame is drawn directly until it holds still.
struct ShapeRaster {
  format::ShapeDef shape;
  double xx = 0, yy = 0, fx = 0, fy = 0;  // scale and the origin's fraction of a pixel
  cairo_surface_t* surface = nullptr;
  // A picture it holds in all but pixels: it was only kept up to date since
  // it was due, and is made, as it would have been then, when first drawn.
  bool owed = false;
  int left = 0, top = 0;  // the picture's corner from the origin's whole pixel
  std::uint64_t lastFrame = 0;
  bool direct = false;    // drawn as a path at lastFrame
  double x0 = 0, y0 = 0;  // the origin in device pixels at lastFrame
  bool snapped = false;   // copied to the nearest whole pixel at lastFrame, while moving
  bool inLayer = false;   // last drawn into a moving page's picture, not the frame
};

bool sameMatrix(const cairo_matrix_t& a, const cairo_matrix_t& b) {
  return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 &&
         a.y0 == b.y0;
}

bool sameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool sameMatrix(const runtime::Matrix& a, const runtime::Matrix& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

// What of a text style shows in its pixels (the initial text and the input
// rules do not: what is drawn is the item's content).
bool sameLook(const TextDef& a, const TextDef& b) {
  return sameRect(a.box, b.box) && a.face == b.face && a.size == b.size && a.bold == b.bold &&
         a.colour.rgb == b.colour.rgb && a.colour.alpha == b.colour.alpha &&
         sameColour(a.markColour, b.markColour) && a.align == b.align && a.valign == b.valign &&
         a.multiline == b.multiline && a.input == b.input &&
         sameColour(a.background, b.background) && sameColour(a.border, b.border);
}

TextDef lookOf(const TextDef& t) {
  TextDef look;
  look.box = t.box;
  look.face = t.face;
  look.size = t.size;
  look.bold = t.bold;
  look.colour = t.colour;
  look.markColour = t.markColour;
  look.align = t.align;
  look.valign = t.valign;
  look.multiline = t.multiline;
  look.input = t.input;
  look.background = t.background;
  look.border = t.border;
  return look;
}

// Drawn keeps and compares every field of a draw item: one added there must
// be added here too, or frames redrawn by what changed would miss it.
static_assert(TextLayouts::kMaxPrepared == CairoRenderer::kMaxPreparedLayouts);

static_assert(sizeof(void*) != 8 || sizeof(DrawItem) == 232,
              "a draw item's fields changed: keep and compare the new ones in Drawn");

// One item of a frame, by value, to tell whether an item of the next frame
// draws the same pixels. Definitions are copied: a text field's style
// changes in place, and a shape's definition may go with its object.
// Artwork and pictures are the library's, which outlives the renderer's use.
struct Drawn {
  DrawKind kind = DrawKind::Shape;
  runtime::Matrix m;
  double alpha = 1;
  bool hasClip = false;
  Rect clip;
  std::uint64_t id = 0;
  bool hasShape = false, hasText = false;
  format::ShapeDef shape;
  TextDef text;
  const format::ArtDef* art = nullptr;
  const format::ImageDef* image = nullptr;
  std::shared_ptr<const Bitmap> bitmap;
  Rect bitmapBox;
  std::string content;
  bool focused = false;
  bool selected = false;
  // The pixels it may touch, found when first needed.
  bool boxKnown = false;
  PixelBox box;

  explicit Drawn(const DrawItem& item)
      : kind(item.kind),
        m(item.m),
        alpha(item.alpha),
        hasClip(item.hasClip),
        clip(item.clip),
        id(item.id),
        hasShape(item.shape != nullptr),
        hasText(item.text != nullptr),
        art(item.art),
        image(item.image),
        bitmap(item.bitmap),
        bitmapBox(item.bitmapBox),
        content(item.content),
        focused(item.focused),
        selected(item.selected) {
    if (item.shape != nullptr) shape = *item.shape;
    if (item.text != nullptr) text = lookOf(*item.text);
  }

  bool sameAs(const Drawn& o) const {
    return kind == o.kind && id == o.id && alpha == o.alpha && hasClip == o.hasClip &&
           (!hasClip || sameRect(clip, o.clip)) && sameMatrix(m, o.m) && hasShape == o.hasShape &&
           (!hasShape || sameShape(shape, o.shape)) && hasText == o.hasText &&
           (!hasText || sameLook(text, o.text)) && art == o.art &&
           (art == nullptr || sameRect(art->box, o.art->box)) && image == o.image &&
           bitmap == o.bitmap && (!bitmap || sameRect(bitmapBox, o.bitmapBox)) &&
           focused == o.focused && selected == o.selected && content == o.content;
  }

  // The item as a draw item, pointing into this record.
  DrawItem item() const {
    DrawItem it;
    it.kind = kind;
    it.m = m;
    it.alpha = alpha;
    it.hasClip = hasClip;
    it.clip = clip;
    it.id = id;
    it.shape = hasShape ? &shape : nullptr;
    it.text = hasText ? &text : nullptr;
    it.art = art;
    it.image = image;
    it.bitmap = bitmap;
    it.bitmapBox = bitmapBox;
    it.content = content;
    it.focused = focused;
    it.selected = selected;
    return it;
  }
};

bool touches(const PixelBox& a, const PixelBox& b) { return !intersect(a, b).empty(); }

using runtime::MotionRun;

// The picture of a moving run, opaque on the stage's background, kept at
// the size of the target and moved along with the run by whole pixels: each
// frame shows it within half a pixel of the run's place, drawing only what
// moves into view. Its items are drawn at their place less `lagX`, `lagY`
// (stage units), which stays under half a pixel.
struct MotionLayer {
  cairo_surface_t* surface = nullptr;
  int width = 0, height = 0;
  bool valid = false;
  std::vector<std::uint64_t> ids;  // of the run's items, in order
  size_t begin = 0;
  PixelBox region;
  cairo_matrix_t stage{};
  std::uint32_t background = 0;
  runtime::MotionLag lag;
};

// A shape's picture made ahead, for items of a page about to be shown: an
// item new to the renderer that draws the same shape at the same scale and
// fraction of a pixel shares it.
struct PreparedShape {
  format::ShapeDef shape;
  double xx = 0, yy = 0, fx = 0, fy = 0;
  cairo_surface_t* surface = nullptr;
  int left = 0, top = 0;
  size_t bytes = 0;
  std::uint64_t round = 0;  // the round of preparing that last asked for it
};

// The picture of a faded group's items, kept while they stay as they are,
// so that a fade composites it at each frame's opacity instead of drawing
// the items again.
struct GroupLayer {
  std::vector<Drawn> content;  // the items between the group's markers
  Rect extents;
  cairo_matrix_t stage{};
  int width = 0, height = 0;
  cairo_pattern_t* pattern = nullptr;
  std::uint64_t lastFrame = 0;
};

}  // namespace

struct CairoRenderer::Impl {
  std::string dir;
  std::vector<std::string> errors;
  std::set<std::string> reported;
  std::uint64_t frame = 1;

  ArtCache art{dir, [this](const std::string& message) { report(message); }, frame};
  std::unique_ptr<TextLayouts> text;  // made once the book's own fonts are added
  std::unordered_map<LayoutSlot, ShapeRaster, LayoutSlotHash> shapeRasters;  // per shape item
  std::unordered_map<std::uint64_t, GroupLayer> groupLayers;                 // by group id
  bool retainLayers = true;
  // Drawing a one-off picture (a snapshot): the shapes' pictures, which
  // only pay for themselves when the next frame copies them, are neither
  // made nor replaced, so the frames drawn around it keep theirs.
  bool oneOff = false;

  // What prepare was given, worked through by prepareSome, and the shapes'
  // pictures it made (at most kMaxPreparedShapeBytes of them).
  struct Preparing {
    std::vector<DrawItem> items;
    size_t next = 0;
    cairo_matrix_t stage{};
    bool usable = false;
    bool finished = true;
    std::uint64_t round = 0;
  } preparing;
  std::vector<PreparedShape> preparedShapes;
  size_t preparedShapeBytes = 0;

  MotionLayer motion;
  bool motionLayers = true;   // moving runs shown from their layer
  bool motionShown = false;   // the last frame showed a run from its layer
  bool drawingLayer = false;  // items are being drawn into the moving layer
  PixelBox motionRegion;      // ... over these pixels
  static constexpr size_t kMaxPreparedShapeBytes = size_t{8} << 20;

  // The frame last drawn by renderFrame, and where.
  struct Kept {
    bool valid = false;
    const void* pixels = nullptr;
    int width = 0, height = 0;
    double stageWidth = 0, stageHeight = 0;
    std::uint32_t background = 0;
    std::vector<Drawn> records;
    // A picture of the frame's lowest `baseCount` items (and the backdrop),
    // which stayed the same since it was made: what changes above them is
    // drawn over a copy of it. Null when there is none.
    cairo_surface_t* base = nullptr;
    size_t baseCount = 0;
    size_t lastFirstChange = 0;  // the lowest item that changed in the last frame
    bool lastChanged = false;    // whether any did
  } kept;

  void dropBase() {
    if (kept.base != nullptr) cairo_surface_destroy(kept.base);
    kept.base = nullptr;
    kept.baseCount = 0;
  }
  void forgetFrame() {
    dropBase();
    kept = {};
    dropMotionLayer();
  }

  explicit Impl(std::string libraryDir) : dir(std::move(libraryDir)) {
    const AppFonts& fonts = appFonts();
    for (const auto& e : fonts.errors) report(e);
    std::vector<std::string> libraryErrors;
    addLibraryFonts(fonts, dir, libraryErrors);
    for (const auto& e : libraryErrors) report(e);
    text = std::make_unique<TextLayouts>(fonts.config);
  }

  ~Impl() {
    dropBase();
    for (auto& [id, layer] : groupLayers)
      if (layer.pattern != nullptr) cairo_pattern_destroy(layer.pattern);
    for (auto& [key, entry] : shapeRasters)
      if (entry.surface != nullptr) cairo_surface_destroy(entry.surface);
    for (PreparedShape& p : preparedShapes) cairo_surface_destroy(p.surface);
    dropMotionLayer();
  }

  void dropMotionLayer() {
    if (motion.surface != nullptr) cairo_surface_destroy(motion.surface);
    motion = {};
    motionShown = false;
  }

  void report(const std::string& message) {
    if (reported.insert(message).second) errors.push_back(message);
  }

  // A text item: its field's background and border, then its text.
  void drawTextField(cairo_t* cr, const DrawItem& item, double alpha) {
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    if (const auto field = fieldShape(item);
        field && !drawPicture(cr, ctm, LayoutSlot{item.id, item.text}, *field, alpha)) {
      roundRectPath(cr, field->box, field->radius);
      paintPath(cr, field->fill, field->stroke, field->strokeWidth, alpha);
    }
    text->drawText(cr, item, alpha, frame);
  }

  // ---- the frame ----------------------------------------------------------

  // Clips to the whole pixels covering stage rectangle `r`.
  static void clipToStageRect(cairo_t* cr, const cairo_matrix_t& stage, const Rect& r) {
    const auto [x0, y0, x1, y1] = pixelBounds(stage, r);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
  }

  // Whether the item's paints overlap one another, so that drawing it at an
  // opacity takes a layer of its own rather than the opacity in its colours.
  static bool needsLayer(const DrawItem& item) {
    switch (item.kind) {
      case DrawKind::Shape:
        return item.shape != nullptr && item.shape->fill && item.shape->stroke &&
               item.shape->strokeWidth > 0;
      case DrawKind::Text:
        return item.text != nullptr && TextLayouts::paintsOverItself(item);
      default:
        return false;
    }
  }

  // Opens a layer bounded to `extents` (stage units); the matching
  // closeLayer composites it at `alpha`.
  static void openLayer(cairo_t* cr, const cairo_matrix_t& stage, const Rect& extents) {
    cairo_save(cr);
    clipToStageRect(cr, stage, extents);
    cairo_push_group(cr);
  }
  static void closeLayer(cairo_t* cr, double alpha) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
  }

  void drawItem(cairo_t* cr, const cairo_matrix_t& stage, const DrawItem& item) {
    if (item.alpha <= 0) return;
    // A flat item (scaled to 0 on one axis, as art passing through a pop-in
    // is) covers nothing; given to cairo, its matrix would put the context in
    // an error state and lose the rest of the frame.
    cairo_matrix_t check{item.m.a, item.m.b, item.m.c, item.m.d, item.m.tx, item.m.ty};
    if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return;
    cairo_save(cr);
    if (item.hasClip) {
      cairo_set_matrix(cr, &stage);
      cairo_rectangle(cr, item.clip.x, item.clip.y, item.clip.w, item.clip.h);
      cairo_clip(cr);
    }
    const cairo_matrix_t local{item.m.a, item.m.b, item.m.c, item.m.d, item.m.tx, item.m.ty};
    cairo_matrix_t full;
    cairo_matrix_multiply(&full, &local, &stage);  // local first, then the stage fit
    if (item.kind == DrawKind::Shape && item.shape != nullptr && drawShapeRaster(cr, full, item)) {
      cairo_restore(cr);
      return;
    }
    const bool layer = item.alpha < 1 && needsLayer(item);
    if (layer) {
      TextSize measured;
      if (item.kind == DrawKind::Text) measured = text->measure(*item.text, item.content);
      const Rect extents =
          runtime::stageExtents(item, item.kind == DrawKind::Text ? &measured : nullptr);
      if (extents.empty()) {
        cairo_restore(cr);
        return;
      }
      openLayer(cr, stage, extents);
    }
    const double alpha = layer ? 1.0 : item.alpha;
    cairo_set_matrix(cr, &full);
    switch (item.kind) {
      case DrawKind::Shape:
        if (item.shape != nullptr) {
          shapePath(cr, *item.shape);
          paintPath(cr, item.shape->fill, item.shape->stroke, item.shape->strokeWidth, alpha);
        }
        break;
      case DrawKind::Art:
        if (item.art != nullptr) art.drawArt(cr, *item.art, alpha);
        break;
      case DrawKind::Text:
        if (item.text != nullptr) drawTextField(cr, item, alpha);
        break;
      case DrawKind::Image:
        if (item.image != nullptr) {
          if (cairo_surface_t* s = art.pngFor(item.image->file))
            ArtCache::drawSurfaceInto(cr, s, item.image->box, alpha);
        }
        break;
      case DrawKind::Bitmap:
        if (item.bitmap) ArtCache::drawBitmap(cr, *item.bitmap, item.bitmapBox, alpha);
        break;
      case DrawKind::BeginGroup:
      case DrawKind::EndGroup:
        break;
    }
    if (layer) closeLayer(cr, item.alpha);
    cairo_restore(cr);
  }

  // What one drawing of a frame works with.
  struct Pass {
    const DrawList* list = nullptr;
    cairo_matrix_t base{};   // the target's user space
    cairo_matrix_t stage{};  // stage units to device pixels
    int width = 0, height = 0;
    bool ownTarget = false;  // the clip is the frame's alone: group layers may be kept
    std::vector<Drawn>* records = nullptr;  // of every item, when the frame is kept
    const PixelBox* damage = nullptr;       // only these pixels are drawn, when set
    const MotionRun* motion = nullptr;      // items shown from the moving layer, when set
  };

  // Where an item may leave ink, in whole device pixels of the target.
  PixelBox boxOf(const Pass& pass, Drawn& d) {
    if (d.boxKnown) return d.box;
    d.boxKnown = true;
    d.box = {};
    Rect r;
    if (d.kind == DrawKind::BeginGroup) {
      r = d.clip;
    } else if (d.kind != DrawKind::EndGroup) {
      const DrawItem item = d.item();
      TextSize size;
      const bool isText =
          item.kind == DrawKind::Text && item.text != nullptr && !item.content.empty();
      if (isText) size = text->measure(*item.text, item.content);
      r = runtime::stageExtents(item, isText ? &size : nullptr);
    }
    if (r.empty()) return d.box;
    const PixelBounds b = pixelBounds(pass.stage, r);
    // Two pixels more on every side for the edges' smoothing.
    const double x0 = b.x0 - 2, y0 = b.y0 - 2, x1 = b.x1 + 2, y1 = b.y1 + 2;
    const PixelBox whole{0, 0, pass.width, pass.height};
    const double lx = std::max(x0, -1.0), ly = std::max(y0, -1.0);
    const double hx = std::min(x1, pass.width + 1.0), hy = std::min(y1, pass.height + 1.0);
    if (hx <= lx || hy <= ly) return d.box;
    d.box = intersect(whole, PixelBox{static_cast<int>(lx), static_cast<int>(ly),
                                      static_cast<int>(hx - lx), static_cast<int>(hy - ly)});
    return d.box;
  }

  // Keeps the records of a shape not drawn this frame as drawing it would,
  // so that whether it is copied from its picture never depends on which
  // frames drew it.
  void touch(const cairo_matrix_t& stage, const DrawItem& item) {
    const bool shape = item.kind == DrawKind::Shape && item.shape != nullptr;
    const bool text = item.kind == DrawKind::Text && item.text != nullptr;
    if (!(shape || text) || item.alpha <= 0) return;
    cairo_matrix_t check{item.m.a, item.m.b, item.m.c, item.m.d, item.m.tx, item.m.ty};
    if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return;
    const cairo_matrix_t local{item.m.a, item.m.b, item.m.c, item.m.d, item.m.tx, item.m.ty};
    cairo_matrix_t full;
    cairo_matrix_multiply(&full, &local, &stage);
    if (shape) {
      drawShapeRaster(nullptr, full, item);
    } else if (const auto field = fieldShape(item)) {
      // Drawn, the field's picture would be used at the item's own opacity
      // or, in a layer of its own, at full opacity: the record is the same.
      drawPicture(nullptr, full, LayoutSlot{item.id, item.text}, *field, 1.0);
    }
  }

  // The items from `begin` up to `end`, not drawn this frame: their records
  // are kept, and a kept group layer stays kept.
  void touchRange(const Pass& pass, size_t begin, size_t end) {
    const auto& items = pass.list->items;
    for (size_t i = begin; i < end; ++i) {
      if (items[i].kind == DrawKind::BeginGroup) {
        if (auto it = groupLayers.find(items[i].id); it != groupLayers.end())
          it->second.lastFrame = frame;
      }
      touch(pass.stage, items[i]);
    }
  }

  // The index of the end marker of the group that begins at items[begin],
  // or the list's size for a group never closed.
  static size_t groupClose(const std::vector<DrawItem>& items, size_t begin) {
    int depth = 0;
    for (size_t i = begin; i < items.size(); ++i) {
      if (items[i].kind == DrawKind::BeginGroup) ++depth;
      if (items[i].kind == DrawKind::EndGroup && --depth == 0) return i;
    }
    return items.size();
  }

  // Draws items [begin, end): each group into a layer over its extents,
  // composited at the group's opacity. With `cull`, items whose ink lies
  // outside it are not drawn; `top` is the list's own level, where group
  // layers may be kept from frame to frame.
  void drawRange(cairo_t* cr, Pass& pass, size_t begin, size_t end, const PixelBox* cull,
                 bool top) {
    const auto& items = pass.list->items;
    for (size_t i = begin; i < end; ++i) {
      const DrawItem& item = items[i];
      if (top && pass.motion != nullptr && i == pass.motion->begin) {
        compositeMotion(cr, pass);
        i = pass.motion->end - 1;
        continue;
      }
      if (item.kind == DrawKind::EndGroup) continue;  // an end without a beginning draws nothing
      if (item.kind == DrawKind::BeginGroup) {
        const size_t close = std::min(groupClose(items, i), end);
        if (cull != nullptr && !touches(boxOf(pass, (*pass.records)[i]), *cull)) {
          touchRange(pass, i, close);
        } else if (top && pass.ownTarget && retainLayers) {
          drawKeptGroup(cr, pass, i, close);
        } else {
          openLayer(cr, pass.stage, item.clip);
          drawRange(cr, pass, i + 1, close, nullptr, false);
          closeLayer(cr, std::clamp(item.alpha, 0.0, 1.0));
        }
        i = close;
        continue;
      }
      // Without a cull (a frame drawn whole), an item that leaves no ink on
      // the target is kept up to date only, as one outside the cull is.
      if (pass.records != nullptr &&
          (cull != nullptr ? !touches(boxOf(pass, (*pass.records)[i]), *cull)
                           : boxOf(pass, (*pass.records)[i]).empty())) {
        touch(pass.stage, item);
        continue;
      }
      drawItem(cr, pass.stage, item);
    }
  }

  // A group of the list's own level: its layer is drawn once and kept while
  // its items stay as they are, then composited at each frame's opacity.
  void drawKeptGroup(cairo_t* cr, Pass& pass, size_t begin, size_t close) {
    const auto& items = pass.list->items;
    const DrawItem& group = items[begin];
    std::vector<Drawn> made;
    const Drawn* content = nullptr;
    if (pass.records != nullptr) {
      content = pass.records->data() + begin + 1;
    } else {
      made.reserve(close - begin - 1);
      for (size_t i = begin + 1; i < close; ++i) made.emplace_back(items[i]);
      content = made.data();
    }
    const size_t count = close - begin - 1;
    GroupLayer& layer = groupLayers[group.id];
    bool same = layer.pattern != nullptr && layer.width == pass.width &&
                layer.height == pass.height && sameRect(layer.extents, group.clip) &&
                sameMatrix(layer.stage, pass.stage) && layer.content.size() == count;
    for (size_t i = 0; same && i < count; ++i) same = layer.content[i].sameAs(content[i]);
    if (same) {
      touchRange(pass, begin + 1, close);
    } else {
      if (layer.pattern != nullptr) cairo_pattern_destroy(layer.pattern);
      cairo_save(cr);
      if (pass.damage != nullptr) {
        // The whole layer is drawn, to be kept, though only the damage shows now.
        cairo_reset_clip(cr);
        clipFrame(cr, pass);
      }
      clipToStageRect(cr, pass.stage, group.clip);
      cairo_push_group(cr);
      drawRange(cr, pass, begin + 1, close, nullptr, false);
      layer.pattern = cairo_pop_group(cr);
      cairo_restore(cr);
      layer.content = made.empty() ? std::vector<Drawn>(content, content + count) : std::move(made);
      layer.extents = group.clip;
      layer.stage = pass.stage;
      layer.width = pass.width;
      layer.height = pass.height;
    }
    layer.lastFrame = frame;
    compositeLayer(cr, pass, group.clip, layer.pattern, std::clamp(group.alpha, 0.0, 1.0));
  }

  // Composites a layer at `alpha` over the whole pixels covering `extents`
  // (stage units): those wholly on the stage in one paint, the stage's
  // partly covered edge in strips, so that the large paint needs no mask
  // of the stage's edge. The pixels are those of one paint of it all.
  static void compositeLayer(cairo_t* cr, const Pass& pass, const Rect& extents,
                             cairo_pattern_t* pattern, double alpha) {
    const auto [ex0, ey0, ex1, ey1] = pixelBounds(pass.stage, extents);
    double sx0 = 0, sy0 = 0, sx1 = pass.list->stageWidth, sy1 = pass.list->stageHeight;
    cairo_matrix_transform_point(&pass.stage, &sx0, &sy0);
    cairo_matrix_transform_point(&pass.stage, &sx1, &sy1);
    const double ix0 = std::max(ex0, std::ceil(std::min(sx0, sx1)));
    const double iy0 = std::max(ey0, std::ceil(std::min(sy0, sy1)));
    const double ix1 = std::min(ex1, std::floor(std::max(sx0, sx1)));
    const double iy1 = std::min(ey1, std::floor(std::max(sy0, sy1)));
    const auto paintIn = [&](double x0, double y0, double x1, double y1) {
      if (x1 <= x0 || y1 <= y0) return;
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
      cairo_clip(cr);
      cairo_set_source(cr, pattern);
      cairo_paint_with_alpha(cr, alpha);
      cairo_restore(cr);
    };
    if (ix1 <= ix0 || iy1 <= iy0) {
      paintIn(ex0, ey0, ex1, ey1);
      return;
    }
    paintIn(ix0, iy0, ix1, iy1);
    paintIn(ex0, ey0, ex1, iy0);  // above
    paintIn(ex0, iy1, ex1, ey1);  // below
    paintIn(ex0, iy0, ix0, iy1);  // left
    paintIn(ix1, iy0, ex1, iy1);  // right
  }

  // Clips to the target and to the stage within it; leaves the stage's matrix.
  static void clipFrame(cairo_t* cr, const Pass& pass) {
    cairo_set_matrix(cr, &pass.base);
    cairo_rectangle(cr, 0, 0, pass.width, pass.height);
    cairo_clip(cr);
    cairo_set_matrix(cr, &pass.stage);
    cairo_rectangle(cr, 0, 0, pass.list->stageWidth, pass.list->stageHeight);
    cairo_clip(cr);
  }

  // Drops the kept group layers this frame had no use for.
  void dropUnusedGroups() {
    std::erase_if(groupLayers, [&](const auto& entry) {
      if (entry.second.lastFrame == frame) return false;
      if (entry.second.pattern != nullptr) cairo_pattern_destroy(entry.second.pattern);
      return true;
    });
  }
  void sweep() {
    if (frame % 30 != 0) return;
    if (frame > kEvictAfterFrames) text->evict(frame - kEvictAfterFrames);
    const auto destroySurface = [](const auto& e) {
      if (e.surface != nullptr) cairo_surface_destroy(e.surface);
    };
    if (frame > kEvictAfterFrames) art.evict(frame - kEvictAfterFrames);
    evictStale(shapeRasters, destroySurface);
  }

  // Drops the entries of a cache not used for kEvictAfterFrames frames,
  // releasing what each holds.
  template <typename Cache, typename Release>
  void evictStale(Cache& cache, Release release) {
    std::erase_if(cache, [&](const auto& entry) {
      if (entry.second.lastFrame + kEvictAfterFrames >= frame) return false;
      release(entry.second);
      return true;
    });
  }

  static void shapePath(cairo_t* cr, const format::ShapeDef& s) {
    if (s.type == ShapeType::Ellipse) {
      ellipsePath(cr, s.box);
    } else {
      roundRectPath(cr, s.box, s.type == ShapeType::RoundRect ? s.radius : 0);
    }
  }

  // Copies the shape item from its picture when it held still since the
  // last frame (making the picture if need be); false when it is to be
  // drawn directly. `full` is the item's transform to device pixels. With
  // no context, only the picture's record is kept as drawing would keep it.
  bool drawShapeRaster(cairo_t* cr, const cairo_matrix_t& full, const DrawItem& item) {
    return drawPicture(cr, full, LayoutSlot{item.id, item.shape}, *item.shape, item.alpha);
  }

  // The background and border of a text field, as a shape; none when it has neither.
  static std::optional<format::ShapeDef> fieldShape(const DrawItem& item) {
    const TextDef& style = *item.text;
    format::ShapeDef s;
    s.fill = style.background;
    s.stroke = style.border;
    if (style.input) {
      if (!s.fill) s.fill = Colour{kInputBackground, 1.0};
      if (!s.stroke) s.stroke = Colour{kInputBorder, 1.0};
      s.radius = kInputRadius;
    }
    if (!(s.fill || s.stroke) || style.box.empty()) return std::nullopt;
    // The border is drawn inside the box so it never leaks past it.
    const double inset = s.stroke ? kFieldBorderWidth / 2 : 0;
    s.box = Rect{style.box.x + inset, style.box.y + inset, style.box.w - 2 * inset,
                 style.box.h - 2 * inset};
    s.strokeWidth = s.stroke ? kFieldBorderWidth : 0;
    s.type = s.radius > 0 ? ShapeType::RoundRect : ShapeType::Rect;
    return s;
  }

  // A picture of shape `s` at scale (xx, yy) with its origin at fraction
  // (fx, fy) of a pixel; `left` and `top` are set to its corner from the
  // origin's whole pixel. Null when cairo fails.
  static cairo_surface_t* makeShapePicture(const format::ShapeDef& s, double xx, double yy,
                                           double fx, double fy, int& left, int& top) {
    const double pad = (s.stroke ? s.strokeWidth / 2 : 0) + 1;
    left = static_cast<int>(std::floor(fx + (s.box.x - pad) * xx));
    top = static_cast<int>(std::floor(fy + (s.box.y - pad) * yy));
    const int pw = static_cast<int>(std::ceil(fx + (s.box.x + s.box.w + pad) * xx)) - left;
    const int ph = static_cast<int>(std::ceil(fy + (s.box.y + s.box.h + pad) * yy)) - top;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* rcr = cairo_create(surface);
    const cairo_matrix_t at{xx, 0, 0, yy, fx - left, fy - top};
    cairo_set_matrix(rcr, &at);
    shapePath(rcr, s);
    paintPath(rcr, s.fill, s.stroke, s.strokeWidth);
    cairo_destroy(rcr);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return nullptr;
    }
    return surface;
  }

  // Whether shape `s` drawn with device transform `full` is copied from a
  // picture (see drawPicture), and at which fraction of a pixel.
  static bool pictured(const format::ShapeDef& s, const cairo_matrix_t& full) {
    if ((s.type == ShapeType::Rect && !(s.stroke && s.strokeWidth > 0)) || !isAxisAligned(full))
      return false;
    const double pad = (s.stroke ? s.strokeWidth / 2 : 0) + 1;
    const double w = (s.box.w + 2 * pad) * full.xx, h = (s.box.h + 2 * pad) * full.yy;
    return w * h <= kMaxShapeRasterPixels && !s.box.empty();
  }

  const PreparedShape* preparedShapeLike(const format::ShapeDef& s, double xx, double yy, double fx,
                                         double fy) const {
    for (const PreparedShape& p : preparedShapes)
      if (p.xx == xx && p.yy == yy && p.fx == fx && p.fy == fy && sameShape(p.shape, s)) return &p;
    return nullptr;
  }

  // ---- preparing ahead ----------------------------------------------------

  void prepare(const DrawList& list, int width, int height) {
    preparing.items = list.items;
    preparing.next = 0;
    ++preparing.round;
    const StageFit fit = fitStage(list.stageWidth, list.stageHeight, width, height);
    preparing.stage = {fit.scale, 0, 0, fit.scale, fit.offsetX, fit.offsetY};
    preparing.usable = width > 0 && height > 0;
    preparing.finished = false;
  }

  bool prepareSome(size_t count) {
    if (preparing.finished) return false;
    const auto& items = preparing.items;
    for (; preparing.usable && count > 0 && preparing.next < items.size(); --count) {
      const DrawItem& item = items[preparing.next++];
      const cairo_matrix_t local{item.m.a, item.m.b, item.m.c, item.m.d, item.m.tx, item.m.ty};
      cairo_matrix_t check = local;
      if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) continue;
      cairo_matrix_t full;
      cairo_matrix_multiply(&full, &local, &preparing.stage);
      switch (item.kind) {
        case DrawKind::Shape:
          if (item.shape != nullptr) prepareShape(*item.shape, full);
          break;
        case DrawKind::Text:
          if (item.text == nullptr) break;
          if (const auto field = fieldShape(item)) prepareShape(*field, full);
          text->prepare(*item.text, item.content, full, preparing.round);
          break;
        case DrawKind::Art:
          if (item.art != nullptr) art.prepare(*item.art, full);
          break;
        case DrawKind::Image:
          if (item.image != nullptr) art.pngFor(item.image->file);
          break;
        default:
          break;
      }
    }
    if (preparing.next < items.size() && preparing.usable) return true;
    // Done: what this round did not ask for goes.
    text->dropPreparedBefore(preparing.round);
    std::erase_if(preparedShapes, [&](const PreparedShape& p) {
      if (p.round == preparing.round) return false;
      preparedShapeBytes -= p.bytes;
      cairo_surface_destroy(p.surface);
      return true;
    });
    preparing.items.clear();
    preparing.finished = true;
    return false;
  }

  void prepareShape(const format::ShapeDef& s, const cairo_matrix_t& full) {
    if (!pictured(s, full)) return;
    const double fx = full.x0 - std::floor(full.x0), fy = full.y0 - std::floor(full.y0);
    for (PreparedShape& p : preparedShapes) {
      if (p.xx == full.xx && p.yy == full.yy && p.fx == fx && p.fy == fy && sameShape(p.shape, s)) {
        p.round = preparing.round;
        return;
      }
    }
    PreparedShape p;
    p.shape = s;
    p.xx = full.xx;
    p.yy = full.yy;
    p.fx = fx;
    p.fy = fy;
    p.round = preparing.round;
    p.surface = makeShapePicture(s, full.xx, full.yy, fx, fy, p.left, p.top);
    if (p.surface == nullptr) return;
    p.bytes = static_cast<size_t>(cairo_image_surface_get_stride(p.surface)) *
              cairo_image_surface_get_height(p.surface);
    if (preparedShapeBytes + p.bytes > kMaxPreparedShapeBytes) {
      cairo_surface_destroy(p.surface);
      return;
    }
    preparedShapeBytes += p.bytes;
    preparedShapes.push_back(p);
  }

  // Shape `s`, kept in `slot`, copied from its picture when it held still
  // since the last frame (making the picture if need be): a path's edges
  // come out a little different where a frame's damaged rectangle cuts it,
  // a copy never does. False when it is to be drawn directly.
  bool drawPicture(cairo_t* cr, const cairo_matrix_t& full, const LayoutSlot& slot,
                   const format::ShapeDef& s, double alpha) {
    if (oneOff) return false;
    // Plain rectangles fill fast without one; turned and large shapes are drawn as paths.
    if (!pictured(s, full)) return false;
    const double wholeX = std::floor(full.x0), wholeY = std::floor(full.y0);
    const double fx = full.x0 - wholeX, fy = full.y0 - wholeY;
    ShapeRaster& r = shapeRasters[slot];
    const auto held = [&r] { return r.surface != nullptr || r.owed; };
    // A shape new to the renderer, or back after frames that did not draw
    // it (below a moving page's picture) at another look or place, gets its
    // picture at once (one made ahead when there is one), as if it held
    // still: most do, and one drawn as a path now would be drawn again from
    // its picture in the next frame.
    const bool wasInLayer = r.inLayer && !drawingLayer;
    r.inLayer = drawingLayer || (r.inLayer && cr == nullptr);
    const bool fresh = (r.lastFrame == 0 || r.lastFrame + 1 < frame || wasInLayer) &&
                       !(held() && sameShape(r.shape, s) && r.xx == full.xx && r.yy == full.yy &&
                         r.fx == fx && r.fy == fy);
    if (fresh) {
      if (r.surface != nullptr) cairo_surface_destroy(r.surface);
      r.surface = nullptr;
      r.owed = false;
      r.shape = s;
      r.xx = full.xx;
      r.yy = full.yy;
      r.fx = fx;
      r.fy = fy;
      if (const PreparedShape* p = preparedShapeLike(s, full.xx, full.yy, fx, fy)) {
        r.surface = cairo_surface_reference(p->surface);
        r.left = p->left;
        r.top = p->top;
      }
    }
    const bool sameLook = sameShape(r.shape, s) && r.xx == full.xx && r.yy == full.yy;
    const bool samePlace = r.fx == fx && r.fy == fy;
    const bool still = r.lastFrame + 1 == frame && sameLook && samePlace;
    // Moved by a pixel or more since the last frame, as a scrolled or
    // sliding page moves: the picture it has is copied to the whole pixel
    // nearest its place (off by less than half a pixel, less than the step)
    // rather than drawn again for each new fraction. Once it rests, or creeps
    // by less than a pixel, it is drawn exactly where it is.
    const bool moving = r.lastFrame + 1 == frame && sameLook && !samePlace &&
                        (std::abs(r.x0 - full.x0) >= 1 || std::abs(r.y0 - full.y0) >= 1);
    const bool known = fresh || still || moving || (held() && sameLook && samePlace);
    r.lastFrame = frame;
    r.direct = !known;
    r.x0 = full.x0;
    r.y0 = full.y0;
    r.snapped = moving && held();
    if (moving && !held()) {
      r.fx = fx;  // a first picture, made at this fraction
      r.fy = fy;
    }
    if (!known) {
      if (r.surface != nullptr) cairo_surface_destroy(r.surface);
      r.surface = nullptr;
      r.owed = false;
      r.shape = s;
      r.xx = full.xx;
      r.yy = full.yy;
      r.fx = fx;
      r.fy = fy;
      return false;
    }
    // Only kept up to date (outside what changed, or off the target, as the
    // rows of a long page below the window are): the picture is owed, so
    // that a page turn's frame makes those of what it shows only.
    if (cr == nullptr) {
      r.owed = r.surface == nullptr;
      return true;
    }
    if (r.surface == nullptr) {
      r.owed = false;
      r.surface = makeShapePicture(r.shape, r.xx, r.yy, r.fx, r.fy, r.left, r.top);
      if (r.surface == nullptr) return false;
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // The picture's origin pixel: exact when made at this fraction.
    const double originX = std::round(full.x0 - r.fx), originY = std::round(full.y0 - r.fy);
    cairo_set_source_surface(cr, r.surface, originX + r.left, originY + r.top);
    if (alpha < 1) {
      cairo_paint_with_alpha(cr, alpha);  // the picture is the shape as one layer
    } else {
      cairo_paint(cr);
    }
    cairo_restore(cr);
    return true;
  }

  bool render(const DrawList& list, cairo_t* cr, int width, int height) {
    return drawFrame(list, cr, width, height, false, nullptr, nullptr);
  }

  bool drawFrame(const DrawList& list, cairo_t* cr, int width, int height, bool ownTarget,
                 std::vector<Drawn>* records, const PixelBox* damage) {
    const bool ok = paintFrame(list, cr, width, height, ownTarget, records, damage, 0,
                               list.items.size(), nullptr);
    endFrame();
    return ok;
  }

  // Draws items [begin, end) over the backdrop (the bars and the stage's
  // background) or, with `base`, over a copy of that picture of the items
  // below `begin`. Does not end the frame.
  bool paintFrame(const DrawList& list, cairo_t* cr, int width, int height, bool ownTarget,
                  std::vector<Drawn>* records, const PixelBox* damage, size_t begin, size_t end,
                  cairo_surface_t* base, const MotionRun* motionRun = nullptr) {
    if (cr == nullptr || width <= 0 || height <= 0 || cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      return false;
    }
    const StageFit fit = fitStage(list.stageWidth, list.stageHeight, width, height);
    Pass pass;
    pass.list = &list;
    pass.width = width;
    pass.height = height;
    pass.ownTarget = ownTarget;
    pass.records = records;
    pass.damage = damage;
    pass.motion = motionRun;
    cairo_save(cr);
    cairo_get_matrix(cr, &pass.base);
    if (damage != nullptr) {
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, damage->x, damage->y, damage->w, damage->h);
      cairo_clip(cr);
      cairo_set_matrix(cr, &pass.base);
    }
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    const cairo_matrix_t& user = pass.base;
    cairo_set_source_rgb(cr, 0, 0, 0);
    const bool pixels = user.xx == 1 && user.yy == 1 && user.xy == 0 && user.yx == 0 &&
                        user.x0 == std::round(user.x0) && user.y0 == std::round(user.y0);
    if (base != nullptr) {
      cairo_set_source_surface(cr, base, 0, 0);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    } else if (pixels) {
      // Black only where the stage does not cover whole pixels: the bars and
      // the stage's partly covered edge; the background paints the rest.
      const double x0 = std::ceil(fit.offsetX), y0 = std::ceil(fit.offsetY);
      const double x1 = std::floor(fit.offsetX + list.stageWidth * fit.scale);
      const double y1 = std::floor(fit.offsetY + list.stageHeight * fit.scale);
      if (x0 > 0 || y0 > 0 || x1 < width || y1 < height) {
        cairo_rectangle(cr, 0, 0, width, height);
        if (x1 > x0 && y1 > y0) cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      }
    } else {
      cairo_paint(cr);
    }

    const cairo_matrix_t fitMatrix{fit.scale, 0, 0, fit.scale, fit.offsetX, fit.offsetY};
    cairo_matrix_multiply(&pass.stage, &fitMatrix, &user);
    cairo_set_matrix(cr, &pass.stage);
    cairo_rectangle(cr, 0, 0, list.stageWidth, list.stageHeight);
    cairo_clip(cr);
    if (base == nullptr) {
      setSource(cr, list.background, 1.0);
      cairo_paint(cr);
    }

    drawRange(cr, pass, begin, end, damage, true);
    cairo_restore(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  }

  void endFrame() {
    dropUnusedGroups();
    ++frame;
    sweep();
  }

  // Draws the list into `target` as the frame after the one kept, redrawing
  // only the pixels where the two differ.
  bool renderFrame(const DrawList& list, cairo_surface_t* target, PixelBox& damage) {
    damage = {};
    if (target == nullptr || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
      return false;
    }
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    if (width <= 0 || height <= 0) return false;
    std::vector<Drawn> records;
    records.reserve(list.items.size());
    for (const DrawItem& item : list.items) records.emplace_back(item);

    const PixelBox whole{0, 0, width, height};
    const bool same = kept.valid && kept.pixels == cairo_image_surface_get_data(target) &&
                      kept.width == width && kept.height == height &&
                      kept.stageWidth == list.stageWidth && kept.stageHeight == list.stageHeight &&
                      kept.background == list.background;
    kept.valid = false;
    size_t firstChange = 0;
    Pass pass;
    pass.list = &list;
    pass.width = width;
    pass.height = height;
    std::optional<MotionRun> run;
    if (same) {
      const StageFit fit = fitStage(list.stageWidth, list.stageHeight, width, height);
      pass.stage = {fit.scale, 0, 0, fit.scale, fit.offsetX, fit.offsetY};
      damage = changedPixels(pass, kept.records, records, firstChange);
      if (motionLayers && retainLayers) run = findMotion(pass, kept.records, records);
    } else {
      damage = whole;
    }
    // A run shown from its layer last frame and not now is drawn again
    // exactly where it came to rest.
    if (motionShown && !run) {
      damage = unite(damage, motionRegion);
      firstChange = 0;
      motion.valid = false;
    }
    motionShown = false;
    if (run) {
      if (firstChange < kept.baseCount) dropBase();
      bool ok = updateLayer(pass, *run, records);
      if (ok) {
        cairo_t* cr = cairo_create(target);
        ok = paintFrame(list, cr, width, height, true, &records, &damage, 0, list.items.size(),
                        nullptr, &*run);
        cairo_destroy(cr);
        endFrame();
        motionShown = true;
        motionRegion = run->region;
      }
      return finishFrame(list, target, width, height, damage, firstChange, std::move(records), ok);
    }
    const bool full = damage.w * static_cast<double>(damage.h) > 0.6 * width * height;
    if (full) {
      damage = whole;
      firstChange = 0;
    }
    if (firstChange < kept.baseCount) dropBase();

    bool ok = true;
    if (damage.empty()) {
      touchRange(pass, 0, list.items.size());
      endFrame();
    } else if (full) {
      cairo_t* cr = cairo_create(target);
      ok = drawFrame(list, cr, width, height, true, &records, nullptr);
      cairo_destroy(cr);
    } else {
      // While items change frame after frame, those below every change of
      // this frame and the last are drawn once into a picture, copied from
      // then on.
      bool made = false;
      if (kept.base == nullptr && kept.lastChanged) {
        const size_t count = levelBelow(list.items, std::min(firstChange, kept.lastFirstChange));
        if (count >= kMinBaseItems) {
          kept.base = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
          cairo_t* bcr = cairo_create(kept.base);
          const bool drawn =
              paintFrame(list, bcr, width, height, true, &records, nullptr, 0, count, nullptr);
          cairo_destroy(bcr);
          cairo_surface_flush(kept.base);
          if (drawn && cairo_surface_status(kept.base) == CAIRO_STATUS_SUCCESS) {
            kept.baseCount = count;
            made = true;
          } else {
            dropBase();
          }
        }
      }
      if (kept.base != nullptr && !made) touchRange(pass, 0, kept.baseCount);
      cairo_t* cr = cairo_create(target);
      ok = paintFrame(list, cr, width, height, true, &records, &damage, kept.baseCount,
                      list.items.size(), kept.base);
      cairo_destroy(cr);
      endFrame();
    }
    return finishFrame(list, target, width, height, damage, firstChange, std::move(records), ok);
  }

  // Keeps what renderFrame drew, for the next frame to draw what changes.
  bool finishFrame(const DrawList& list, cairo_surface_t* target, int width, int height,
                   const PixelBox& damage, size_t firstChange, std::vector<Drawn> records,
                   bool ok) {
    if (!damage.empty()) {
      cairo_surface_flush(target);
      ok = ok && cairo_surface_status(target) == CAIRO_STATUS_SUCCESS;
    }
    kept.lastFirstChange = firstChange;
    kept.lastChanged = firstChange < records.size();
    if (!ok) dropBase();
    if (ok) {
      kept.valid = true;
      kept.pixels = cairo_image_surface_get_data(target);
      kept.width = width;
      kept.height = height;
      kept.stageWidth = list.stageWidth;
      kept.stageHeight = list.stageHeight;
      kept.background = list.background;
      kept.records = std::move(records);
    }
    return ok;
  }

  // ---- moving runs ----------------------------------------------------------

  // Whether `after` is `before` moved by (dx, dy) stage units, its clip
  // staying or moving along, and the same in everything else.
  static bool movedBy(Drawn& after, const Drawn& before, double dx, double dy) {
    using runtime::kSameStep;
    if (after.kind == DrawKind::BeginGroup || after.kind == DrawKind::EndGroup) return false;
    if (std::abs(after.m.tx - before.m.tx - dx) > kSameStep ||
        std::abs(after.m.ty - before.m.ty - dy) > kSameStep)
      return false;
    const runtime::Matrix m = after.m;
    const Rect clip = after.clip;
    after.m.tx = before.m.tx;
    after.m.ty = before.m.ty;
    const bool clipMoved = after.hasClip && before.hasClip &&
                           std::abs(clip.x - before.clip.x - dx) <= kSameStep &&
                           std::abs(clip.y - before.clip.y - dy) <= kSameStep &&
                           clip.w == before.clip.w && clip.h == before.clip.h;
    if (clipMoved) after.clip = before.clip;
    const bool same = after.sameAs(before);
    after.m = m;
    after.clip = clip;
    return same;
  }

  // The kept frame's records and this one's, as the moving run is found in
  // them.
  struct Frames : runtime::MotionFrames {
    Impl& impl;
    const Pass& pass;
    const std::vector<Drawn>& before;
    std::vector<Drawn>& after;
    Frames(Impl& i, const Pass& p, const std::vector<Drawn>& b, std::vector<Drawn>& a)
        : impl(i), pass(p), before(b), after(a) {}
    size_t count() const override { return after.size(); }
    bool same(size_t i) override { return after[i].sameAs(before[i]); }
    double movedX(size_t i) override { return after[i].m.tx - before[i].m.tx; }
    double movedY(size_t i) override { return after[i].m.ty - before[i].m.ty; }
    bool movedBy(size_t i, double dx, double dy) override {
      return Impl::movedBy(after[i], before[i], dx, dy);
    }
    bool clip(size_t i, Rect& out) override {
      out = after[i].clip;
      return after[i].hasClip;
    }
    PixelBox box(size_t i) override { return impl.boxOf(pass, after[i]); }
  };

  std::optional<MotionRun> findMotion(const Pass& pass, const std::vector<Drawn>& before,
                                      std::vector<Drawn>& after) {
    if (before.size() != after.size()) return std::nullopt;
    Frames frames(*this, pass, before, after);
    const StageFit fit{pass.stage.xx, pass.stage.x0, pass.stage.y0};
    return runtime::findMotionRun(frames, fit, pass.width, pass.height, kMinBaseItems);
  }

  // Moves the layer's pixels by (sx, sy) whole pixels; those moved in from
  // outside it are left as they were.
  static void shiftPixels(cairo_surface_t* surface, int sx, int sy) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int x0 = std::max(0, sx), x1 = std::min(w, w + sx);
    if (x1 > x0 && std::abs(sy) < h) {
      const auto row = [&](int y) {
        unsigned char* line = data + static_cast<std::ptrdiff_t>(y) * stride;
        const unsigned char* from = data + static_cast<std::ptrdiff_t>(y - sy) * stride;
        std::memmove(line + static_cast<std::ptrdiff_t>(x0) * 4,
                     from + static_cast<std::ptrdiff_t>(x0 - sx) * 4,
                     static_cast<size_t>(x1 - x0) * 4);
      };
      if (sy > 0) {
        for (int y = h - 1; y >= sy; --y) row(y);
      } else {
        for (int y = 0; y < h + sy; ++y) row(y);
      }
    }
    cairo_surface_mark_dirty(surface);
  }

  // Draws the run's items into the layer within `area` (device pixels),
  // over the stage's background, each at its place less the layer's lag.
  void drawIntoLayer(const Pass& pass, const MotionRun& run, std::vector<Drawn>& records,
                     const PixelBox& area) {
    if (area.empty()) return;
    cairo_t* cr = cairo_create(motion.surface);
    cairo_rectangle(cr, area.x, area.y, area.w, area.h);
    cairo_clip(cr);
    setSource(cr, pass.list->background, 1.0);
    cairo_paint(cr);
    const PixelBox reach{area.x - 1, area.y - 1, area.w + 2, area.h + 2};
    drawingLayer = true;
    for (size_t i = run.begin; i < run.end; ++i) {
      if (!touches(boxOf(pass, records[i]), reach)) continue;
      DrawItem item = pass.list->items[i];
      item.m.tx -= motion.lag.x;
      item.m.ty -= motion.lag.y;
      item.hasClip = false;  // the layer is clipped where it is shown
      drawItem(cr, pass.stage, item);
    }
    drawingLayer = false;
    cairo_destroy(cr);
  }

  // Brings the layer to this frame's run: made whole when it was not the
  // run's, else moved by the whole pixels the run moved and drawn where
  // that uncovered it. False when cairo fails.
  bool updateLayer(const Pass& pass, const MotionRun& run, std::vector<Drawn>& records) {
    const auto& items = pass.list->items;
    bool same = motion.valid && motion.surface != nullptr && motion.width == pass.width &&
                motion.height == pass.height && motion.begin == run.begin &&
                motion.ids.size() == run.end - run.begin && sameMatrix(motion.stage, pass.stage) &&
                motion.background == pass.list->background && motion.region.x == run.region.x &&
                motion.region.y == run.region.y && motion.region.w == run.region.w &&
                motion.region.h == run.region.h;
    for (size_t i = 0; same && i < motion.ids.size(); ++i)
      same = motion.ids[i] == items[run.begin + i].id;
    if (motion.surface == nullptr || motion.width != pass.width || motion.height != pass.height) {
      if (motion.surface != nullptr) cairo_surface_destroy(motion.surface);
      // Opaque: where it is shown, it is copied rather than blended.
      motion.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pass.width, pass.height);
      motion.width = pass.width;
      motion.height = pass.height;
      if (cairo_surface_status(motion.surface) != CAIRO_STATUS_SUCCESS) {
        dropMotionLayer();
        return false;
      }
    }
    if (!same) {
      motion.valid = true;
      motion.begin = run.begin;
      motion.ids.clear();
      for (size_t i = run.begin; i < run.end; ++i) motion.ids.push_back(items[i].id);
      motion.region = run.region;
      motion.stage = pass.stage;
      motion.background = pass.list->background;
      motion.lag = {};
      drawIntoLayer(pass, run, records, run.region);
    } else {
      // The run moved by (dx, dy) more: the layer follows by whole pixels.
      const runtime::PixelShift shift =
          runtime::followRun(motion.lag, run.dx, run.dy, pass.stage.xx);
      if (std::abs(shift.x) >= run.region.w || std::abs(shift.y) >= run.region.h) {
        drawIntoLayer(pass, run, records, run.region);
      } else if (shift.x != 0 || shift.y != 0) {
        shiftPixels(motion.surface, shift.x, shift.y);
        const runtime::EnteringBands bands = runtime::enteringBands(run.region, shift);
        drawIntoLayer(pass, run, records, bands.rows);
        drawIntoLayer(pass, run, records, bands.columns);
      }
    }
    cairo_surface_flush(motion.surface);
    return cairo_surface_status(motion.surface) == CAIRO_STATUS_SUCCESS;
  }

  // Shows the moving layer in place of the run's items: within the run's
  // clip, as the items would be clipped.
  void compositeMotion(cairo_t* cr, const Pass& pass) const {
    const MotionRun& run = *pass.motion;
    cairo_save(cr);
    if (run.hasClip) {
      cairo_set_matrix(cr, &pass.stage);
      cairo_rectangle(cr, run.clip.x, run.clip.y, run.clip.w, run.clip.h);
      cairo_clip(cr);
    }
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, motion.surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  // The largest count of items up to `count` that ends outside every group.
  static size_t levelBelow(const std::vector<DrawItem>& items, size_t count) {
    size_t level = 0;
    int depth = 0;
    for (size_t i = 0; i < std::min(count, items.size()); ++i) {
      if (items[i].kind == DrawKind::BeginGroup) ++depth;
      if (items[i].kind == DrawKind::EndGroup && depth > 0) --depth;
      if (depth == 0) level = i + 1;
    }
    return level;
  }

  bool turnsToPicture(const DrawItem& item) const {
    const void* slot = nullptr;
    if (item.kind == DrawKind::Shape) slot = item.shape;
    if (item.kind == DrawKind::Text && item.text != nullptr && fieldShape(item)) slot = item.text;
    if (slot == nullptr) return false;
    auto it = shapeRasters.find(LayoutSlot{item.id, slot});
    return it != shapeRasters.end() && (it->second.direct || it->second.snapped) &&
           it->second.lastFrame + 1 == frame;
  }

  // The pixels that differ between a frame of items `before` and one of
  // `after`: where the items that changed were and now are. Items that
  // stayed keep the boxes found for them. Lists of one length are compared
  // item by item; others by what they have in common at either end.
  PixelBox changedPixels(const Pass& pass, std::vector<Drawn>& before, std::vector<Drawn>& after,
                         size_t& firstChange) {
    PixelBox damage;
    firstChange = after.size();
    const auto& items = pass.list->items;
    // An item that stayed keeps its box; a shape drawn as a path last frame
    // is copied from its picture now, which may differ in the last bit.
    const auto carry = [&](const Drawn& from, Drawn& to, size_t index) {
      to.boxKnown = from.boxKnown;
      to.box = from.box;
      if (turnsToPicture(items[index])) {
        damage = unite(damage, boxOf(pass, to));
        firstChange = std::min(firstChange, index);
      }
    };
    if (before.size() == after.size()) {
      for (size_t i = 0; i < after.size(); ++i) {
        if (after[i].sameAs(before[i])) {
          carry(before[i], after[i], i);
        } else {
          damage = unite(damage, unite(boxOf(pass, before[i]), boxOf(pass, after[i])));
          firstChange = std::min(firstChange, i);
        }
      }
      return damage;
    }
    const size_t shorter = std::min(before.size(), after.size());
    size_t head = 0;
    while (head < shorter && after[head].sameAs(before[head])) {
      carry(before[head], after[head], head);
      ++head;
    }
    size_t tail = 0;
    while (tail < shorter - head &&
           after[after.size() - 1 - tail].sameAs(before[before.size() - 1 - tail])) {
      carry(before[before.size() - 1 - tail], after[after.size() - 1 - tail],
            after.size() - 1 - tail);
      ++tail;
    }
    firstChange = std::min(firstChange, head);
    for (size_t i = head; i < before.size() - tail; ++i)
      damage = unite(damage, boxOf(pass, before[i]));
    for (size_t i = head; i < after.size() - tail; ++i)
      damage = unite(damage, boxOf(pass, after[i]));
    return damage;
  }
};

CairoRenderer::CairoRenderer(std::string libraryDir)
    : impl_(std::make_unique<Impl>(std::move(libraryDir))) {}

CairoRenderer::~CairoRenderer() = default;

TextSize CairoRenderer::measureText(const TextDef& style, const std::string& text) {
  return impl_->text->measure(style, text);
}

namespace {

// A cairo surface over `out`, resized to width x height (its pixels kept
// when the size is the same); null when the size is not positive.
cairo_surface_t* surfaceOver(Bitmap& out, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  const int stride = width * 4;
  if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != stride) return nullptr;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height);
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.pixels.data()),
                                             CAIRO_FORMAT_ARGB32, width, height, stride);
}

}  // namespace

bool CairoRenderer::render(const DrawList& list, int pixelWidth, int pixelHeight, Bitmap& out) {
  // Every pixel is painted (the bars black, the stage its background), so
  // a picture of the same size is drawn over as it is.
  cairo_surface_t* surface = surfaceOver(out, pixelWidth, pixelHeight);
  if (surface == nullptr) return false;
  cairo_t* cr = cairo_create(surface);
  const bool ok = impl_->drawFrame(list, cr, pixelWidth, pixelHeight, true, nullptr, nullptr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const bool surfaceOk = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return ok && surfaceOk;
}

bool CairoRenderer::render(const DrawList& list, cairo_t* cr, int pixelWidth, int pixelHeight) {
  return impl_->render(list, cr, pixelWidth, pixelHeight);
}

bool CairoRenderer::renderFrame(const DrawList& list, cairo_surface_t* target, PixelBox& damage) {
  return impl_->renderFrame(list, target, damage);
}

bool CairoRenderer::renderFrame(const DrawList& list, int pixelWidth, int pixelHeight, Bitmap& out,
                                PixelBox& damage) {
  damage = {};
  cairo_surface_t* surface = surfaceOver(out, pixelWidth, pixelHeight);
  if (surface == nullptr) return false;
  const bool ok = impl_->renderFrame(list, surface, damage);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return ok;
}

void CairoRenderer::forgetFrame() { impl_->forgetFrame(); }

void CairoRenderer::prepare(const DrawList& list, int pixelWidth, int pixelHeight) {
  impl_->prepare(list, pixelWidth, pixelHeight);
}

bool CairoRenderer::prepareSome(size_t count) { return impl_->prepareSome(count); }

size_t CairoRenderer::preparedCount() const {
  return impl_->text->preparedCount() + impl_->preparedShapes.size();
}

void CairoRenderer::setRetainLayers(bool on) { impl_->retainLayers = on; }

void CairoRenderer::setMotionLayers(bool on) {
  impl_->motionLayers = on;
  if (!on) impl_->forgetFrame();
}

bool CairoRenderer::showedMotionLayer() const { return impl_->motionShown; }

std::shared_ptr<const Bitmap> CairoRenderer::snapshot(const DrawList& list, int width, int height,
                                                      std::uint32_t background) {
  DrawList onBackground = list;
  onBackground.background = background & 0xFFFFFFu;
  auto picture = std::make_shared<Bitmap>();
  impl_->oneOff = true;
  const bool ok = render(onBackground, width, height, *picture);
  impl_->oneOff = false;
  if (!ok) return nullptr;
  return picture;
}

const std::vector<std::string>& CairoRenderer::errors() const { return impl_->errors; }

}  // namespace vostrel::render
