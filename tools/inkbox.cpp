// Measures text as the renderer lays it out: "vostrel-inkbox [ARABIC_FONT]"
// reads one query a line on standard input, "FACE<TAB>SIZE<TAB>BOLD<TAB>TEXT"
// (FACE arabic, hindi or latin; BOLD 0 or 1), and writes one answer a line on
// standard output, "INK_X INK_Y INK_W INK_H LOGICAL_W LOGICAL_H" in stage
// units: the ink rectangle of every glyph, vowel marks included, relative to
// the top-left corner of the line box. The content build places tiles' texts
// by these figures, and the content validator checks that no ink leaves its
// tile or touches a neighbour. Arabic is measured in the book's own face (the
// file the content build makes, or ARABIC_FONT), as the renderer draws it;
// without it the tool refuses to measure, since another face's marks sit
// elsewhere.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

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

}  // namespace

// Fontconfig and Pango keep their font caches until the process ends; in a
// sanitizer build that is no leak of this tool's.
extern "C" __attribute__((used)) const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  const char* bookFont = argc > 1 ? argv[1] : VOSTREL_BOOK_FONT;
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
      std::cout << "0 0 0 0 0 0\n";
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
    PangoRectangle ink{}, logical{};
    pango_layout_get_extents(layout, &ink, &logical);
    g_object_unref(layout);
    auto u = [](int v) { return static_cast<double>(v) / PANGO_SCALE; };
    char out[160];
    std::snprintf(out, sizeof out, "%.2f %.2f %.2f %.2f %.2f %.2f\n", u(ink.x - logical.x),
                  u(ink.y - logical.y), u(ink.width), u(ink.height), u(logical.width),
                  u(logical.height));
    std::cout << out;
  }
  g_object_unref(ltr);
  g_object_unref(rtl);
  g_object_unref(map);
  return status;
}
