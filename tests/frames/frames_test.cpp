// Frames drawn one after another, redrawing only what changed, against the
// same frames drawn whole: the book opening (a fade), a page turn, the ring
// pulsing over a tile, the first page scrolled by a finger, the next page
// scrolled, and a row read aloud with the ring moving from tile to tile.
// Every frame must be the same to the last bit, but for those from one that
// shows a moving page from its kept picture until the page settles: their
// pixels are within a pixel's distance of the whole frame's
// (support/pixels.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/pixels.h"
#include "vostrel/app/app.h"
#include "vostrel/cairo/cairo_renderer.h"
#include "vostrel/fakes/fakes.h"

namespace vostrel {
namespace {

using render::CairoRenderer;
using render::PixelBox;

struct Book {
  std::unique_ptr<runtime::Runtime> rt;
  std::unique_ptr<fakes::FakePlatform> platform;
  std::unique_ptr<CairoRenderer> measurer;

  void start() {
    auto loaded = format::loadLibraryDir(VOSTREL_CONTENT_DIR);
    ASSERT_TRUE(loaded.ok()) << "the compiled book at " << VOSTREL_CONTENT_DIR;
    rt = std::make_unique<runtime::Runtime>(loaded.library);
    platform = std::make_unique<fakes::FakePlatform>(&rt->log(), VOSTREL_CONTENT_DIR);
    measurer = std::make_unique<CairoRenderer>(VOSTREL_CONTENT_DIR);
    rt->attach({.renderer = measurer.get(), .services = &platform->services()});
    app::registerClasses(*rt);
    ASSERT_NE(app::startApp(*rt), nullptr);
    rt->advance(100);
  }
  void tap(const std::string& path) {
    auto* o = runtime::findPath(rt->root(), path);
    ASSERT_NE(o, nullptr) << path;
    double x, y;
    o->stageCentre(x, y);
    rt->pointerDown(x, y);
    rt->pointerUp(x, y);
  }
};

// One step of the story: what it does before the frames, and how many
// frames of 33 ms follow.
struct Step {
  const char* what;
  std::function<void(Book&)> act;
  int frames;
};

struct Counts {
  int partial = 0;  // frames that drew less than the whole picture
  int none = 0;     // frames that drew nothing
  int moving = 0;   // frames that showed a moving page from its picture
};

Counts playStory(int width, int height) {
  Book book;
  book.start();
  CairoRenderer whole(VOSTREL_CONTENT_DIR), kept(VOSTREL_CONTENT_DIR);
  whole.setRetainLayers(false);
  runtime::Bitmap want, got;
  double x = 0, y = 0;
  const std::vector<Step> story = {
      {"title", [](Book&) {}, 3},
      {"the book opens, fading in", [](Book& b) { b.tap("btnPlay"); }, 40},
      {"the first page", [](Book& b) { b.tap("mcCon.clip.mcChaptersBtn.btn1"); }, 20},
      {"a finger scrolls it, nothing on it moving",
       [&](Book& b) {
         x = 375;
         y = 900;
         b.rt->pointerDown(x, y);
       },
       1},
      {"... moving", [&](Book& b) { b.rt->pointerMove(x, y -= 43.5); }, 1},
      {"... moving back", [&](Book& b) { b.rt->pointerMove(x, y += 61.25); }, 1},
      {"... let go", [&](Book& b) { b.rt->pointerUp(x, y); }, 30},
      {"the ring on a tile", [](Book& b) { b.tap("mcCon.clip.pad.mcBtnCon.btn2"); }, 45},
      {"a finger scrolls the page",
       [&](Book& b) {
         runtime::findPath(b.rt->root(), "mcCon.clip.pad.mcBtnCon.btn7")->stageCentre(x, y);
         b.rt->pointerDown(x, y);
       },
       1},
      {"... moving", [&](Book& b) { b.rt->pointerMove(x, y -= 37); }, 1},
      {"... moving", [&](Book& b) { b.rt->pointerMove(x, y -= 51.5); }, 1},
      {"... moving", [&](Book& b) { b.rt->pointerMove(x, y -= 80); }, 1},
      {"... let go", [&](Book& b) { b.rt->pointerUp(x, y); }, 30},
      {"the next page", [](Book& b) { b.tap("btnNext"); }, 30},
      {"a finger scrolls the next page, under its fixed text",
       [&](Book& b) {
         x = 375;
         y = 900;
         b.rt->pointerDown(x, y);
       },
       1},
      {"... moving", [&](Book& b) { b.rt->pointerMove(x, y -= 43.5); }, 1},
      {"... moving", [&](Book& b) { b.rt->pointerMove(x, y -= 61); }, 1},
      {"... let go", [&](Book& b) { b.rt->pointerUp(x, y); }, 30},
      {"a page of rows", [](Book& b) { b.rt->root()->clip("mcCon")->gotoAndStop(12); }, 10},
      {"a row read aloud, the ring going from tile to tile",
       [](Book& b) { b.tap("mcCon.clip.pad.btnRow1_2"); }, 120},
      {"the page dialog opens over the row being read", [](Book& b) { b.tap("btnPage"); }, 30},
  };
  Counts counts;
  int frame = 0;
  bool approximate = false;
  for (const Step& step : story) {
    step.act(book);
    for (int i = 0; i < step.frames; ++i, ++frame) {
      book.rt->advance(33);
      const runtime::DrawList list = book.rt->drawList();
      PixelBox damage;
      EXPECT_TRUE(whole.render(list, width, height, want));
      EXPECT_TRUE(kept.renderFrame(list, width, height, got, damage));
      if (damage.empty())
        ++counts.none;
      else if (damage.w < width || damage.h < height)
        ++counts.partial;
      // From a frame that shows a moving page from its picture until the
      // page has settled (a frame that draws nothing), the two renderers
      // place the moving shapes' pictures up to a pixel apart.
      if (kept.showedMotionLayer()) approximate = true;
      if (damage.empty()) approximate = false;
      if (approximate) {
        counts.moving += kept.showedMotionLayer() ? 1 : 0;
        EXPECT_TRUE(testing::movingFrameMatches(want, got))
            << width << " x " << height << ", " << step.what << ", frame " << frame << ": "
            << testing::pixelsBeyondAPixel(want, got, testing::kMovingFrameLevels)
            << " pixels stray";
        continue;
      }
      size_t differ = 0, first = 0;
      for (size_t p = 0; p < want.pixels.size(); ++p)
        if (want.pixels[p] != got.pixels[p] && differ++ == 0) first = p;
      if (differ > 0) {
        ADD_FAILURE() << width << " x " << height << ", " << step.what << ", frame " << frame
                      << ": " << differ << " pixels differ, the first at " << first % width << ", "
                      << first / width << " (damage " << damage.x << ", " << damage.y << ", "
                      << damage.w << " x " << damage.h << ")";
        return counts;
      }
    }
  }
  return counts;
}

TEST(Frames, RedrawingWhatChangedGivesTheWholeFrame) {
  for (const auto& [w, h] : {std::pair{750, 1334}, std::pair{540, 960}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const Counts counts = playStory(w, h);
    // The ring's pulse and the settled pages draw little or nothing.
    EXPECT_GT(counts.partial, 10);
    EXPECT_GT(counts.none, 5);
    // A page scrolled with nothing on it moving is copied from its picture;
    // with the ring pulsing on it, or over text that stays, it is drawn.
    EXPECT_GT(counts.moving, 10);
  }
}

}  // namespace
}  // namespace vostrel
