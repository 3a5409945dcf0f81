// Opacity in the draw list: a faded container whose things to draw overlap
// becomes one group over their extents; one whose things stand apart passes
// its opacity down to them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_library.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::testing {
namespace {

using runtime::DrawKind;
using runtime::DrawList;

// "scene" holds "outer", a clip with square `a` at (0, 0) and square `b`
// 100 units wide; the test places `b` and fades what it likes.
constexpr const char* kScene = R"({
  "symbols": {
    "sq": {"kind": "shape", "box": [0, 0, 100, 100], "fill": "#336699"},
    "pair": {"kind": "clip", "children": [
      {"name": "a", "symbol": "sq"}, {"name": "b", "symbol": "sq"}]},
    "scene": {"kind": "clip", "children": [
      {"name": "outer", "symbol": "pair"}, {"name": "top", "symbol": "sq", "x": 600}]}
  }
})";

struct Scene {
  runtime::Runtime rt{makeLibrary(kScene)};
  runtime::MovieClip* root = rt.start("scene");
  runtime::DisplayObject* outer = runtime::findPath(root, "outer");
  runtime::DisplayObject* b = runtime::findPath(root, "outer.b");
};

std::string kinds(const DrawList& list) {
  std::string s;
  for (const auto& it : list.items) {
    s += it.kind == DrawKind::BeginGroup ? "(" : it.kind == DrawKind::EndGroup ? ")" : "s";
  }
  return s;
}

TEST(DrawListGroups, OverlappingItemsOfAFadedClipFormOneGroupOverTheirExtents) {
  Scene s;
  s.b->setX(50);
  s.outer->setX(10);
  s.outer->setAlpha(0.5);
  const DrawList list = s.rt.drawList();
  ASSERT_EQ(kinds(list), "(ss)s");
  const auto& group = list.items[0];
  EXPECT_DOUBLE_EQ(group.alpha, 0.5);
  EXPECT_TRUE(group.hasClip);
  EXPECT_DOUBLE_EQ(group.clip.x, 10);
  EXPECT_DOUBLE_EQ(group.clip.w, 150);
  EXPECT_DOUBLE_EQ(group.clip.h, 100);
  // Inside the group the items are opaque; the layer carries the fade.
  EXPECT_DOUBLE_EQ(list.items[1].alpha, 1);
  EXPECT_DOUBLE_EQ(list.items[2].alpha, 1);
  EXPECT_DOUBLE_EQ(list.items[4].alpha, 1);
}

TEST(DrawListGroups, ItemsApartOrAloneTakeTheFadeThemselves) {
  struct Case {
    const char* name;
    double bx;
    bool bVisible;
  };
  for (const Case c : {Case{"apart", 100, true}, Case{"alone", 50, false}}) {
    Scene s;
    s.b->setX(c.bx);  // touching edges do not overlap
    s.b->setVisible(c.bVisible);
    s.outer->setAlpha(0.5);
    const DrawList list = s.rt.drawList();
    EXPECT_EQ(kinds(list), c.bVisible ? "sss" : "ss") << c.name;
    EXPECT_DOUBLE_EQ(list.items[0].alpha, 0.5) << c.name;
    EXPECT_DOUBLE_EQ(list.items.back().alpha, 1) << c.name;
  }
}

TEST(DrawListGroups, NestedFadesMultiplyOnlyUpToTheirGroup) {
  Scene s;
  s.b->setX(50);
  s.b->setAlpha(0.5);  // a leaf's own fade stays in the item
  s.outer->setAlpha(0.8);
  s.root->setAlpha(0.5);  // the root's items overlap nothing: no group
  const DrawList list = s.rt.drawList();
  ASSERT_EQ(kinds(list), "(ss)s");
  EXPECT_DOUBLE_EQ(list.items[0].alpha, 0.4);  // the group carries the root's fade
  EXPECT_DOUBLE_EQ(list.items[1].alpha, 1);
  EXPECT_DOUBLE_EQ(list.items[2].alpha, 0.5);
  EXPECT_DOUBLE_EQ(list.items[4].alpha, 0.5);
}

TEST(DrawListGroups, AGroupOverlappingItsSiblingNestsInTheOuterGroup) {
  Scene s;
  s.b->setX(50);
  s.outer->setAlpha(0.5);
  s.root->setAlpha(0.5);
  runtime::findPath(s.root, "top")->setX(120);  // over the inner group's extents
  const DrawList list = s.rt.drawList();
  ASSERT_EQ(kinds(list), "((ss)s)");
  EXPECT_DOUBLE_EQ(list.items[0].alpha, 0.5);
  EXPECT_DOUBLE_EQ(list.items[1].alpha, 0.5);
  EXPECT_DOUBLE_EQ(list.items[0].clip.w, 220);
}

// A page not yet shown, as its timeline places things: the book's second
// frame holds a scaled text, a clip of two squares (at its first frame) and
// a square far off the stage.
constexpr const char* kBook = R"({
  "symbols": {
    "sq": {"kind": "shape", "box": [0, 0, 100, 100], "fill": "#336699"},
    "word": {"kind": "text", "box": [0, 0, 200, 60], "text": "بَ"},
    "pair": {"kind": "clip", "frames": 2, "children": [
      {"name": "a", "symbol": "sq", "from": 1, "to": 2},
      {"name": "b", "symbol": "sq", "x": 120, "from": 1, "to": 1},
      {"name": "c", "symbol": "word", "from": 2, "to": 2}]},
    "book": {"kind": "clip", "frames": 2, "children": [
      {"name": "first", "symbol": "sq", "from": 1, "to": 1},
      {"name": "word", "symbol": "word", "x": 100, "y": 50, "scale": 2, "from": 2, "to": 2},
      {"name": "pair", "symbol": "pair", "x": 10, "y": 300, "from": 2, "to": 2},
      {"name": "far", "symbol": "sq", "x": 2000, "from": 2, "to": 2}]},
    "scene": {"kind": "clip", "children": [{"name": "book", "symbol": "book", "y": 7}]}
  }
})";

TEST(PreviewFrame, ListsWhatAFrameWouldDrawWithoutMakingIt) {
  runtime::Runtime rt{makeLibrary(kBook)};
  runtime::MovieClip* root = rt.start("scene");
  auto* book = dynamic_cast<runtime::MovieClip*>(runtime::findPath(root, "book"));
  ASSERT_NE(book, nullptr);
  book->stop();
  const int children = book->numChildren();
  const DrawList list = rt.previewFrame(*book, 2);
  ASSERT_EQ(list.items.size(), 3u) << "the text and the pair's two squares; not the far square";
  const auto& word = list.items[0];
  EXPECT_EQ(word.kind, DrawKind::Text);
  EXPECT_EQ(word.content, "بَ");
  EXPECT_DOUBLE_EQ(word.m.a, 2);
  EXPECT_DOUBLE_EQ(word.m.tx, 100);
  EXPECT_DOUBLE_EQ(word.m.ty, 57) << "under the book's own place";
  EXPECT_EQ(list.items[1].kind, DrawKind::Shape);
  EXPECT_DOUBLE_EQ(list.items[2].m.tx, 130);
  EXPECT_DOUBLE_EQ(list.items[2].m.ty, 307);
  for (const auto& item : list.items) EXPECT_EQ(item.id, 0u);
  EXPECT_EQ(book->currentFrame(), 1) << "nothing was entered";
  EXPECT_EQ(book->numChildren(), children) << "nothing was made";
  EXPECT_TRUE(rt.previewFrame(*book, 0).items.empty());
  EXPECT_TRUE(rt.previewFrame(*book, 3).items.empty());
}

}  // namespace
}  // namespace vostrel::testing
