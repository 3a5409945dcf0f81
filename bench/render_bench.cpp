// Frame times of the cairo renderer on a busy page: 40 white tiles, each
// with a vowelled Arabic syllable (marks coloured apart) and a Hindi caption;
// steady, scrolling, and with a ring pulsing over one tile, drawn whole or
// as what changed since the last frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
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

  // Rebuilds the draw list with the tile group moved down by `scrollY`, and
  // with a ring over the thirteenth tile at `ringScale` when it is set.
  void layout(double scrollY, double ringScale = 0) {
    list.items.clear();
    std::uint64_t id = 1;
    for (int i = 0; i < kColumns * kRows; ++i) {
      const double x = 24 + (i % kColumns) * (kTileW + kGap);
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
      ringItem.m = Matrix{ringScale, 0, 0, ringScale, x, y + scrollY};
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

void BM_TilePageScrolling(benchmark::State& state) {
  TilePage page;
  vostrel::render::CairoRenderer renderer("");
  Bitmap frame;
  renderer.render(page.list, 750, 1334, frame);
  int step = 0;
  for (auto _ : state) {
    // A scroll of 2.5 units a frame, back and forth over 200 units.
    const int phase = step++ % 160;
    page.layout(-2.5 * (phase < 80 ? phase : 160 - phase));
    renderer.render(page.list, 750, 1334, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_TilePageScrolling)->Unit(benchmark::kMillisecond);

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
