#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/pixels.h"
#include "vostrel/cairo/cairo_renderer.h"
#include "vostrel/cairo/letterbox.h"
#include "vostrel/png/png.h"

namespace vostrel::render {
namespace {

using format::Align;
using format::ArtDef;
using format::Colour;
using format::FontFace;
using format::ShapeDef;
using format::ShapeType;
using format::TextDef;
using format::VAlign;
using runtime::Bitmap;
using runtime::DrawItem;
using runtime::DrawKind;
using runtime::DrawList;
using runtime::Matrix;

const std::string kSourceDir = VOSTREL_SOURCE_DIR;
const std::string kFixtures = kSourceDir + "/tests/render/fixtures";
const std::string kGolden = kSourceDir + "/tests/render/golden/basic.png";

constexpr std::uint32_t kCream = 0xFFF8E7;

struct Rgb {
  int r, g, b;
};

Rgb pixelAt(const Bitmap& bmp, int x, int y) {
  const std::uint32_t p = bmp.pixels[static_cast<size_t>(y) * bmp.width + x];
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
          static_cast<int>(p & 0xFF)};
}

bool near(Rgb a, std::uint32_t rgb, int tolerance = 3) {
  return std::abs(a.r - static_cast<int>((rgb >> 16) & 0xFF)) <= tolerance &&
         std::abs(a.g - static_cast<int>((rgb >> 8) & 0xFF)) <= tolerance &&
         std::abs(a.b - static_cast<int>(rgb & 0xFF)) <= tolerance;
}

Matrix at(double x, double y, double scale = 1) { return Matrix{scale, 0, 0, scale, x, y}; }

DrawItem shapeItem(const ShapeDef& def, Matrix m, double alpha = 1) {
  DrawItem item;
  item.kind = DrawKind::Shape;
  item.shape = &def;
  item.m = m;
  item.alpha = alpha;
  return item;
}

DrawItem textItem(const TextDef& def, Matrix m, std::uint64_t id) {
  DrawItem item;
  item.kind = DrawKind::Text;
  item.text = &def;
  item.content = def.text;
  item.m = m;
  item.id = id;
  return item;
}

// Definitions of the reference scene; they outlive the draw list that points at them.
struct BasicScene {
  ShapeDef band{ShapeType::RoundRect, {0, 0, 702, 180}, 24, Colour{0x0F766E, 1}, {}, 0};
  ShapeDef tile{ShapeType::RoundRect, {0, 0, 600, 380},    24,
                Colour{0xFFFFFF, 1},  Colour{0xD6CFC2, 1}, 2};
  ShapeDef ring{ShapeType::Ellipse,  {0, 0, 260, 180},    0,
                Colour{0x16A34A, 1}, Colour{0xF59E0B, 1}, 8};
  ShapeDef veil{ShapeType::Ellipse, {0, 0, 200, 200}, 0, Colour{0x1F2937, 1}, {}, 0};
  TextDef caption;
  TextDef syllables;
  TextDef phrase;
  DrawList list;

  BasicScene() {
    caption.box = {0, 0, 702, 180};
    caption.text = "हुरूफ़-ए-मुफ़रदात";
    caption.face = FontFace::Hindi;
    caption.size = 56;
    caption.colour = {0xFFFFFF, 1};

    syllables.box = {0, 0, 600, 190};
    syllables.text = "بَ بِ بُ";
    syllables.face = FontFace::Arabic;
    syllables.size = 96;
    syllables.markColour = Colour{0xC0262D, 1};

    phrase = syllables;
    phrase.box = {0, 190, 600, 190};
    phrase.text = "بِسْمِ ٱللَّهِ";
    phrase.size = 80;

    list.background = kCream;
    list.items.push_back(shapeItem(band, at(24, 24)));
    list.items.push_back(textItem(caption, at(24, 24), 1));
    list.items.push_back(shapeItem(tile, at(75, 260)));
    list.items.push_back(textItem(syllables, at(75, 260), 2));
    list.items.push_back(textItem(phrase, at(75, 260), 3));
    list.items.push_back(shapeItem(ring, at(245, 720)));
    // Half-scale, half-transparent, and clipped to its lower half.
    DrawItem veiled = shapeItem(veil, at(325, 1000, 0.5), 0.5);
    veiled.hasClip = true;
    veiled.clip = {0, 1050, 750, 100};
    list.items.push_back(veiled);
  }
};

// The reference picture may differ from a fresh one by font rasterization
// details only: at most 1% of its pixels may differ by more than 16 in any
// channel (alpha included).
TEST(RenderGolden, BasicSceneMatchesReference) {
  BasicScene scene;
  CairoRenderer renderer(kFixtures);
  Bitmap frame;
  ASSERT_TRUE(renderer.render(scene.list, 375, 667, frame));
  EXPECT_TRUE(renderer.errors().empty()) << renderer.errors().front();

  const char* update = std::getenv("VOSTREL_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::string error;
    ASSERT_TRUE(png::writePng(frame, kGolden, &error)) << error;
    GTEST_SKIP() << "reference picture rewritten";
  }

  Bitmap golden;
  std::string error;
  ASSERT_TRUE(png::readPng(kGolden, golden, &error)) << error;
  ASSERT_EQ(golden.width, frame.width);
  ASSERT_EQ(golden.height, frame.height);
  size_t differing = 0;
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = static_cast<int>((frame.pixels[i] >> shift) & 0xFF);
      const int b = static_cast<int>((golden.pixels[i] >> shift) & 0xFF);
      if (std::abs(a - b) > 16) {
        ++differing;
        break;
      }
    }
  }
  EXPECT_LE(differing, frame.pixels.size() / 100)
      << "pixels differing from the reference; run with VOSTREL_UPDATE_GOLDEN=1 after checking "
         "the new picture by eye";
}

TEST(RenderGolden, MarksTakeTheirOwnColourOnly) {
  // Red pixels appear only where marks are coloured apart.
  auto countRed = [](bool colourMarks) {
    TextDef style;
    style.box = {0, 0, 750, 400};
    style.face = FontFace::Arabic;
    style.size = 160;
    style.text = "بَ بِ بُ";
    if (colourMarks) style.markColour = Colour{0xC0262D, 1};
    DrawList list;
    list.items.push_back(textItem(style, at(0, 0), 7));
    CairoRenderer renderer("");
    Bitmap bmp;
    EXPECT_TRUE(renderer.render(list, 750, 1334, bmp));
    int red = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 750; ++x) {
        const Rgb p = pixelAt(bmp, x, y);
        if (p.r > 150 && p.g < 90 && p.b < 90) ++red;
      }
    }
    return red;
  };
  EXPECT_EQ(countRed(false), 0);
  EXPECT_GT(countRed(true), 200);
}

TEST(MeasureText, LongerTextIsWiderInEveryFace) {
  CairoRenderer renderer("");
  struct Case {
    FontFace face;
    std::string shorter, longer;
  };
  const Case cases[] = {
      {FontFace::Arabic, "بَ", "بَ بِ بُ"},
      {FontFace::Hindi, "ज़बर", "हुरूफ़-ए-मुफ़रदात"},
      {FontFace::Latin, "Vostrel", "Basic Vostrel in Arabic"},
  };
  for (const auto& c : cases) {
    TextDef style;
    style.face = c.face;
    style.size = 40;
    style.box = {0, 0, 50, 50};  // not multiline: the box must not limit the width
    const auto a = renderer.measureText(style, c.shorter);
    const auto b = renderer.measureText(style, c.longer);
    EXPECT_GT(a.width, 0) << c.shorter;
    EXPECT_GT(b.width, a.width) << c.longer;
    EXPECT_GT(b.width, 50) << c.longer;
    EXPECT_NEAR(b.height, a.height, 1) << c.longer;
    // Size is in stage units: twice the font size, about twice the width.
    style.size = 80;
    EXPECT_NEAR(renderer.measureText(style, c.longer).width, 2 * b.width, 0.02 * b.width);
  }
}

TEST(MeasureText, MultilineWrapsToTheBoxWidth) {
  CairoRenderer renderer("");
  TextDef style;
  style.face = FontFace::Latin;
  style.size = 36;
  style.box = {0, 0, 200, 0};
  const std::string text = "the short vowel marks over and under the letters";
  const auto single = renderer.measureText(style, text);
  style.multiline = true;
  const auto wrapped = renderer.measureText(style, text);
  EXPECT_GT(single.width, 200);
  EXPECT_LE(wrapped.width, 200);
  EXPECT_GT(wrapped.height, 2.5 * single.height);
}

TEST(Art, BrokenSvgDrawsNothingAndIsReportedOnce) {
  CairoRenderer renderer(kFixtures);
  ArtDef art{"broken.svg", {100, 100, 400, 400}};
  DrawItem item;
  item.kind = DrawKind::Art;
  item.art = &art;
  DrawList list;
  list.items.push_back(item);
  Bitmap bmp;
  ASSERT_TRUE(renderer.render(list, 375, 667, bmp));
  ASSERT_TRUE(renderer.render(list, 375, 667, bmp));
  for (int y = 0; y < bmp.height; ++y) {
    for (int x = 0; x < bmp.width; ++x) {
      ASSERT_TRUE(near(pixelAt(bmp, x, y), kCream, 0)) << x << "," << y;
    }
  }
  ASSERT_EQ(renderer.errors().size(), 1u);
  EXPECT_NE(renderer.errors()[0].find("broken.svg"), std::string::npos) << renderer.errors()[0];
}

TEST(Art, SvgFillsItsBoxUnderTranslationRotationAndMissingFile) {
  ArtDef square{"square.svg", {0, 0, 100, 100}};
  ArtDef missing{"no-such.svg", {0, 0, 100, 100}};
  CairoRenderer renderer(kFixtures);
  DrawList list;
  DrawItem item;
  item.kind = DrawKind::Art;
  item.art = &square;
  item.m = at(100, 200, 2);  // stage 100..300 x 200..400
  list.items.push_back(item);
  item.m = Matrix{0, 1, -1, 0, 600, 600};  // rotated 90 degrees: stage 500..600 x 600..700
  list.items.push_back(item);
  item.art = &missing;
  item.m = at(100, 900);
  list.items.push_back(item);
  for (int frame = 0; frame < 2; ++frame) {  // the second frame comes from the cache
    Bitmap bmp;
    ASSERT_TRUE(renderer.render(list, 750, 1334, bmp));
    EXPECT_TRUE(near(pixelAt(bmp, 101, 201), 0xC0262D));
    EXPECT_TRUE(near(pixelAt(bmp, 298, 398), 0xC0262D));
    EXPECT_TRUE(near(pixelAt(bmp, 98, 300), kCream));
    EXPECT_TRUE(near(pixelAt(bmp, 302, 300), kCream));
    EXPECT_TRUE(near(pixelAt(bmp, 550, 650), 0xC0262D));
    EXPECT_TRUE(near(pixelAt(bmp, 450, 650), kCream));
    EXPECT_TRUE(near(pixelAt(bmp, 150, 950), kCream));
  }
  ASSERT_EQ(renderer.errors().size(), 1u);
  EXPECT_NE(renderer.errors()[0].find("no-such.svg"), std::string::npos);
}

// Turned art is copied from a picture of it kept while it holds still: one
// that moves by a fraction of a pixel, or changes its turn, is drawn where it
// now is, as by a renderer that never drew it.
TEST(Art, TurnedArtMovedByAFractionIsDrawnWhereItIs) {
  ArtDef square{"square.svg", {0, 0, 100, 100}};
  const double c = std::cos(0.14), s = std::sin(0.14);  // about 8 degrees
  const Matrix places[] = {{c, s, -s, c, 300, 300},
                           {c, s, -s, c, 300.3, 300},
                           {c, s, -s, c, 300.3, 300.7},
                           {1.5 * c, 1.5 * s, -1.5 * s, 1.5 * c, 300.3, 300.7},
                           {c, -s, s, c, 300.3, 300.7}};
  CairoRenderer kept(kFixtures);
  for (const Matrix& m : places) {
    DrawItem item;
    item.kind = DrawKind::Art;
    item.art = &square;
    item.m = m;
    DrawList list;
    list.items.push_back(item);
    CairoRenderer fresh(kFixtures);
    Bitmap got, want;
    ASSERT_TRUE(kept.render(list, 750, 1334, got));
    ASSERT_TRUE(fresh.render(list, 750, 1334, want));
    EXPECT_EQ(got.pixels, want.pixels) << m.tx << ", " << m.ty << ", " << m.b;
    EXPECT_TRUE(near(pixelAt(got, 340, 360), 0xC0262D));  // inside the turned square
  }
}

TEST(Stage, FitsShowAllCentredWithBlackBars) {
  struct Case {
    int w, h;
    double scale, offsetX, offsetY;
  };
  const Case cases[] = {
      {1000, 1000, 1000.0 / 1334, std::round((1000 - 750 * 1000.0 / 1334) / 2), 0},
      {375, 667, 0.5, 0, 0},
      {750, 2000, 1, 0, 333},
  };
  for (const auto& c : cases) {
    const StageFit fit = fitStage(750, 1334, c.w, c.h);
    EXPECT_DOUBLE_EQ(fit.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(fit.offsetX, c.offsetX) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(fit.offsetY, c.offsetY) << c.w << "x" << c.h;
  }
  EXPECT_EQ(fitStage(750, 1334, 1000, 1000).offsetX, 219);

  // Stage items never paint over the bars.
  ShapeDef cover{ShapeType::Rect, {-500, -500, 2000, 2500}, 0, Colour{0x0F766E, 1}, {}, 0};
  DrawList list;
  list.items.push_back(shapeItem(cover, at(0, 0)));
  CairoRenderer renderer("");
  Bitmap bmp;
  ASSERT_TRUE(renderer.render(list, 1000, 1000, bmp));
  EXPECT_TRUE(near(pixelAt(bmp, 217, 500), 0x000000, 0));
  EXPECT_TRUE(near(pixelAt(bmp, 220, 500), 0x0F766E, 0));
  EXPECT_TRUE(near(pixelAt(bmp, 779, 500), 0x0F766E, 0));
  EXPECT_TRUE(near(pixelAt(bmp, 782, 500), 0x000000, 0));
  EXPECT_TRUE(near(pixelAt(bmp, 500, 0), 0x0F766E, 0));
  EXPECT_TRUE(near(pixelAt(bmp, 500, 999), 0x0F766E, 0));
}

// A window's bars carry on the page's edges: above and below a tall window
// the page's top and bottom rows, beside a wide one its side columns. A frame
// that redraws only a change at an edge repaints that edge's bar, and ends
// as a frame drawn whole does.
TEST(Stage, LetterboxBarsCarryThePageEdges) {
  // Draw items point at their shapes: these outlive the lists.
  const ShapeDef teal{ShapeType::Rect, {0, 0, 750, 100}, 0, Colour{0x0F766E, 1}, {}, 0};
  const ShapeDef blue{ShapeType::Rect, {0, 0, 750, 100}, 0, Colour{0x2563EB, 1}, {}, 0};
  const ShapeDef left{ShapeType::Rect, {0, 600, 60, 200}, 0, Colour{0xB45309, 1}, {}, 0};
  auto frameWith = [&](std::uint32_t topColour) {
    DrawList list;
    list.items.push_back(shapeItem(topColour == 0x0F766E ? teal : blue, at(0, 0)));
    list.items.push_back(shapeItem(left, at(0, 0)));
    return list;
  };
  auto fill = [](Bitmap& bmp, const DrawList& list, PixelBox& damage) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(bmp.pixels.data()), CAIRO_FORMAT_ARGB32, bmp.width,
        bmp.height, bmp.width * 4);
    fillLetterbox(s, fitStage(list.stageWidth, list.stageHeight, bmp.width, bmp.height),
                  list.stageWidth, list.stageHeight, damage);
    cairo_surface_destroy(s);
  };
  for (const auto& [w, h] : {std::pair{750, 2000}, std::pair{1001, 667}}) {
    CairoRenderer kept(""), fresh("");
    Bitmap frame, whole;
    PixelBox damage;
    ASSERT_TRUE(kept.renderFrame(frameWith(0x0F766E), w, h, frame, damage));
    fill(frame, frameWith(0x0F766E), damage);
    EXPECT_EQ(damage.w * damage.h, w * h);
    if (w == 750) {
      EXPECT_TRUE(near(pixelAt(frame, 300, 0), 0x0F766E, 0));  // the top bar: the page's top
      EXPECT_TRUE(near(pixelAt(frame, 300, 1999), kCream, 0));
    } else {
      EXPECT_TRUE(near(pixelAt(frame, 0, 350), 0xB45309, 0));  // beside the amber block
      EXPECT_TRUE(near(pixelAt(frame, 0, 100), kCream, 0));
      EXPECT_TRUE(near(pixelAt(frame, 1000, 350), kCream, 0));
    }
    // The top changes colour alone: its bar follows, as in a frame drawn whole.
    ASSERT_TRUE(kept.renderFrame(frameWith(0x2563EB), w, h, frame, damage));
    EXPECT_LT(damage.w * damage.h, w * h);
    fill(frame, frameWith(0x2563EB), damage);
    ASSERT_TRUE(fresh.renderFrame(frameWith(0x2563EB), w, h, whole, damage));
    fill(whole, frameWith(0x2563EB), damage);
    EXPECT_EQ(frame.pixels, whole.pixels) << w << "x" << h;
  }
}

// A picture drawn again is painted over entirely, bars and partly covered
// edge pixels included: it equals a picture drawn fresh.
TEST(Stage, DrawingIntoAUsedPictureLeavesNothingOfIt) {
  ShapeDef band{ShapeType::Rect, {0, 600, 750, 134}, 0, Colour{0x0F766E, 1}, {}, 0};
  DrawList list;
  list.items.push_back(shapeItem(band, at(0, 0)));
  CairoRenderer renderer("");
  for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{1000, 1000}, std::pair{750, 1334}}) {
    Bitmap fresh, used;
    ASSERT_TRUE(renderer.render(list, w, h, fresh));
    used.width = w;
    used.height = h;
    used.pixels.assign(static_cast<size_t>(w) * h, 0xFF00FF00);
    ASSERT_TRUE(renderer.render(list, w, h, used));
    EXPECT_EQ(used.pixels, fresh.pixels) << w << "x" << h;
  }
}

TEST(Stage, DrawsIntoCallersContextAtItsTransformAndRestoresIt) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 1400);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 0, 1);
  cairo_paint(cr);
  cairo_translate(cr, 25, 33);
  cairo_matrix_t before;
  cairo_get_matrix(cr, &before);

  ShapeDef dot{ShapeType::Rect, {0, 0, 10, 10}, 0, Colour{0x0F766E, 1}, {}, 0};
  DrawList list;
  list.items.push_back(shapeItem(dot, at(100, 100)));
  CairoRenderer renderer("");
  ASSERT_TRUE(renderer.render(list, cr, 750, 1334));

  cairo_matrix_t after;
  cairo_get_matrix(cr, &after);
  EXPECT_EQ(after.x0, before.x0);
  EXPECT_EQ(after.y0, before.y0);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
  const int stride = cairo_image_surface_get_stride(surface) / 4;
  auto rgb = [&](int x, int y) { return data[y * stride + x] & 0xFFFFFF; };
  EXPECT_EQ(rgb(10, 10), 0xFF00FFu);  // outside the given rectangle: untouched
  EXPECT_EQ(rgb(26, 34), kCream);
  EXPECT_EQ(rgb(130, 138), 0x0F766Eu);  // stage (105, 105)
  EXPECT_EQ(rgb(790, 1390), 0xFF00FFu);
  cairo_surface_destroy(surface);
}

TEST(Items, AlphaClipAndBitmap) {
  ShapeDef white{ShapeType::Rect, {0, 0, 100, 100}, 0, Colour{0xFFFFFF, 1}, {}, 0};
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->width = 2;
  bitmap->height = 1;
  bitmap->pixels = {0xFFC0262D, 0x80000080};  // opaque red, half-transparent blue (premultiplied)

  DrawList list;
  list.background = 0x000000;
  list.items.push_back(shapeItem(white, at(0, 0), 0.5));
  DrawItem clipped = shapeItem(white, at(200, 0));
  clipped.hasClip = true;
  clipped.clip = {200, 0, 50, 50};
  list.items.push_back(clipped);
  DrawItem picture;
  picture.kind = DrawKind::Bitmap;
  picture.bitmap = bitmap;
  picture.bitmapBox = {0, 0, 200, 100};
  picture.m = at(400, 0);
  list.items.push_back(picture);

  CairoRenderer renderer("");
  Bitmap bmp;
  ASSERT_TRUE(renderer.render(list, 750, 1334, bmp));
  EXPECT_TRUE(near(pixelAt(bmp, 50, 50), 0x808080, 2));
  EXPECT_TRUE(near(pixelAt(bmp, 225, 25), 0xFFFFFF, 0));
  EXPECT_TRUE(near(pixelAt(bmp, 275, 75), 0x000000, 0));
  EXPECT_TRUE(near(pixelAt(bmp, 420, 50), 0xC0262D, 2));
  EXPECT_TRUE(near(pixelAt(bmp, 580, 50), 0x000080, 2));
}

TEST(Items, FlatItemsDrawNothingAndSpoilNothing) {
  // Artwork animates through scale 0 (a pop-in, a card's flip): such an item
  // covers nothing, and the rest of the frame still draws.
  ShapeDef white{ShapeType::Rect, {0, 0, 100, 100}, 0, Colour{0xFFFFFF, 1}, {}, 0};
  const Matrix flats[] = {at(0, 0, 0), Matrix{0, 0, 0, 1, 0, 0}, Matrix{1, 0, 0, 0, 0, 0},
                          Matrix{1, 2, 0.5, 1, 0, 0}};  // the last has rows in line
  for (const Matrix& flat : flats) {
    for (double alpha : {1.0, 0.5}) {
      DrawList list;
      list.background = 0x000000;
      list.items.push_back(shapeItem(white, flat, alpha));
      list.items.push_back(shapeItem(white, at(200, 0)));
      CairoRenderer renderer("");
      Bitmap bmp;
      ASSERT_TRUE(renderer.render(list, 750, 1334, bmp)) << flat.a << " " << alpha;
      EXPECT_TRUE(near(pixelAt(bmp, 250, 50), 0xFFFFFF, 0)) << flat.a << " " << alpha;
      EXPECT_TRUE(near(pixelAt(bmp, 50, 50), 0x000000, 0)) << flat.a << " " << alpha;
    }
  }
}

// An input field 400 x 100 at (100, 100) on teal, holding `text`.
DrawList inputFieldList(const TextDef& field, const std::string& text) {
  DrawList list;
  list.background = 0x0F766E;
  DrawItem item = textItem(field, at(100, 100), 9);
  item.content = text;
  list.items.push_back(item);
  return list;
}

TextDef inputField(Align align, std::uint32_t colour) {
  TextDef field;
  field.box = {0, 0, 400, 100};
  field.face = FontFace::Latin;
  field.size = 40;
  field.input = true;
  field.align = align;
  field.valign = VAlign::Middle;
  field.colour = {colour, 1};
  return field;
}

TEST(Text, FocusedInputShowsBoxAndCaret) {
  const TextDef field = inputField(Align::Left, 0x000000);
  DrawList list = inputFieldList(field, "");
  CairoRenderer renderer("");
  auto darkColumns = [&](bool focused) {
    list.items[0].focused = focused;
    Bitmap bmp;
    EXPECT_TRUE(renderer.render(list, 750, 1334, bmp));
    EXPECT_TRUE(near(pixelAt(bmp, 300, 150), 0xFFFFFF, 0));  // the white field
    EXPECT_TRUE(near(pixelAt(bmp, 50, 150), 0x0F766E, 0));
    int dark = 0;
    for (int x = 104; x < 496; ++x) {
      const Rgb p = pixelAt(bmp, x, 150);
      if (p.r < 60 && p.g < 60 && p.b < 60) ++dark;
    }
    return dark;
  };
  EXPECT_EQ(darkColumns(false), 0);
  EXPECT_GE(darkColumns(true), 2);
}

// A field offered with its whole text selected shows the text on a highlight
// (and no caret): a parent sees that typing replaces the number.
TEST(Text, SelectedInputTextIsHighlighted) {
  const TextDef field = inputField(Align::Center, 0x1F2937);
  DrawList list = inputFieldList(field, "12");
  CairoRenderer renderer(""), kept("");
  Bitmap frame;  // drawn frame after frame, redrawing what changed
  struct Case {
    bool focused, selected;
    bool highlighted;
  };
  for (const Case& c :
       {Case{false, false, false}, Case{true, false, false}, Case{true, true, true}}) {
    list.items[0].focused = c.focused;
    list.items[0].selected = c.selected;
    Bitmap bmp;
    ASSERT_TRUE(renderer.render(list, 750, 1334, bmp));
    int lit = 0;
    for (int y = 110; y < 190; ++y)
      for (int x = 110; x < 490; ++x)
        if (near(pixelAt(bmp, x, y), 0x99F6E4, 8)) ++lit;
    // Behind two digits: a band well over their own width by a line's height.
    EXPECT_EQ(lit > 1000, c.highlighted) << c.focused << c.selected << " lit " << lit;
    // The selection alone changing is a change to redraw.
    PixelBox damage;
    ASSERT_TRUE(kept.renderFrame(list, 750, 1334, frame, damage));
    EXPECT_TRUE(frame.pixels == bmp.pixels) << c.focused << c.selected;
    // Nothing of it outside the field, and the field's edges stay white.
    EXPECT_TRUE(near(pixelAt(bmp, 110, 150), 0xFFFFFF, 0));
    EXPECT_TRUE(near(pixelAt(bmp, 490, 150), 0xFFFFFF, 0));
  }
}

// A text item's layout follows its text, size and scale from frame to frame.
TEST(Text, ChangedTextSizeOrScaleIsLaidOutAgain) {
  TextDef style;  // one style, changed in place as a text field's is
  style.box = {0, 0, 600, 200};
  struct Frame {
    double size;
    const char* text;
    int w, h;
  };
  CairoRenderer kept("");
  for (const Frame& f : {Frame{80, "Go", 750, 1334}, Frame{80, "Stop", 750, 1334},
                         Frame{40, "Stop", 750, 1334}, Frame{40, "Stop", 375, 667}}) {
    style.size = f.size;
    DrawList list;
    DrawItem item = textItem(style, at(50, 50), 7);
    item.content = f.text;
    list.items.push_back(item);
    CairoRenderer fresh("");
    Bitmap want, got;
    ASSERT_TRUE(fresh.render(list, f.w, f.h, want));
    ASSERT_TRUE(kept.render(list, f.w, f.h, got));
    EXPECT_EQ(got.pixels, want.pixels) << f.text << " " << f.size << " " << f.w;
  }
}

// A shape that holds still is copied from a picture of it made once; the
// copy looks as the shape drawn anew, and a shape changed in place, moved
// within a pixel or scaled is drawn anew.
TEST(Items, ShapesThatHoldStillAreCopiedAsTheyWouldBeDrawn) {
  ShapeDef tile{ShapeType::RoundRect, {0, 0, 130, 150},    24,
                Colour{0xFFFFFF, 1},  Colour{0x0F766E, 1}, 6};
  struct Frame {
    const char* what;
    double x, alpha;
    std::uint32_t fill;
    int w, h;
  };
  CairoRenderer kept("");
  for (const Frame& f :
       {Frame{"first", 40.3, 1, 0xFFFFFF, 750, 1334}, Frame{"still", 40.3, 1, 0xFFFFFF, 750, 1334},
        Frame{"faded", 40.3, 0.5, 0xFFFFFF, 750, 1334},
        Frame{"refilled", 40.3, 0.5, 0xC0262D, 750, 1334},
        Frame{"still again", 40.3, 0.5, 0xC0262D, 750, 1334},
        Frame{"moved", 40.6, 0.5, 0xC0262D, 750, 1334},
        Frame{"scaled", 40.6, 0.5, 0xC0262D, 375, 667}}) {
    tile.fill = Colour{f.fill, 1};
    DrawList list;
    list.background = kCream;
    DrawItem item = shapeItem(tile, at(f.x, 60.7), f.alpha);
    item.id = 5;
    list.items.push_back(item);
    CairoRenderer fresh("");
    Bitmap want, got;
    ASSERT_TRUE(fresh.render(list, f.w, f.h, want));
    ASSERT_TRUE(kept.render(list, f.w, f.h, got));
    int worst = 0;
    for (size_t p = 0; p < want.pixels.size(); ++p)
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>((want.pixels[p] >> shift) & 0xFF) -
                                         static_cast<int>((got.pixels[p] >> shift) & 0xFF)));
    EXPECT_LE(worst, 2) << f.what;
  }
}

// A shape moving a pixel or more a frame is its picture copied to the whole
// pixel nearest its place, so a fractional step costs what a whole one does;
// it comes to rest exactly where it is, also when only what changed is
// redrawn. `shown` is where a fresh drawing must put it to match.
TEST(Items, MovingShapesAreCopiedToWholePixelsAndRestExactly) {
  ShapeDef tile{ShapeType::RoundRect, {0, 0, 130, 150},    24,
                Colour{0xFFFFFF, 1},  Colour{0x0F766E, 1}, 6};
  struct Frame {
    const char* what;
    double x, shown;
  };
  CairoRenderer kept("");
  Bitmap got;
  for (const Frame& f : {Frame{"at rest", 40.3, 40.3}, Frame{"still", 40.3, 40.3},
                         Frame{"moved 2.5", 42.8, 43.3}, Frame{"moved 2.5 again", 45.3, 45.3},
                         Frame{"moved 2.25", 47.55, 47.3}, Frame{"rests", 47.55, 47.55},
                         Frame{"still after", 47.55, 47.55}, Frame{"creeps", 47.9, 47.9}}) {
    const auto listAt = [&](double x) {
      DrawList list;
      list.background = kCream;
      DrawItem item = shapeItem(tile, at(x, 60.7));
      item.id = 5;
      list.items.push_back(item);
      return list;
    };
    CairoRenderer fresh("");
    Bitmap want;
    PixelBox damage;
    ASSERT_TRUE(fresh.render(listAt(f.shown), 750, 1334, want));
    ASSERT_TRUE(kept.renderFrame(listAt(f.x), 750, 1334, got, damage));
    int worst = 0;
    for (size_t p = 0; p < want.pixels.size(); ++p)
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>((want.pixels[p] >> shift) & 0xFF) -
                                         static_cast<int>((got.pixels[p] >> shift) & 0xFF)));
    EXPECT_LE(worst, 2) << f.what;
  }
}

// A snapshot (a one-off picture at its own size) between two frames leaves
// the frames' pictures of their shapes alone: after it, frames of a still
// page redraw nothing, and it keeps no pictures of its own shapes, which a
// host drawing only snapshots would hold until many more came.
TEST(Items, SnapshotsLeaveTheFramesShapePicturesAlone) {
  ShapeDef tile{ShapeType::RoundRect, {0, 0, 130, 150},    24,
                Colour{0xFFFFFF, 1},  Colour{0x0F766E, 1}, 6};
  DrawList list;
  list.background = kCream;
  for (std::uint64_t id = 1; id <= 4; ++id) {
    DrawItem item = shapeItem(tile, at(40.3 + 150 * static_cast<double>(id - 1), 60.7));
    item.id = id;
    list.items.push_back(item);
  }
  CairoRenderer r("");
  Bitmap frame;
  PixelBox damage;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.renderFrame(list, 375, 667, frame, damage));
  ASSERT_TRUE(damage.empty());
  for (int i = 0; i < 2; ++i) ASSERT_NE(r.snapshot(list, 750, 1334, 0xFFFFFF), nullptr);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(r.renderFrame(list, 375, 667, frame, damage));
    EXPECT_TRUE(damage.empty()) << "frame " << i << " after the snapshots redrew " << damage.w
                                << " x " << damage.h;
  }
}

// What is written reads back the same: opaque pictures and pictures with
// see-through pixels (premultiplied in memory, straight in the file), also
// when the first see-through pixel comes after whole opaque rows.
TEST(Png, WrittenPicturesReadBackAsTheyWere) {
  const std::string file = ::testing::TempDir() + "vostrel_png_round_trip.png";
  for (const std::vector<std::uint32_t>& pixels :
       {std::vector<std::uint32_t>{0xFFC0262D, 0xFF000000, 0xFFFFFFFF, 0xFF0F766E},
        std::vector<std::uint32_t>{0xFFC0262D, 0x80000080, 0x00000000, 0x40202020},
        std::vector<std::uint32_t>{0xFFC0262D, 0xFF0F766E, 0xFF000000, 0x80000080}}) {
    Bitmap picture;
    picture.width = 2;
    picture.height = 2;
    picture.pixels = pixels;
    std::string error;
    ASSERT_TRUE(png::writePng(picture, file, &error)) << error;
    Bitmap back;
    ASSERT_TRUE(png::readPng(file, back, &error)) << error;
    ASSERT_EQ(back.width, 2);
    ASSERT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, pixels);
  }
  std::string error;
  EXPECT_FALSE(png::writePng(Bitmap{}, file, &error));
  EXPECT_FALSE(error.empty());
}

// A picture handed over whole writes the very file its copy would, whether
// its rows are packed where its pixels lay (opaque: one pixel wide, where a
// row fills its pixel exactly, and wider) or it is see-through.
TEST(Png, PictureHandedOverWritesTheSameFile) {
  const std::string kept = ::testing::TempDir() + "vostrel_png_kept.png";
  const std::string moved = ::testing::TempDir() + "vostrel_png_moved.png";
  auto bytesOf = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    int width, height;
    std::uint32_t see;  // the last pixel
  };
  for (const Case& c : {Case{1, 5, 0xFF102030}, Case{7, 3, 0xFF102030}, Case{3, 2, 0x80000080}}) {
    Bitmap picture;
    picture.width = c.width;
    picture.height = c.height;
    for (int i = 0; i < c.width * c.height; ++i)
      picture.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(i * 0x0A1B2C));
    picture.pixels.back() = c.see;
    std::string error;
    ASSERT_TRUE(png::writePng(picture, kept, &error)) << error;
    ASSERT_TRUE(png::writePng(Bitmap(picture), moved, &error)) << error;
    EXPECT_EQ(bytesOf(moved), bytesOf(kept)) << c.width << " x " << c.height;
  }
}

// A picture is written whole or not at all: one written over another leaves
// no scratch file, and a failed write to a device leaves the device there.
TEST(Png, WritesReplaceWholeAndFailuresRemoveNothing) {
  namespace fs = ::std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "vostrel_png_replace";
  fs::remove_all(dir);
  fs::create_directories(dir);
  Bitmap picture;
  picture.width = picture.height = 2;
  picture.pixels.assign(4, 0xFF0F766E);
  const std::string file = (dir / "shot.png").string();
  std::string error;
  ASSERT_TRUE(png::writePng(picture, file, &error)) << error;
  picture.pixels[0] = 0xFFC0262D;
  ASSERT_TRUE(png::writePng(picture, file, &error)) << error;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
  Bitmap back;
  ASSERT_TRUE(png::readPng(file, back, &error)) << error;
  EXPECT_EQ(back.pixels, picture.pixels);
  fs::remove_all(dir);
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(png::writePng(picture, "/dev/full", &error));
    EXPECT_NE(error.find("/dev/full: "), std::string::npos) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

// A faded item or group looks like its opaque picture laid over the
// background at that opacity: a stroke does not show the fill under it,
// marks do not show their letter's colour, overlapping members of a group do
// not show each other.
TEST(Opacity, FadedItemsAndGroupsAreTheirOpaquePictureBlended) {
  ShapeDef tile{ShapeType::RoundRect, {0, 0, 200, 160},    24,
                Colour{0xFFFFFF, 1},  Colour{0x0F766E, 1}, 12};
  ShapeDef square{ShapeType::Rect, {0, 0, 120, 120}, 0, Colour{0xC0262D, 1}, {}, 0};
  TextDef syllables;
  syllables.box = {0, 0, 300, 160};
  syllables.text = "بَ بِ بُ";
  syllables.face = FontFace::Arabic;
  syllables.size = 96;
  syllables.markColour = Colour{0xC0262D, 1};
  TextDef label;
  label.box = {0, 0, 300, 100};
  label.text = "Go";
  label.size = 60;
  label.background = Colour{0x1F2937, 1};
  label.colour = {0xFFFFFF, 1};

  auto scene = [&](double alpha) {
    DrawList list;
    list.background = kCream;
    list.items.push_back(shapeItem(tile, at(40, 40), alpha));
    list.items.push_back(textItem(syllables, at(300, 40), 1));
    list.items.push_back(textItem(label, at(40, 300), 2));
    DrawItem group;
    group.kind = DrawKind::BeginGroup;
    group.alpha = alpha;
    group.hasClip = true;
    group.clip = {400, 300, 200, 200};
    list.items.push_back(group);
    list.items.push_back(shapeItem(square, at(400, 300)));
    list.items.push_back(shapeItem(square, at(480, 380)));
    DrawItem end;
    end.kind = DrawKind::EndGroup;
    list.items.push_back(end);
    for (size_t i : {1u, 2u}) list.items[i].alpha = alpha;
    return list;
  };
  CairoRenderer renderer("");
  Bitmap opaque, faded;
  ASSERT_TRUE(renderer.render(scene(1), 375, 667, opaque));
  ASSERT_TRUE(renderer.render(scene(0.5), 375, 667, faded));
  int worst = 0, wx = 0, wy = 0;
  for (int y = 0; y < 667; ++y) {
    for (int x = 0; x < 375; ++x) {
      const Rgb o = pixelAt(opaque, x, y), f = pixelAt(faded, x, y);
      const Rgb want{(o.r + 0xFF) / 2, (o.g + 0xF8) / 2, (o.b + 0xE7) / 2};
      const int d =
          std::max({std::abs(f.r - want.r), std::abs(f.g - want.g), std::abs(f.b - want.b)});
      if (d > worst) {
        worst = d;
        wx = x;
        wy = y;
      }
    }
  }
  EXPECT_LE(worst, 2) << "at " << wx << ", " << wy;
}

TEST(Opacity, UnbalancedGroupMarkersLeaveTheFrameWhole) {
  ShapeDef white{ShapeType::Rect, {0, 0, 100, 100}, 0, Colour{0xFFFFFF, 1}, {}, 0};
  DrawList list;
  list.background = 0x000000;
  DrawItem end;
  end.kind = DrawKind::EndGroup;
  list.items.push_back(end);  // a stray end is ignored
  DrawItem group;
  group.kind = DrawKind::BeginGroup;
  group.alpha = 0.5;
  group.hasClip = true;
  group.clip = {0, 0, 100, 100};
  list.items.push_back(group);
  list.items.push_back(shapeItem(white, at(0, 0)));  // the group never ends
  CairoRenderer renderer("");
  Bitmap bmp;
  ASSERT_TRUE(renderer.render(list, 750, 1334, bmp));
  EXPECT_TRUE(near(pixelAt(bmp, 50, 50), 0x808080, 2));
  EXPECT_TRUE(near(pixelAt(bmp, 150, 50), 0x000000, 0));
}

// A frame drawn as what changed since the last one matches the frame drawn
// whole, for changes made in place behind the same pointers as well; an
// unchanged list draws nothing, and a forgotten frame is drawn whole.
TEST(Frames, ChangesInPlaceAreRedrawnAndNothingElse) {
  BasicScene scene;
  struct Change {
    const char* what;
    std::function<void(BasicScene&)> apply;
    bool changes;
  };
  const std::vector<Change> changes = {
      {"nothing", [](BasicScene&) {}, false},
      {"a text style's colour",
       [](BasicScene& s) {
         s.caption.colour = {0xF59E0B, 1};
       },
       true},
      {"a shape's fill",
       [](BasicScene& s) {
         s.ring.fill = Colour{0x0F766E, 1};
       },
       true},
      {"a text's content", [](BasicScene& s) { s.list.items[4].content = "بَ"; }, true},
      {"an item moved", [](BasicScene& s) { s.list.items[5].m.tx += 200; }, true},
      {"an item gone", [](BasicScene& s) { s.list.items.erase(s.list.items.begin() + 2); }, true},
  };
  CairoRenderer whole(""), kept("");
  Bitmap want, got;
  PixelBox damage;
  // Two frames of the same list: the second copies the shapes from their pictures.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(whole.render(scene.list, 375, 667, want));
    ASSERT_TRUE(kept.renderFrame(scene.list, 375, 667, got, damage));
    if (i == 0) {
      EXPECT_EQ(damage.w * damage.h, 375 * 667) << "the first frame is drawn whole";
    }
  }
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply(scene);
    ASSERT_TRUE(whole.render(scene.list, 375, 667, want));
    ASSERT_TRUE(kept.renderFrame(scene.list, 375, 667, got, damage));
    EXPECT_EQ(damage.empty(), !c.changes);
    EXPECT_LT(damage.w * damage.h, 375 * 667 / 2) << "only the change is drawn";
    EXPECT_TRUE(want.pixels == got.pixels);
  }
  kept.forgetFrame();
  ASSERT_TRUE(kept.renderFrame(scene.list, 375, 667, got, damage));
  EXPECT_EQ(damage.w * damage.h, 375 * 667);
}

// A ring moving frame after frame over a page of tiles that stays the same:
// the tiles are copied from a picture kept of them, and each frame is still
// the frame drawn whole.
TEST(Frames, ARingMovingOverStillTilesMatchesWholeFrames) {
  ShapeDef tile{ShapeType::RoundRect, {0, 0, 200, 160},    24,
                Colour{0xFFFFFF, 1},  Colour{0xD6CFC2, 1}, 2};
  ShapeDef ring{ShapeType::Ellipse, {-90, -90, 180, 180}, 0, {}, Colour{0xC0262D, 1}, 8};
  TextDef syllable;
  syllable.box = {0, 0, 200, 160};
  syllable.text = "بَ";
  syllable.face = FontFace::Arabic;
  syllable.size = 80;
  syllable.markColour = Colour{0xC0262D, 1};
  DrawList list;
  list.background = kCream;
  for (int i = 0; i < 12; ++i) {
    const int column = i % 3, row = i / 3;
    const Matrix m = at(40 + column * 230, 100 + row * 190);
    list.items.push_back(shapeItem(tile, m));
    list.items.back().id = 10 + i;
    list.items.push_back(textItem(syllable, m, 30 + i));
  }
  list.items.push_back(shapeItem(ring, at(140, 180)));
  list.items.back().id = 99;
  CairoRenderer whole(""), kept("");
  Bitmap want, got;
  PixelBox damage;
  for (int frame = 0; frame < 12; ++frame) {
    SCOPED_TRACE(frame);
    const double scale = 1 + 0.03 * (frame % 4);
    const int step = frame / 4;  // the ring moves on every fourth frame
    list.items.back().m = Matrix{scale, 0, 0, scale, 140.0 + 230 * step, 180.3};
    ASSERT_TRUE(whole.render(list, 540, 960, want));
    ASSERT_TRUE(kept.renderFrame(list, 540, 960, got, damage));
    if (frame > 1) {  // the first frame is drawn whole; in the second the tiles turn to pictures
      EXPECT_LT(damage.w * damage.h, 540 * 960 / 4);
    }
    EXPECT_TRUE(want.pixels == got.pixels);
  }
}

// A page of tiles scrolled under a bar, within its mask, as a finger moves
// it: while it moves its frames are copied from a picture of it, each pixel
// within one pixel's distance of the frame drawn whole; a tile that changes
// while it moves, or the page coming to rest, is drawn exactly again.
TEST(Motion, AScrolledPageIsCopiedFromItsPictureAndRestsExactly) {
  ShapeDef tile{ShapeType::RoundRect, {0, 0, 200, 160},    24,
                Colour{0xFFFFFF, 1},  Colour{0xD6CFC2, 1}, 2};
  ShapeDef lit = tile;
  lit.fill = Colour{0xFDE68A, 1};
  ShapeDef bar{ShapeType::Rect, {0, 0, 750, 120}, 0, Colour{0x0F766E, 1}, {}, 0};
  TextDef syllable;
  syllable.box = {0, 0, 200, 160};
  syllable.text = "بَ";
  syllable.face = FontFace::Arabic;
  syllable.size = 80;
  syllable.markColour = Colour{0xC0262D, 1};
  const auto pageAt = [&](double scroll, bool lighted) {
    DrawList list;
    list.background = kCream;
    for (int i = 0; i < 18; ++i) {
      const int column = i % 3, row = i / 3;  // whole numbers
      const Matrix m = at(40 + column * 230, 150 + row * 190 + scroll);
      list.items.push_back(shapeItem(i == 4 && lighted ? lit : tile, m));
      list.items.push_back(textItem(syllable, m, 100 + i));
      for (size_t k : {list.items.size() - 2, list.items.size() - 1}) {
        list.items[k].hasClip = true;
        list.items[k].clip = {0, 120, 750, 1214};
      }
      list.items[list.items.size() - 2].id = 10 + i;
    }
    list.items.push_back(shapeItem(bar, at(0, 0)));
    list.items.back().id = 1;
    return list;
  };
  struct Frame {
    const char* what;
    double scroll;
    bool lighted, layered;
  };
  CairoRenderer kept("");
  Bitmap got;
  for (const Frame& f :
       {Frame{"at rest", 0, false, false}, Frame{"moved 7.3", -7.3, false, true},
        Frame{"moved 9.45", -16.75, false, true}, Frame{"moved 0.4", -17.15, false, true},
        Frame{"a tile lit while moving", -30.6, true, false}, Frame{"moving on", -52.1, true, true},
        Frame{"moved back", -40.35, true, true}, Frame{"jump a", -8.5, true, true},
        Frame{"jump b", 27.75, true, true}, Frame{"jump c", 20.1, true, true},
        Frame{"jump d", 3.3, true, true}, Frame{"jump e", -40.35, true, true},
        Frame{"rests", -40.35, true, false}, Frame{"still", -40.35, true, false}}) {
    SCOPED_TRACE(f.what);
    const DrawList list = pageAt(f.scroll, f.lighted);
    CairoRenderer fresh("");
    Bitmap want;
    PixelBox damage;
    ASSERT_TRUE(fresh.render(list, 750, 1334, want));
    ASSERT_TRUE(kept.renderFrame(list, 750, 1334, got, damage));
    EXPECT_EQ(kept.showedMotionLayer(), f.layered);
    EXPECT_EQ(testing::pixelsBeyondAPixel(want, got, testing::kMovingFrameLevels), 0u);
    if (!f.layered) {
      EXPECT_LE(testing::worstChannelDifference(want, got), 2) << "drawn exactly";
    }
  }
}

// A page about to be shown, prepared while idle from its preview (items
// without ids): its first frame takes the layouts and pictures made ahead
// and is the frame drawn without them; the next frame of the still page
// draws nothing. What is prepared stays bounded, and a round that no
// longer asks for it drops it.
TEST(Prepare, APreparedPageDrawsAsItWouldAndTakesWhatWasMade) {
  ShapeDef tile{ShapeType::RoundRect, {0, 0, 200, 160},    24,
                Colour{0xFFFFFF, 1},  Colour{0xD6CFC2, 1}, 2};
  const std::vector<std::string> words = {"بَ", "تِ", "ثُ", "جَ", "حِ", "خُ"};
  std::vector<TextDef> styles(words.size());
  DrawList page, preview;
  page.background = preview.background = kCream;
  for (size_t i = 0; i < words.size(); ++i) {
    styles[i].box = {0, 0, 200, 160};
    styles[i].text = words[i];
    styles[i].face = FontFace::Arabic;
    styles[i].size = 80;
    const size_t column = i % 3, row = i / 3;  // whole numbers
    const Matrix m =
        at(40.5 + static_cast<double>(column * 230), 100.25 + static_cast<double>(row * 190));
    page.items.push_back(shapeItem(tile, m));
    page.items.back().id = 10 + i;
    page.items.push_back(textItem(styles[i], m, 30 + i));
  }
  for (DrawItem item : page.items) {
    item.id = 0;
    preview.items.push_back(item);
  }
  CairoRenderer fresh(""), prepared("");
  prepared.prepare(preview, 750, 1334);
  int rounds = 0;
  while (prepared.prepareSome(3)) ++rounds;
  EXPECT_EQ(rounds, 3) << "twelve items, three at a time";
  EXPECT_EQ(prepared.preparedCount(), words.size() + 1)
      << "six layouts, one picture of the tiles (all at one fraction of a pixel)";
  Bitmap want, got;
  PixelBox damage;
  ASSERT_TRUE(fresh.render(page, 750, 1334, want));
  ASSERT_TRUE(prepared.renderFrame(page, 750, 1334, got, damage));
  EXPECT_TRUE(want.pixels == got.pixels);
  EXPECT_EQ(prepared.preparedCount(), 1u) << "the layouts were taken; the picture is shared";
  ASSERT_TRUE(prepared.renderFrame(page, 750, 1334, got, damage));
  EXPECT_TRUE(damage.empty()) << "new shapes were pictured at once, not again in the next frame";

  prepared.prepare(DrawList{}, 750, 1334);
  EXPECT_FALSE(prepared.prepareSome(3));
  EXPECT_EQ(prepared.preparedCount(), 0u);

  // Many texts: no more layouts than the bound.
  std::vector<TextDef> many(CairoRenderer::kMaxPreparedLayouts + 40, styles[0]);
  DrawList crowd;
  for (size_t i = 0; i < many.size(); ++i) {
    many[i].text = std::to_string(i);
    crowd.items.push_back(textItem(many[i], at(10, 10), 0));
  }
  prepared.prepare(crowd, 750, 1334);
  while (prepared.prepareSome(100)) {
  }
  EXPECT_EQ(prepared.preparedCount(), CairoRenderer::kMaxPreparedLayouts);
}

}  // namespace
}  // namespace vostrel::render
