// The renderer's text: Pango layouts of the text items, kept per item and
// made again only when an item's text, layout style or scale changes; text
// measured in stage units; and the drawing of a text with its vowel marks in
// their own colour, its selection and its caret.
#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "cairo_draw.h"
#include "vostrel/runtime/renderer.h"

namespace vostrel::render {

class TextLayouts {
 public:
  // Fonts come from `config` (the app's fonts) when there is one.
  explicit TextLayouts(FcConfig* config);
  ~TextLayouts();
  TextLayouts(const TextLayouts&) = delete;
  TextLayouts& operator=(const TextLayouts&) = delete;

  // The laid-out size of `text` in `style`, in stage units.
  runtime::TextSize measure(const format::TextDef& style, const std::string& text);
  // Draws the text of a text item (not its field) into cr's user space at
  // `alpha`; `frame` dates the use of the item's layout.
  void drawText(cairo_t* cr, const runtime::DrawItem& item, double alpha, std::uint64_t frame);
  // Whether a text item paints over itself (a field under its text, marks
  // over their letters, a caret), so that its opacity needs a layer.
  static bool paintsOverItself(const runtime::DrawItem& item);
  // Drops the layouts last used before frame `olderThan`.
  void evict(std::uint64_t olderThan);

  // Makes ahead the layout a text item of `style` showing `text` will need
  // when drawn with device transform `ctm`, kept apart until an item new to
  // the renderer asks for one like it (which then takes it over). `round`
  // marks it as asked for by this round of preparing. False when there are
  // kMaxPrepared of them already.
  bool prepare(const format::TextDef& style, const std::string& text, const cairo_matrix_t& ctm,
               std::uint64_t round);
  // Drops the prepared layouts not asked for by `round`.
  void dropPreparedBefore(std::uint64_t round);
  size_t preparedCount() const { return prepared_.size(); }
  static constexpr size_t kMaxPrepared = 600;

 private:
  // What of a style shapes its layout (not its colours: the main colour is
  // the cairo source when the layout is shown, marks are drawn over it).
  struct LayoutStyle {
    format::FontFace face = format::FontFace::Latin;
    bool bold = false;
    bool multiline = false;
    format::Align align = format::Align::Center;
    double size = 0;
    double wrapWidth = 0;  // the box width, for multiline styles only
    LayoutStyle() = default;
    explicit LayoutStyle(const format::TextDef& style)
        : face(style.face),
          bold(style.bold),
          multiline(style.multiline),
          align(style.align),
          size(style.size),
          wrapWidth(style.multiline ? style.box.w : 0) {}
    bool operator==(const LayoutStyle&) const = default;
  };

  // The layout of one text item, made again only when its text, its style's
  // layout or its scale changes.
  struct LayoutEntry {
    PangoLayout* layout = nullptr;
    PangoRectangle logical{};  // Pango units
    std::uint64_t lastFrame = 0;
    std::string text;
    LayoutStyle style;
    double scale = 0;
  };

  static void drawMarks(cairo_t* cr, PangoLayout* layout, double x, double y,
                        const format::Colour& colour, double alpha);
  static bool hasMarks(const std::string& text);
  PangoLayout* makeLayout(const format::TextDef& style, const std::string& text, double scale);
  LayoutEntry& layoutFor(const runtime::DrawItem& item, double scale, std::uint64_t frame);

  // The scale a layout is made at for an item drawn with `ctm`; 0: none.
  static double layoutScale(const cairo_matrix_t& ctm);

  struct Prepared {
    LayoutEntry entry;
    std::uint64_t round = 0;
  };

  PangoFontMap* fontMap_ = nullptr;
  PangoContext* ltr_ = nullptr;
  PangoContext* rtl_ = nullptr;
  std::unordered_map<LayoutSlot, LayoutEntry, LayoutSlotHash> layouts_;
  std::unordered_map<std::string, runtime::TextSize> measured_;  // measure's results
  std::unordered_multimap<std::string, Prepared> prepared_;      // by text
};

}  // namespace vostrel::render
