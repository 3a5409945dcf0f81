#include "text_layout.h"

#include <hb-ot.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace vostrel::render {

using format::Align;
using format::Colour;
using format::FontFace;
using format::Rect;
using format::TextDef;
using format::VAlign;
using runtime::DrawItem;
using runtime::TextSize;

namespace {

// Text layouts are made for the pixel scale rounded to this step.
constexpr double kScaleStep = 1.0 / 1024.0;
constexpr double kCaretWidth = 3;               // stage units
constexpr std::uint32_t kSelection = 0x99F6E4;  // behind a field's selected text
constexpr double kInputPadding = 12;  // stage units between an input's border and its text

// Font families per face, each with its fallback, as Pango family lists.
const char* familiesOf(FontFace face) {
  switch (face) {
    case FontFace::Arabic:
      return "Vostrel Naskh,Amiri,Noto Naskh Arabic";
    case FontFace::Hindi:
      return "Noto Sans Devanagari,Noto Sans";
    case FontFace::Latin:
      break;
  }
  return "Noto Sans";
}

// Arabic combining marks that carry a vowel or reading sign.
bool isArabicMark(char32_t cp) {
  return (cp >= 0x064B && cp <= 0x065F) || cp == 0x0670 || (cp >= 0x06D6 && cp <= 0x06ED);
}

// Byte ranges [start, end) of runs of Arabic marks in UTF-8 text.
std::vector<std::pair<int, int>> markRanges(const std::string& text) {
  std::vector<std::pair<int, int>> ranges;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const int n = static_cast<int>(text.size());
  int i = 0;
  while (i < n) {
    char32_t cp = s[i];
    int len = 1;
    if (cp >= 0xF0 && i + 3 < n) {
      cp = ((cp & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
           (s[i + 3] & 0x3F);
      len = 4;
    } else if (cp >= 0xE0 && i + 2 < n) {
      cp = ((cp & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      len = 3;
    } else if (cp >= 0xC0 && i + 1 < n) {
      cp = ((cp & 0x1F) << 6) | (s[i + 1] & 0x3F);
      len = 2;
    }
    if (isArabicMark(cp)) {
      if (!ranges.empty() && ranges.back().second == i) {
        ranges.back().second = i + len;
      } else {
        ranges.emplace_back(i, i + len);
      }
    }
    i += len;
  }
  return ranges;
}

void appendNumber(std::string& key, double v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Everything of a style that changes the shaped layout (not its colour: the
// main colour is the cairo source when the layout is shown).
std::string layoutKey(const TextDef& style, const std::string& text, double scale) {
  std::string key;
  key.reserve(text.size() + 64);
  key.push_back(static_cast<char>(style.face));
  key.push_back(style.bold ? 'b' : 'n');
  key.push_back(style.multiline ? 'm' : 's');
  key.push_back(static_cast<char>(style.align));
  appendNumber(key, style.size);
  appendNumber(key, scale);
  if (style.multiline) appendNumber(key, style.box.w);
  if (style.markColour) {
    key.push_back('c');
    appendNumber(key, style.markColour->rgb);
    appendNumber(key, style.markColour->alpha);
  }
  key.push_back('|');
  key += text;
  return key;
}
}  // namespace

TextLayouts::TextLayouts(FcConfig* config) {
  fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (fontMap_ == nullptr) fontMap_ = pango_cairo_font_map_new();
  if (config != nullptr && PANGO_IS_FC_FONT_MAP(fontMap_)) {
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config);
  }
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // Unhinted metrics keep a layout's size proportional to its scale, so
  // text measured in stage units matches what is drawn at any zoom.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  ltr_ = pango_font_map_create_context(fontMap_);
  rtl_ = pango_font_map_create_context(fontMap_);
  for (PangoContext* ctx : {ltr_, rtl_}) {
    pango_cairo_context_set_font_options(ctx, options);
    pango_context_set_round_glyph_positions(ctx, FALSE);
  }
  pango_context_set_base_dir(ltr_, PANGO_DIRECTION_LTR);
  pango_context_set_base_dir(rtl_, PANGO_DIRECTION_RTL);
  cairo_font_options_destroy(options);
}

TextLayouts::~TextLayouts() {
  for (auto& [key, entry] : layouts_) g_object_unref(entry.layout);
  for (auto& [text, p] : prepared_) g_object_unref(p.entry.layout);
  g_object_unref(ltr_);
  g_object_unref(rtl_);
  g_object_unref(fontMap_);
}

double TextLayouts::layoutScale(const cairo_matrix_t& ctm) {
  const double scale = areaScale(ctm);
  if (scale <= 0) return 0;
  return std::max(kScaleStep, std::round(scale / kScaleStep) * kScaleStep);
}

bool TextLayouts::prepare(const TextDef& style, const std::string& text, const cairo_matrix_t& ctm,
                          std::uint64_t round) {
  const double scale = layoutScale(ctm);
  if (scale <= 0 || style.size <= 0 || text.empty()) return true;
  const LayoutStyle look(style);
  const auto [from, to] = prepared_.equal_range(text);
  for (auto p = from; p != to; ++p) {
    if (p->second.entry.scale == scale && p->second.entry.style == look) {
      p->second.round = round;
      return true;
    }
  }
  if (prepared_.size() >= kMaxPrepared) return false;
  Prepared made;
  made.round = round;
  made.entry.layout = makeLayout(style, text, scale);
  pango_layout_get_extents(made.entry.layout, nullptr, &made.entry.logical);
  made.entry.text = text;
  made.entry.style = look;
  made.entry.scale = scale;
  prepared_.emplace(text, std::move(made));
  return true;
}

void TextLayouts::dropPreparedBefore(std::uint64_t round) {
  std::erase_if(prepared_, [&](const auto& p) {
    if (p.second.round >= round) return false;
    g_object_unref(p.second.entry.layout);
    return true;
  });
}

void TextLayouts::evict(std::uint64_t olderThan) {
  std::erase_if(layouts_, [&](const auto& entry) {
    if (entry.second.lastFrame >= olderThan) return false;
    g_object_unref(entry.second.layout);
    return true;
  });
}

// A new layout of `text` in `style` with fonts `scale` times the stage size.
// Draws the vowel marks of a shaped layout again in their own colour, over
// the text drawn in the main colour. Colouring marks through text
// attributes would split them from their letters before shaping and lose
// their placement; here the whole line is shaped once and only the glyphs
// the font classes as marks are drawn a second time, where they stand.
void TextLayouts::drawMarks(cairo_t* cr, PangoLayout* layout, double x, double y,
                            const format::Colour& colour, double alpha) {
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  setSource(cr, colour, alpha);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run) continue;
    PangoFont* font = run->item->analysis.font;
    hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr;
    if (!hb) continue;
    hb_face_t* face = hb_font_get_face(hb);
    PangoGlyphString* marks = pango_glyph_string_copy(run->glyphs);
    bool any = false;
    for (int i = 0; i < marks->num_glyphs; ++i) {
      PangoGlyphInfo& g = marks->glyphs[i];
      bool mark = !(g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) &&
                  hb_ot_layout_get_glyph_class(face, g.glyph) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
      if (mark)
        any = true;
      else
        g.glyph = PANGO_GLYPH_EMPTY;
    }
    if (any) {
      PangoRectangle logical{};
      pango_layout_iter_get_run_extents(iter, nullptr, &logical);
      const double baseline = static_cast<double>(pango_layout_iter_get_baseline(iter));
      cairo_move_to(cr, x + static_cast<double>(logical.x) / PANGO_SCALE,
                    y + baseline / PANGO_SCALE);
      pango_cairo_show_glyph_string(cr, font, marks);
    }
    pango_glyph_string_free(marks);
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
}

bool TextLayouts::hasMarks(const std::string& text) { return !markRanges(text).empty(); }

PangoLayout* TextLayouts::makeLayout(const TextDef& style, const std::string& text, double scale) {
  const bool arabic = style.face == FontFace::Arabic;
  PangoLayout* layout = pango_layout_new(arabic ? rtl_ : ltr_);
  pango_layout_set_auto_dir(layout, arabic ? FALSE : TRUE);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, familiesOf(style.face));
  pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(font, std::max(1.0, style.size * scale) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  if (style.multiline && style.box.w > 0) {
    pango_layout_set_width(layout, static_cast<int>(style.box.w * scale * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // The style's alignment names the sides of the box. Pango swaps left
    // and right only for auto-direction lines against the base direction,
    // which the fixed-direction Arabic layouts_ never have.
    PangoAlignment align = PANGO_ALIGN_CENTER;
    if (style.align == Align::Left) align = PANGO_ALIGN_LEFT;
    if (style.align == Align::Right) align = PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, align);
  } else {
    pango_layout_set_single_paragraph_mode(layout, TRUE);
  }
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  return layout;
}

TextLayouts::LayoutEntry& TextLayouts::layoutFor(const DrawItem& item, double scale,
                                                 std::uint64_t frame) {
  const LayoutStyle style(*item.text);
  auto it = layouts_.find(LayoutSlot{item.id, item.text});
  if (it == layouts_.end()) {
    it = layouts_.emplace(LayoutSlot{item.id, item.text}, LayoutEntry{}).first;
    // An item new to the renderer takes over a layout made ahead for it.
    const auto [from, to] = prepared_.equal_range(item.content);
    for (auto p = from; p != to; ++p) {
      if (p->second.entry.scale != scale || !(p->second.entry.style == style)) continue;
      it->second = p->second.entry;
      prepared_.erase(p);
      break;
    }
  }
  LayoutEntry& entry = it->second;
  if (entry.layout == nullptr || entry.scale != scale || !(entry.style == style) ||
      entry.text != item.content) {
    if (entry.layout != nullptr) g_object_unref(entry.layout);
    entry.layout = makeLayout(*item.text, item.content, scale);
    pango_layout_get_extents(entry.layout, nullptr, &entry.logical);
    entry.text = item.content;
    entry.style = style;
    entry.scale = scale;
  }
  entry.lastFrame = frame;
  return entry;
}

TextSize TextLayouts::measure(const TextDef& style, const std::string& text) {
  const std::string key = layoutKey(style, text, 1.0);
  if (auto it = measured_.find(key); it != measured_.end()) return it->second;
  PangoLayout* layout = makeLayout(style, text, 1.0);
  PangoRectangle logical{};
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  const TextSize size{static_cast<double>(logical.width) / PANGO_SCALE,
                      static_cast<double>(logical.height) / PANGO_SCALE};
  if (measured_.size() > 4096) measured_.clear();
  measured_.emplace(key, size);
  return size;
}

// Whether a text item paints over itself (a field under its text, marks
// over their letters, a caret), so that its opacity needs a layer.
bool TextLayouts::paintsOverItself(const DrawItem& item) {
  const TextDef& style = *item.text;
  const bool field = style.background || style.border || style.input;
  const bool marks = style.markColour && hasMarks(item.content);
  return (field && (!item.content.empty() || item.focused)) || marks;
}

void TextLayouts::drawText(cairo_t* cr, const DrawItem& item, double alpha, std::uint64_t frame) {
  const TextDef& style = *item.text;
  const Rect& box = style.box;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  const double scale = layoutScale(ctm);
  if (scale <= 0 || style.size <= 0) return;
  const bool caret = style.input && item.focused;
  if (item.content.empty() && !caret) return;
  LayoutEntry& entry = layoutFor(item, scale, frame);

  // Work in layout units: one unit is one pixel when the item is unrotated.
  cairo_save(cr);
  cairo_scale(cr, 1 / scale, 1 / scale);
  const double pad = style.input ? std::min(kInputPadding, box.w / 4) : 0;
  const double bx = (box.x + pad) * scale, by = box.y * scale;
  const double bw = (box.w - 2 * pad) * scale, bh = box.h * scale;
  const double lx = static_cast<double>(entry.logical.x) / PANGO_SCALE;
  const double ly = static_cast<double>(entry.logical.y) / PANGO_SCALE;
  const double lw = static_cast<double>(entry.logical.width) / PANGO_SCALE;
  const double lh = static_cast<double>(entry.logical.height) / PANGO_SCALE;
  double x = bx;
  if (!style.multiline || box.w <= 0) {
    if (style.align == Align::Center) x = bx + (bw - lw) / 2;
    if (style.align == Align::Right) x = bx + bw - lw;
    x -= lx;
  }
  double y = by - ly;
  if (style.valign == VAlign::Middle) y += (bh - lh) / 2;
  if (style.valign == VAlign::Bottom) y += bh - lh;
  if (isAxisAligned(ctm)) {
    // Whole-pixel origins keep baselines and stems crisp.
    cairo_user_to_device(cr, &x, &y);
    x = std::round(x);
    y = std::round(y);
    cairo_device_to_user(cr, &x, &y);
  }
  const bool selected = style.input && item.selected && !item.content.empty();
  if (selected) {
    // The selected text on a highlight as tall as its line, inside the field.
    const double inset = kFieldBorderWidth * scale;
    const double top = std::max(by + inset, y + ly);
    const double bottom = std::min(by + bh - inset, y + ly + lh);
    cairo_rectangle(cr, x + lx, top, lw, bottom - top);
    setSource(cr, Colour{kSelection, 1.0}, alpha);
    cairo_fill(cr);
  }
  cairo_move_to(cr, x, y);
  setSource(cr, style.colour, alpha);
  pango_cairo_show_layout(cr, entry.layout);
  if (style.markColour && hasMarks(item.content))
    drawMarks(cr, entry.layout, x, y, *style.markColour, alpha);
  if (caret && !selected) {
    PangoRectangle strong{};
    pango_layout_get_cursor_pos(entry.layout, static_cast<int>(item.content.size()), &strong,
                                nullptr);
    const double cw = kCaretWidth * scale;
    double cx = x + static_cast<double>(strong.x) / PANGO_SCALE - cw / 2;
    // Tall Naskh lines can exceed the field; keep the caret inside it.
    const double inset = kFieldBorderWidth * scale;
    const double cy = std::max(by + inset, y + static_cast<double>(strong.y) / PANGO_SCALE);
    const double ch =
        std::min(by + bh - inset, y + static_cast<double>(strong.y + strong.height) / PANGO_SCALE) -
        cy;
    cx = std::clamp(cx, bx, std::max(bx, bx + bw - cw));
    cairo_rectangle(cr, cx, cy, cw, ch);
    setSource(cr, style.colour, alpha);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace vostrel::render
