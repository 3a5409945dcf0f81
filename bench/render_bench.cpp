// Frame times of the cairo renderer on a busy page: 40 white tiles, each
// with a vowelled Arabic syllable (marks coloured apart) and a Hindi caption;
// steady, scrolling, turning, and with a ring pulsing over one tile, drawn
// whole, as what changed since the last frame, or with a moving page copied
// from its kept picture; beside them, the scroll drawn by plain cairo and
// Pango.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vostrel/cairo/cairo_renderer.h"

namespace {

using vostrel::format::Colour;
using vostrel::format::FontFace;
using vostrel::format::ShapeDef;
using vostrel::format::ShapeType;
using vostrel::format::TextDef;
using vostrel::runtime::Bitmap;
using vostrel::runtime::DrawItem;
using vostrel::runtime::DrawKind;
using vostrel::runtime::DrawList;
using vostrel::runtime::Matrix;

constexpr int kColumns = 5;
constexpr int kRows = 8;
constexpr double kTileW = 130, kTileH = 150, kGap = 12;

const std::array<const char*, 10> kSyllables = {"بَ", "بِ", "بُ", "تَ", "جِ", "حُ", "سَ", "شِ", "عُ", "قَ"};
const std::array<const char*, 10> kCaptions = {"बे", "बे",   "बे",   "ते",  "जीम",
                                               "हे", "सीन", "शीन", "ऐन", "क़ाफ़"};

// A page of tiles; the definitions live here so the draw list may point at them.
struct TilePage {
  ShapeDef tile{ShapeType::RoundRect, {0, 0, kTileW, kTileH}, 24,
                Colour{0xFFFFFF, 1},  Colour{0xD6CFC2, 1},    2};
  ShapeDef bar{ShapeType::Rect, {0, 0, 750, 110}, 0, Colour{0x0F766E, 1}, {}, 0};
  ShapeDef ring{ShapeType::Ellipse, {-80, -80, 160, 160}, 0, {}, Colour{0xC0262D, 1}, 8};
  std::vector<TextDef> syllables;
  std::vector<TextDef> captions;
  DrawList list;
  size_t firstTileItem = 0;

  TilePage() {
    syllables.reserve(static_cast<size_t>(kColumns) * kRows);
    captions.reserve(static_cast<size_t>(kColumns) * kRows);
    for (int i = 0; i < kColumns * kRows; ++i) {
      TextDef syllable;
      syllable.box = {0, 0, kTileW, 100};
      syllable.face = FontFace::Arabic;
      syllable.size = 64;
      syllable.markColour = Colour{0xC0262D, 1};
      syllable.text = kSyllables[i % kSyllables.size()];
      syllables.push_back(syllable);
      TextDef caption;
      caption.box = {0, 100, kTileW, 44};
      caption.face = FontFace::Hindi;
      caption.size = 30;
      caption.text = kCaptions[i % kCaptions.size()];
      captions.push_back(caption);
    }
    layout(0);
  }

  // Rebuilds the draw list with the tile group moved down by `scrollY` and
  // right by `shiftX`, and with a ring over the thirteenth tile at
  // `ringScale` when it is set.
  void layout(double scrollY, double ringScale = 0, double shiftX = 0) {
    list.items.clear();
    std::uint64_t id = 1;
    for (int i = 0; i < kColumns * kRows; ++i) {
      const double x = 24 + (i % kColumns) * (kTileW + kGap) + shiftX;
      const int row = i / kColumns;
      const double y = 130 + row * (kTileH + kGap) + scrollY;
      const Matrix m{1, 0, 0, 1, x, y};
      DrawItem tileItem;
      tileItem.kind = DrawKind::Shape;
      tileItem.shape = &tile;
      tileItem.m = m;
      tileItem.id = id++;
      list.items.push_back(tileItem);
      for (const TextDef* text : {&syllables[i], &captions[i]}) {
        DrawItem textItem;
        textItem.kind = DrawKind::Text;
        textItem.text = text;
        textItem.content = text->text;
        textItem.m = m;
        textItem.id = id++;
        list.items.push_back(textItem);
      }
    }
    if (ringScale > 0) {
      DrawItem ringItem;
      ringItem.kind = DrawKind::Shape;
      ringItem.shape = &ring;
      const double x = 24 + 2 * (kTileW + kGap) + kTileW / 2, y = 130 + 2 * (kTileH + kGap) + 75;
      ringItem.m = Matrix{ringScale, 0, 0, ringScale, x + shiftX, y + scrollY};
      ringItem.id = id++;
      list.items.push_back(ringItem);
    }
    DrawItem barItem;
    barItem.kind = DrawKind::Shape;
    barItem.shape = &bar;
    barItem.id = id++;
    list.items.push_back(barItem);
  }
};

void BM_TilePageSteady(benchmark::State& state) {
  TilePage page;
  vostrel::render::CairoRenderer renderer("");
  Bitmap frame;
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  renderer.render(page.list, w, h, frame);  // warm the caches
  for (auto _ : state) {
    renderer.render(page.list, w, h, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_TilePageSteady)->Args({750, 1334})->Args({375, 667})->Unit(benchmark::kMillisecond);

// Draws the page as the next frame: whole with render when `changedOnly` is
// false, else only what changed since the last frame with renderFrame;
// adds the drawn share of the frame to `drawn`.
void drawNext(vostrel::render::CairoRenderer& renderer, const TilePage& page, bool changedOnly,
              int w, int h, Bitmap& frame, double& drawn) {
  if (changedOnly) {
    vostrel::render::PixelBox damage;
    renderer.renderFrame(page.list, w, h, frame, damage);
    drawn += static_cast<double>(damage.w) * damage.h / (static_cast<double>(w) * h);
  } else {
    renderer.render(page.list, w, h, frame);
    drawn += 1;
  }
  benchmark::DoNotOptimize(frame.pixels.data());
}

// Moves the page frame after frame, `layoutAt(page, step)` laying out each
// step, and draws each frame; range(0) 0 draws the whole frame, 1 only what
// changed since the last frame, 2 the same with the moving page copied from
// its kept picture; range(1) and range(2) are the frame's size.
template <typename LayoutAt>
void runMotion(benchmark::State& state, LayoutAt layoutAt) {
  TilePage page;
  vostrel::render::CairoRenderer renderer("");
  renderer.setMotionLayers(state.range(0) == 2);
  Bitmap frame;
  const bool changedOnly = state.range(0) >= 1;
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  double drawn = 0;
  drawNext(renderer, page, changedOnly, w, h, frame, drawn);
  int step = 0;
  drawn = 0;
  for (auto _ : state) {
    layoutAt(page, step++);
    drawNext(renderer, page, changedOnly, w, h, frame, drawn);
  }
  state.counters["drawn%"] = 100 * drawn / static_cast<double>(step);
}

// A scroll of 2.5 units a frame, back and forth over 200 units.
void BM_TilePageScrolling(benchmark::State& state) {
  runMotion(state, [](TilePage& page, int step) {
    const int phase = step % 160;
    page.layout(-2.5 * (phase < 80 ? phase : 160 - phase));
  });
}
BENCHMARK(BM_TilePageScrolling)
    ->ArgNames({"changed", "w", "h"})
    ->Args({0, 750, 1334})
    ->Args({1, 750, 1334})
    ->Args({2, 750, 1334})
    ->Args({0, 1080, 1920})
    ->Args({1, 1080, 1920})
    ->Args({2, 1080, 1920})
    ->Unit(benchmark::kMillisecond);

// A page turn: the tiles slide out to the left over 12 frames along an
// ease-out curve, then the next page's tiles slide in from the right, the
// bar holding still.
void BM_TilePageTurn(benchmark::State& state) {
  runMotion(state, [](TilePage& page, int step) {
    const int phase = step % 24;
    const double t = static_cast<double>(phase % 12 + 1) / 12;
    const double eased = 1 - (1 - t) * (1 - t);
    page.layout(0, 0, phase < 12 ? -750 * eased : 750 * (1 - eased));
  });
}
BENCHMARK(BM_TilePageTurn)
    ->ArgNames({"changed", "w", "h"})
    ->Args({0, 750, 1334})
    ->Args({1, 750, 1334})
    ->Args({2, 750, 1334})
    ->Args({0, 1080, 1920})
    ->Args({1, 1080, 1920})
    ->Args({2, 1080, 1920})
    ->Unit(benchmark::kMillisecond);

// The peer for the frames above: the same tiles scrolled the same way and
// drawn by plain cairo and Pango, as a program without a renderer of its
// own would (layouts made once, every frame drawn whole).
void BM_TilePagePlainCairo(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  const double scale = std::min(w / 750.0, h / 1334.0);
  std::vector<PangoLayout*> syllables, captions;
  PangoFontDescription* arabic = pango_font_description_from_string("Amiri 64px");
  PangoFontDescription* hindi = pango_font_description_from_string("Noto Sans Devanagari 30px");
  for (int i = 0; i < kColumns * kRows; ++i) {
    for (auto [list, font, text] :
         {std::tuple{&syllables, arabic, kSyllables[i % kSyllables.size()]},
          std::tuple{&captions, hindi, kCaptions[i % kCaptions.size()]}}) {
      PangoLayout* layout = pango_cairo_create_layout(cr);
      pango_layout_set_font_description(layout, font);
      pango_layout_set_text(layout, text, -1);
      list->push_back(layout);
    }
  }
  int step = 0;
  for (auto _ : state) {
    const int phase = step++ % 160;
    const double scrollY = -2.5 * (phase < 80 ? phase : 160 - phase);
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, 1, 0.97, 0.9);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    for (int i = 0; i < kColumns * kRows; ++i) {
      const double x = 24 + (i % kColumns) * (kTileW + kGap);
      const int row = i / kColumns;
      const double y = 130 + row * (kTileH + kGap) + scrollY;
      cairo_new_sub_path(cr);
      const double r = 24;
      cairo_arc(cr, x + kTileW - r, y + r, r, -M_PI / 2, 0);
      cairo_arc(cr, x + kTileW - r, y + kTileH - r, r, 0, M_PI / 2);
      cairo_arc(cr, x + r, y + kTileH - r, r, M_PI / 2, M_PI);
      cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0.84, 0.81, 0.76);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      for (auto [layout, top] : {std::pair{syllables[i], 0.0}, std::pair{captions[i], 100.0}}) {
        int lw = 0, lh = 0;
        pango_layout_get_pixel_size(layout, &lw, &lh);
        cairo_move_to(cr, x + (kTileW - lw) / 2, y + top);
        pango_cairo_show_layout(cr, layout);
      }
    }
    cairo_set_source_rgb(cr, 0.06, 0.46, 0.43);
    cairo_rectangle(cr, 0, 0, 750, 110);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  for (PangoLayout* layout : syllables) g_object_unref(layout);
  for (PangoLayout* layout : captions) g_object_unref(layout);
  pango_font_description_free(arabic);
  pango_font_description_free(hindi);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_TilePagePlainCairo)
    ->ArgNames({"w", "h"})
    ->Args({750, 1334})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond);

// The ring pulsing over a tile (its scale going 1 to 1.1 and back over 20
// frames) while the rest holds still; range(0) 1 draws only what changed
// since the last frame, 0 the whole frame.
void BM_TilePageRing(benchmark::State& state) {
  TilePage page;
  vostrel::render::CairoRenderer renderer("");
  Bitmap frame;
  vostrel::render::PixelBox damage;
  const bool changedOnly = state.range(0) == 1;
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  int step = 0;
  double damaged = 0;
  for (auto _ : state) {
    const int phase = step++ % 20;
    page.layout(0, 1 + 0.01 * (phase < 10 ? phase : 20 - phase));
    if (changedOnly) {
      renderer.renderFrame(page.list, w, h, frame, damage);
      damaged += static_cast<double>(damage.w) * damage.h / (static_cast<double>(w) * h);
    } else {
      renderer.render(page.list, w, h, frame);
    }
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  if (changedOnly) state.counters["drawn%"] = 100 * damaged / static_cast<double>(step);
}
BENCHMARK(BM_TilePageRing)
    ->ArgNames({"changed", "w", "h"})
    ->Args({0, 750, 1334})
    ->Args({1, 750, 1334})
    ->Args({0, 1080, 1920})
    ->Args({1, 1080, 1920})
    ->Unit(benchmark::kMillisecond);

}  // namespace
