// Which items of a frame form a moving page, and how its picture follows it
// by whole pixels: the decision every renderer shares.
#include "vostrel/runtime/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vostrel::runtime {
namespace {

// One item of two frames: where it was and is, whether it changed in more
// than its place, its clip (moving with it when it has one) and its ink in
// pixels (of the later frame).
struct Item {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool changed = false;
  bool clipped = false;
  PixelBox box;
};

struct Table : MotionFrames {
  std::vector<Item> items;
  format::Rect clipRect{0, 100, 750, 1000};
  size_t count() const override { return items.size(); }
  bool same(size_t i) override {
    const Item& t = items[i];
    return !t.changed && t.x0 == t.x1 && t.y0 == t.y1;
  }
  double movedX(size_t i) override { return items[i].x1 - items[i].x0; }
  double movedY(size_t i) override { return items[i].y1 - items[i].y0; }
  bool movedBy(size_t i, double dx, double dy) override {
    return !items[i].changed && std::abs(movedX(i) - dx) <= kSameStep &&
           std::abs(movedY(i) - dy) <= kSameStep;
  }
  bool clip(size_t i, format::Rect& out) override {
    out = clipRect;
    return items[i].clipped;
  }
  PixelBox box(size_t i) override { return items[i].box; }
};

// A backdrop outside the page's clip, ten tiles scrolled by `dy`, then a bar
// over the top that stays.
Table scrolledPage(double dy) {
  Table t;
  t.items.push_back({0, 0, 0, 0, false, false, PixelBox{0, 0, 750, 90}});
  for (int k = 0; k < 10; ++k) {
    const double y = 150.0 + 100 * k;
    t.items.push_back({40, y, 40, y + dy, false, true, PixelBox{40, 150 + 100 * k, 200, 90}});
  }
  t.items.push_back({0, 0, 0, 0, false, false, PixelBox{0, 0, 750, 100}});
  return t;
}

TEST(Motion, FindsTheRunOfAScrolledPageAndRefusesWhatWouldShowWrong) {
  const StageFit fit{1, 0, 0};
  struct Case {
    const char* what;
    void (*change)(Table&);
    bool found;
  };
  const Case cases[] = {
      {"a page scrolled over nothing", [](Table&) {}, true},
      {"the bar above changing beside it", [](Table& t) { t.items.back().changed = true; }, true},
      {"a tile lit while it moves", [](Table& t) { t.items[10].changed = true; }, false},
      {"something below reaching into the clip",
       [](Table& t) {
         t.items[0].box = PixelBox{0, 0, 750, 101};
       },
       false},
      {"a tile leaving the clip's run",
       [](Table& t) {
         for (size_t k = 4; k < 11; ++k) t.items[k].clipped = false;
       },
       false},
      {"nothing but the bar changed",
       [](Table& t) {
         for (Item& i : t.items) i.y1 = i.y0;
         t.items.back().changed = true;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table t = scrolledPage(-7.5);
    c.change(t);
    const auto run = findMotionRun(t, fit, 750, 1334, 8);
    ASSERT_EQ(run.has_value(), c.found);
    if (!run) continue;
    EXPECT_EQ(run->begin, 1u);
    EXPECT_EQ(run->end, 11u);
    EXPECT_EQ(run->dy, -7.5);
    EXPECT_EQ(run->region.y, 100);
    EXPECT_EQ(run->region.h, 1000);
  }
  // A step of more than a quarter of the clip's pixels uncovers more than
  // the picture saves.
  Table far = scrolledPage(-260);
  EXPECT_FALSE(findMotionRun(far, fit, 750, 1334, 8));
  Table near = scrolledPage(-240);
  EXPECT_TRUE(findMotionRun(near, fit, 750, 1334, 8));
}

TEST(Motion, APictureFollowsItsRunByWholePixelsWithinHalfAPixel) {
  MotionLag lag;
  int moved = 0;
  for (int k = 1; k <= 10; ++k) {
    const PixelShift s = followRun(lag, 0, -0.4, 3);  // 1.2 pixels a step
    moved += s.y;
    EXPECT_EQ(s.x, 0);
    EXPECT_LE(std::abs(lag.y * 3), 0.5);
    EXPECT_NEAR(moved * 1.0 + lag.y * 3, -1.2 * k, 1e-9);
  }
  const PixelBox region{10, 100, 300, 500};
  const EnteringBands down = enteringBands(region, {0, 4});
  EXPECT_EQ(down.rows.y, 100);
  EXPECT_EQ(down.rows.h, 4);
  EXPECT_TRUE(down.columns.empty());
  const EnteringBands left = enteringBands(region, {-6, -2});
  EXPECT_EQ(left.rows.y, 598);
  EXPECT_EQ(left.columns.x, 304);
  EXPECT_EQ(left.columns.w, 6);
}

}  // namespace
}  // namespace vostrel::runtime
