// Measures text as the renderer lays it out: "vostrel-inkbox [--glyphs]
// [ARABIC_FONT]" reads one query a line on standard input,
// "FACE<TAB>SIZE<TAB>BOLD<TAB>TEXT" (FACE arabic, hindi or latin; BOLD 0 or
// 1), and writes one answer a line on standard output, "INK_X INK_Y INK_W
// INK_H LOGICAL_W LOGICAL_H" in stage units: the ink rectangle of every
// glyph, vowel marks included, relative to the top-left corner of the line
// box. The content build places tiles' texts by these figures, and the
// content validator checks that no ink leaves its tile or touches a
// neighbour. Each answer is flushed as it is written, so that one running
// tool answers a build's questions as they come. Arabic is measured in the
// book's own face (the file the content build makes, or ARABIC_FONT), as the
// renderer draws it; without it the tool refuses to measure, since another
// face's marks sit elsewhere.
//
// With --glyphs each answer is the ink of every glyph instead, records parted
// by ";": "KIND INDEX X Y W H" with KIND L for a letter (any glyph the font
// does not class as a mark) or M for a mark, INDEX the character of the text
// it draws (counted in code points from 0), and the rectangle as above. A
// mark's record goes on with "TOP BOTTOM": how high and how low the ink of
// the letter it sits on reaches within the mark's own columns ("- -" where
// that letter has no ink under or over the mark). The validator reads from
// these whether each mark sits over or under its own letter and whether a
// letter is drawn over another.
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* familiesOf(const std::string& face) {
  if (face == "arabic") return "Vostrel Naskh,Amiri,Noto Naskh Arabic";
  if (face == "hindi") return "Noto Sans Devanagari,Noto Sans";
  return "Noto Sans";
}

PangoContext* makeContext(PangoFontMap* map, PangoDirection dir) {
  PangoContext* ctx = pango_font_map_create_context(map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(ctx, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(ctx, FALSE);
  pango_context_set_base_dir(ctx, dir);
  return ctx;
}

double units(int v) { return static_cast<double>(v) / PANGO_SCALE; }

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

// One drawn glyph: where its ink lies, and enough to trace its outline.
struct Drawn {
  bool mark = false;
  long index = -1;  // the character it draws, in code points
  Box ink;
  PangoFont* font = nullptr;
  PangoGlyph glyph = 0;
  double originX = 0, originY = 0;
};

// The highest and lowest points of a glyph's outline between x0 and x1, from
// the outline cairo flattens into line segments.
std::optional<std::pair<double, double>> inkWithin(cairo_t* cr, const Drawn& g, double x0,
                                                   double x1) {
  cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(g.font));
  if (scaled == nullptr) return std::nullopt;
  cairo_new_path(cr);
  cairo_set_scaled_font(cr, scaled);
  cairo_glyph_t cg{g.glyph, g.originX, g.originY};
  cairo_glyph_path(cr, &cg, 1);
  cairo_path_t* path = cairo_copy_path_flat(cr);
  double top = std::numeric_limits<double>::infinity();
  double bottom = -top;
  auto take = [&](double y) {
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  };
  double px = 0, py = 0, sx = 0, sy = 0;
  // Each segment's part between x0 and x1 counts, its ends cut at the edges.
  auto segment = [&](double ax, double ay, double bx, double by) {
    double lo = std::max(x0, std::min(ax, bx)), hi = std::min(x1, std::max(ax, bx));
    if (lo > hi) return;
    if (ax == bx) {
      take(ay);
      take(by);
      return;
    }
    auto at = [&](double x) { return ay + (by - ay) * (x - ax) / (bx - ax); };
    take(at(lo));
    take(at(hi));
  };
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t& d = path->data[i];
    switch (d.header.type) {
      case CAIRO_PATH_MOVE_TO:
        px = sx = path->data[i + 1].point.x;
        py = sy = path->data[i + 1].point.y;
        break;
      case CAIRO_PATH_LINE_TO:
        segment(px, py, path->data[i + 1].point.x, path->data[i + 1].point.y);
        px = path->data[i + 1].point.x;
        py = path->data[i + 1].point.y;
        break;
      case CAIRO_PATH_CLOSE_PATH:
        segment(px, py, sx, sy);
        px = sx;
        py = sy;
        break;
      case CAIRO_PATH_CURVE_TO:  // a flat path has none
        break;
    }
  }
  cairo_path_destroy(path);
  if (top > bottom) return std::nullopt;
  return std::make_pair(top, bottom);
}

// Every glyph of a laid-out line, in the line box's coordinates.
std::vector<Drawn> glyphsOf(PangoLayout* layout, const std::string& text) {
  std::vector<Drawn> out;
  PangoRectangle lineLogical{};
  pango_layout_get_extents(layout, nullptr, &lineLogical);
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
    if (run == nullptr) continue;
    PangoRectangle logical{};
    pango_layout_iter_get_run_extents(it, nullptr, &logical);
    const int baseline = pango_layout_iter_get_baseline(it);
    PangoItem* item = run->item;
    PangoFont* font = item->analysis.font;
    hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(font));
    PangoGlyphString* gs = run->glyphs;
    const char* itemText = text.data() + item->offset;
    // A cluster's glyphs, in the order of the text: its letters, then its
    // marks, each mark glyph drawing the cluster's next mark character.
    int x = logical.x - lineLogical.x;
    std::vector<int> xs(static_cast<size_t>(gs->num_glyphs));
    for (int i = 0; i < gs->num_glyphs; ++i) {
      xs[static_cast<size_t>(i)] = x;
      x += gs->glyphs[i].geometry.width;
    }
    const bool rtl = (item->analysis.level % 2) == 1;
    int i = 0;
    while (i < gs->num_glyphs) {
      int j = i;
      while (j < gs->num_glyphs && gs->log_clusters[j] == gs->log_clusters[i]) ++j;
      const int start = gs->log_clusters[i];
      int end = item->length;
      for (int k = 0; k < gs->num_glyphs; ++k) {
        if (gs->log_clusters[k] > start) end = std::min(end, gs->log_clusters[k]);
      }
      // the cluster's characters: its first letter, and its marks in order
      long firstLetter = -1;
      std::vector<long> marks;
      for (const char* p = itemText + start; p < itemText + end; p = g_utf8_next_char(p)) {
        const long index = g_utf8_pointer_to_offset(text.data(), p);
        if (g_unichar_ismark(g_utf8_get_char(p))) {
          marks.push_back(index);
        } else if (firstLetter < 0) {
          firstLetter = index;
        }
      }
      if (firstLetter < 0) firstLetter = g_utf8_pointer_to_offset(text.data(), itemText + start);
      size_t nextMark = 0;
      for (int n = 0; n < j - i; ++n) {
        const int k = rtl ? j - 1 - n : i + n;
        const PangoGlyphInfo& gi = gs->glyphs[k];
        if (gi.glyph == PANGO_GLYPH_EMPTY || (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0) continue;
        Drawn d;
        d.mark = hb_ot_layout_get_glyph_class(face, gi.glyph) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
        d.index = d.mark ? (nextMark < marks.size() ? marks[nextMark++] : -1) : firstLetter;
        d.font = font;
        d.glyph = gi.glyph;
        d.originX = units(xs[static_cast<size_t>(k)] + gi.geometry.x_offset);
        d.originY = units(baseline - lineLogical.y + gi.geometry.y_offset);
        PangoRectangle ink{};
        pango_font_get_glyph_extents(font, gi.glyph, &ink, nullptr);
        d.ink = {d.originX + units(ink.x), d.originY + units(ink.y), units(ink.width),
                 units(ink.height)};
        if (d.ink.w > 0 && d.ink.h > 0) out.push_back(d);
      }
      i = j;
    }
  } while (pango_layout_iter_next_run(it));
  pango_layout_iter_free(it);
  return out;
}

// The records of --glyphs for one line.
std::string glyphRecords(PangoLayout* layout, const std::string& text, cairo_t* cr) {
  const std::vector<Drawn> glyphs = glyphsOf(layout, text);
  std::string out;
  char buf[200];
  for (const Drawn& g : glyphs) {
    if (!out.empty()) out += ';';
    std::snprintf(buf, sizeof buf, "%c %ld %.2f %.2f %.2f %.2f", g.mark ? 'M' : 'L', g.index,
                  g.ink.x, g.ink.y, g.ink.w, g.ink.h);
    out += buf;
    if (!g.mark) continue;
    // the letter this mark belongs to: the nearest letter before it in the text
    const Drawn* base = nullptr;
    for (const Drawn& b : glyphs) {
      if (!b.mark && b.index <= g.index && (base == nullptr || b.index > base->index)) base = &b;
    }
    std::optional<std::pair<double, double>> span;
    if (base != nullptr) span = inkWithin(cr, *base, g.ink.x, g.ink.x + g.ink.w);
    if (span) {
      std::snprintf(buf, sizeof buf, " %.2f %.2f", span->first, span->second);
      out += buf;
    } else {
      out += " - -";
    }
  }
  return out;
}

}  // namespace

// Fontconfig and Pango keep their font caches until the process ends; in a
// sanitizer build that is no leak of this tool's.
extern "C" __attribute__((used)) const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  bool glyphs = false;
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--glyphs") == 0) {
    glyphs = true;
    ++arg;
  }
  const char* bookFont = arg < argc ? argv[arg] : VOSTREL_BOOK_FONT;
  if (FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(bookFont)) ==
      FcFalse) {
    std::cerr << "inkbox: cannot read the book's Arabic face " << bookFont
              << " (the content build makes it)\n";
    return 2;
  }
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (map == nullptr) map = pango_cairo_font_map_new();
  PangoContext* ltr = makeContext(map, PANGO_DIRECTION_LTR);
  PangoContext* rtl = makeContext(map, PANGO_DIRECTION_RTL);
  // outlines are traced on a context that never draws
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  std::string line;
  int lineNo = 0;
  int status = 0;
  while (std::getline(std::cin, line)) {
    ++lineNo;
    std::istringstream in(line);
    std::string face, size, bold, text;
    if (!std::getline(in, face, '\t') || !std::getline(in, size, '\t') ||
        !std::getline(in, bold, '\t')) {
      std::cerr << "inkbox: line " << lineNo << ": expected FACE, SIZE, BOLD and TEXT\n";
      std::cout << (glyphs ? "\n" : "0 0 0 0 0 0\n") << std::flush;
      status = 1;
      continue;
    }
    std::getline(in, text);
    double px = std::atof(size.c_str());
    if (px <= 0) px = 1;
    const bool arabic = face == "arabic";
    PangoLayout* layout = pango_layout_new(arabic ? rtl : ltr);
    pango_layout_set_auto_dir(layout, arabic ? FALSE : TRUE);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, familiesOf(face));
    pango_font_description_set_weight(font, bold == "1" ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (glyphs) {
      std::cout << glyphRecords(layout, text, cr) << '\n' << std::flush;
      g_object_unref(layout);
      continue;
    }
    PangoRectangle ink{}, logical{};
    pango_layout_get_extents(layout, &ink, &logical);
    g_object_unref(layout);
    char out[160];
    std::snprintf(out, sizeof out, "%.2f %.2f %.2f %.2f %.2f %.2f\n", units(ink.x - logical.x),
                  units(ink.y - logical.y), units(ink.width), units(ink.height),
                  units(logical.width), units(logical.height));
    std::cout << out << std::flush;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  g_object_unref(ltr);
  g_object_unref(rtl);
  g_object_unref(map);
  return status;
}
