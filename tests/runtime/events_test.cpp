// Event dispatch, hit testing and the pointer events raised from input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/lookup.h"
#include "test_library.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::testing {
namespace {

using runtime::DisplayObject;
using runtime::Event;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Cards a and b side by side, a button, a hidden card, a card with an
// overlay on top of it, and a holder with a card inside, over a backdrop.
constexpr const char* kScene = R"({
  "frameRate": 10,
  "symbols": {
    "bg": {"kind": "shape", "box": [0, 0, 750, 1334]},
    "sq": {"kind": "shape", "box": [0, 0, 100, 100]},
    "label": {"kind": "text", "box": [0, 0, 100, 100], "text": "go"},
    "card": {"kind": "clip", "children": [{"name": "face", "symbol": "sq"}]},
    "btn": {"kind": "clip", "button": true, "children": [
      {"name": "face", "symbol": "sq"}, {"name": "caption", "symbol": "label"}]},
    "holder": {"kind": "clip", "children": [{"name": "inner", "symbol": "card", "x": 10}]},
    "scene": {"kind": "clip", "children": [
      {"name": "bg", "symbol": "bg"},
      {"name": "a", "symbol": "card"},
      {"name": "b", "symbol": "card", "x": 200},
      {"name": "btn", "symbol": "btn", "x": 400},
      {"name": "hidden", "symbol": "card", "y": 200, "visible": false},
      {"name": "under", "symbol": "card", "y": 400},
      {"name": "over", "symbol": "card", "x": 50, "y": 450},
      {"name": "holder", "symbol": "holder", "y": 600}]}
  }})";

class Events : public ::testing::Test {
 protected:
  Events() : h(kScene) { scene = h.rt.start("scene"); }

  DisplayObject* at(const std::string& path) { return runtime::findPath(scene, path); }
  template <class T>
  T& get(const std::string& path) {
    return vostrel::testing::findAs<T>(scene, path);
  }
  // Names the object for messages: its instance name, or what it is.
  std::string nameOf(const DisplayObject* o) {
    if (o == &h.rt.stage()) return "<stage>";
    if (o == scene) return "<scene>";
    return o ? o->name() : "<null>";
  }
  // Records "<type> <target> @<current target>" for events of `type` on `o`.
  void record(DisplayObject* o, const char* type) {
    o->on(type, [this](Event& e) {
      got.push_back(e.type + " " + nameOf(e.target) + " @" + nameOf(e.currentTarget));
    });
  }
  void tap(double x0, double y0, double x1, double y1) {
    h.rt.pointerDown(x0, y0);
    h.rt.pointerUp(x1, y1);
  }

  Harness h;
  runtime::MovieClip* scene = nullptr;
  Log got;
};

TEST_F(Events, HitTestFindsTopmostObjectThatTakesInput) {
  struct Case {
    double x, y;
    const char* target;
    const char* why;
  } cases[] = {
      {50, 50, "a", "a card"},
      {250, 50, "b", "its neighbour"},
      {450, 50, "btn", "a button takes the tap, not its shape or caption"},
      {50, 250, "<scene>", "a hidden card takes nothing: the backdrop's clip does"},
      {25, 425, "under", "a card"},
      {75, 475, "over", "the overlay on top of it"},
      {15, 650, "inner", "the innermost clip"},
      {700, 1300, "<scene>", "the backdrop's clip"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(nameOf(h.rt.hitTest(c.x, c.y)), c.target) << c.x << "," << c.y << ": " << c.why;

  // An overlay that takes no input, itself or through its children, lets the
  // card below take the tap.
  auto* over = &get<runtime::MovieClip>("over");
  over->setMouseEnabled(false);
  over->setMouseChildren(false);
  EXPECT_EQ(nameOf(h.rt.hitTest(75, 475)), "under");
  over->setMouseEnabled(true);
  over->setMouseChildren(true);

  at("bg")->setVisible(false);
  EXPECT_EQ(nameOf(h.rt.hitTest(700, 1300)), "<stage>");
  at("holder")->setVisible(false);  // hides its children too
  EXPECT_EQ(nameOf(h.rt.hitTest(15, 650)), "<stage>");
}

TEST_F(Events, CustomEventsBubbleOnlyWhenAsked) {
  DisplayObject* inner = at("holder.inner");
  for (DisplayObject* o : {inner, at("holder"), static_cast<DisplayObject*>(scene),
                           static_cast<DisplayObject*>(&h.rt.stage())})
    record(o, "ping");

  inner->dispatchEvent(Event("ping", /*bubbles=*/true));
  EXPECT_THAT(got, ElementsAre("ping inner @inner", "ping inner @holder", "ping inner @<scene>",
                               "ping inner @<stage>"));
  got.clear();
  inner->dispatchEvent(Event("ping"));
  EXPECT_THAT(got, ElementsAre("ping inner @inner"));

  got.clear();
  at("holder")->on("ping", [](Event& e) { e.stopPropagation(); });
  inner->dispatchEvent(Event("ping", true));
  EXPECT_THAT(got, ElementsAre("ping inner @inner", "ping inner @holder"));
}

TEST_F(Events, ListenersRemovedByHandleOrByTheirOwnersEnd) {
  DisplayObject* a = at("a");
  int first = 0, second = 0, owned = 0, once = 0;
  auto id = a->on("ping", [&](Event&) { ++first; });
  a->on("ping", [&](Event&) { ++second; });
  h.rt.stage().on(
      "ping", [&](Event&) { ++owned; }, at("b"));
  runtime::ListenerId self = 0;
  self = a->on("ping", [&](Event&) {
    ++once;
    a->off(self);
  });

  a->dispatchEvent(Event("ping", true));
  a->off(id);
  a->dispatchEvent(Event("ping", true));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(owned, 2);

  at("b")->destroy();
  a->dispatchEvent(Event("ping", true));
  EXPECT_EQ(owned, 2);
  EXPECT_FALSE(h.rt.stage().hasListener("ping"));
}

TEST_F(Events, HandlerThatDestroysItsTargetStopsFurtherDelivery) {
  DisplayObject* a = at("a");
  auto hold = a->self();  // the test reads it after its parent let it go
  int later = 0;
  a->on("ping", [&](Event& e) { e.currentTarget->destroy(); });
  a->on("ping", [&](Event&) { ++later; });
  a->dispatchEvent(Event("ping"));
  EXPECT_EQ(later, 0);
  EXPECT_TRUE(a->destroyed());
}

TEST_F(Events, TapAndClickNeedPressAndReleaseOnTheSameObject) {
  for (DisplayObject* o : {at("a"), at("b"), static_cast<DisplayObject*>(scene)}) {
    record(o, runtime::events::kTap);
    record(o, runtime::events::kClick);
  }
  tap(50, 50, 60, 60);
  EXPECT_THAT(got, ElementsAre("tap a @a", "tap a @<scene>", "click a @a", "click a @<scene>"));

  got.clear();
  tap(50, 50, 250, 50);  // released over b
  EXPECT_THAT(got, IsEmpty());
  tap(250, 50, 700, 1300);  // released over the backdrop
  EXPECT_THAT(got, IsEmpty());

  // A move alone and a release without a press raise nothing either.
  h.rt.pointerMove(50, 50);
  h.rt.pointerUp(50, 50);
  EXPECT_THAT(got, IsEmpty());
}

TEST_F(Events, ButtonTakesTheTapAsAWhole) {
  DisplayObject* btn = at("btn");
  record(btn, runtime::events::kTap);
  tap(410, 10, 490, 90);  // pressed on the face, released over the caption
  EXPECT_THAT(got, ElementsAre("tap btn @btn"));
}

TEST_F(Events, StageHearsPointerEventsEverywhere) {
  for (const char* type :
       {runtime::events::kPress, runtime::events::kMove, runtime::events::kRelease})
    record(&h.rt.stage(), type);
  // A release handler that destroys its own target does not keep the
  // release from the stage, and no tap follows.
  at("a")->on(runtime::events::kRelease, [](Event& e) { e.target->destroy(); });
  record(at("a"), runtime::events::kTap);

  h.rt.pointerMove(700, 1300);
  tap(450, 50, 450, 50);
  tap(50, 50, 50, 50);
  EXPECT_THAT(got, ElementsAre("move <scene> @<stage>", "press btn @<stage>",
                               "release btn @<stage>", "press a @<stage>", "release a @<stage>"));
}

// In single-touch mode only the primary finger reaches the stage, and a
// second finger down cancels its press: one release flagged as cancelled,
// no tap, and nothing from either finger until both have lifted. In the
// other mode every finger reaches the stage.
TEST_F(Events, SingleTouchPassesOnlyThePrimaryFinger) {
  std::vector<bool> cancelled;
  for (const char* type :
       {runtime::events::kPress, runtime::events::kMove, runtime::events::kRelease})
    record(&h.rt.stage(), type);
  h.rt.stage().on(runtime::events::kRelease,
                  [&](Event& e) { cancelled.push_back(e.pointerCancelled); });
  record(at("a"), runtime::events::kTap);

  h.rt.setSingleTouch(true);
  EXPECT_TRUE(h.rt.touchDown(1, 50, 50));
  EXPECT_TRUE(h.rt.touchUp(1, 55, 50));
  EXPECT_THAT(got, ElementsAre("press a @<stage>", "release a @<stage>", "tap a @a"));

  got.clear();
  EXPECT_TRUE(h.rt.touchDown(1, 50, 50));
  EXPECT_TRUE(h.rt.touchMove(1, 60, 50));
  EXPECT_FALSE(h.rt.touchDown(2, 250, 50));  // a pinch begins: the press ends where it was
  EXPECT_FALSE(h.rt.touchDown(2, 250, 50));  // a repeated down changes nothing
  EXPECT_FALSE(h.rt.touchMove(1, 10, 50));
  EXPECT_FALSE(h.rt.touchMove(2, 300, 50));
  EXPECT_FALSE(h.rt.touchUp(1, 10, 50));
  EXPECT_FALSE(h.rt.touchDown(3, 50, 50));  // finger 2 still down: still the pinch
  EXPECT_FALSE(h.rt.touchUp(3, 50, 50));
  EXPECT_FALSE(h.rt.touchUp(2, 300, 50));
  EXPECT_EQ(h.rt.touchesDown(), 0);
  EXPECT_THAT(got, ElementsAre("press a @<stage>", "move a @<stage>", "release a @<stage>"));

  got.clear();
  EXPECT_TRUE(h.rt.touchDown(2, 250, 50));  // all lifted: the next finger is the primary one
  EXPECT_TRUE(h.rt.touchUp(2, 250, 50));
  EXPECT_FALSE(h.rt.touchUp(7, 250, 50));  // a finger never down passes nothing
  EXPECT_THAT(got, ElementsAre("press b @<stage>", "release b @<stage>"));
  EXPECT_THAT(cancelled, ElementsAre(false, true, false));

  got.clear();
  h.rt.setSingleTouch(false);
  EXPECT_TRUE(h.rt.touchDown(1, 50, 50));
  EXPECT_TRUE(h.rt.touchDown(2, 250, 50));
  EXPECT_TRUE(h.rt.touchUp(2, 250, 50));
  EXPECT_TRUE(h.rt.touchUp(1, 50, 50));
  EXPECT_THAT(got, ElementsAre("press a @<stage>", "press b @<stage>", "release b @<stage>",
                               "release a @<stage>"));
}

// The controls a screen reader is given: what acts on a tap or a release,
// shown and not covered, named by its data or its texts; a surface holding
// controls is not one itself, and a drag handle or a nameless icon is none.
TEST(TapTargets, ListsTheNamedControlsAFingerReaches) {
  Harness h(R"({
    "frameRate": 10,
    "symbols": {
      "sq": {"kind": "shape", "box": [0, 0, 100, 100]},
      "caption": {"kind": "text", "box": [0, 0, 100, 40], "text": " बे "},
      "arabic": {"kind": "text", "box": [0, 50, 100, 40], "text": "بَ"},
      "plain": {"kind": "clip", "children": [{"symbol": "sq"}]},
      "named": {"kind": "clip", "data": {"label": "शुरू करें"}, "children": [{"symbol": "sq"}]},
      "ring": {"kind": "shape", "box": [-10, -10, 120, 120]},
      "tile": {"kind": "clip", "button": true, "hit": [0, 0, 100, 100], "children": [
        {"symbol": "ring"}, {"symbol": "sq"}, {"symbol": "arabic"}, {"symbol": "caption"}]},
      "panel": {"kind": "clip", "children": [
        {"symbol": "sq"}, {"name": "inner", "symbol": "named", "x": 10, "scaleX": 0.5}]},
      "scene": {"kind": "clip", "children": [
        {"name": "play", "symbol": "named"},
        {"name": "tile", "symbol": "tile", "x": 200},
        {"name": "icon", "symbol": "plain", "x": 400},
        {"name": "covered", "symbol": "named", "y": 200},
        {"name": "cover", "symbol": "plain", "y": 200},
        {"name": "hidden", "symbol": "named", "y": 400, "visible": false},
        {"name": "drag", "symbol": "named", "x": 200, "y": 400},
        {"name": "panel", "symbol": "panel", "y": 600}]}
    }})");
  runtime::MovieClip* scene = h.rt.start("scene");
  int taps = 0;
  auto count = [&](Event&) { ++taps; };
  for (const char* name : {"play", "icon", "covered", "hidden", "panel.inner"})
    runtime::findPath(scene, name)->on(runtime::events::kTap, count);
  runtime::findPath(scene, "tile")->on(runtime::events::kRelease, count);
  runtime::findPath(scene, "panel")->on(runtime::events::kRelease, [](Event&) {});
  runtime::findPath(scene, "drag")->on(runtime::events::kPress, [](Event&) {});

  std::vector<runtime::TapTarget> targets = h.rt.tapTargets();
  std::vector<std::string> labels;
  labels.reserve(targets.size());
  for (const auto& t : targets) labels.push_back(t.label);
  EXPECT_THAT(labels, ElementsAre("शुरू करें", "بَ बे", "शुरू करें"));
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[2].object.lock().get(), runtime::findPath(scene, "panel.inner"));
  EXPECT_DOUBLE_EQ(targets[2].bounds.x, 10);
  EXPECT_DOUBLE_EQ(targets[2].bounds.w, 50);
  EXPECT_DOUBLE_EQ(targets[2].bounds.y, 600);
  EXPECT_DOUBLE_EQ(targets[1].bounds.w, 100);  // its hit area, not its ring

  // A target is operated as a finger would: through the pointer's path.
  for (const auto& t : targets) EXPECT_TRUE(h.rt.tapIfReachable(t.object.lock().get()));
  EXPECT_EQ(taps, 3);
  runtime::findPath(scene, "cover")->setVisible(false);
  EXPECT_EQ(h.rt.tapTargets().size(), 4u);  // uncovered, it is reached
}

// A bar squashed to nothing (a progress fill at 0) covers no point: it must
// not take the presses meant for a field or a button far from it.
TEST(HitTest, AnObjectScaledToNothingCoversNoPoint) {
  Harness h(R"({
    "frameRate": 10,
    "symbols": {
      "sq": {"kind": "shape", "box": [0, 0, 100, 100]},
      "box": {"kind": "clip", "children": [{"symbol": "sq"}]},
      "scene": {"kind": "clip", "children": [
        {"name": "below", "symbol": "box"},
        {"name": "flat", "symbol": "box", "x": 300, "scaleX": 0},
        {"name": "hitFlat", "symbol": "flatHit", "x": 300, "y": 300, "scaleY": 0}]},
      "flatHit": {"kind": "clip", "button": true, "hit": [0, 0, 100, 100], "children": [
        {"symbol": "sq"}]}
    }})");
  runtime::MovieClip* scene = h.rt.start("scene");
  EXPECT_EQ(h.rt.hitTest(50, 50), runtime::findPath(scene, "below"));
  EXPECT_EQ(h.rt.hitTest(350, 50), &h.rt.stage());
  EXPECT_EQ(h.rt.hitTest(350, 350), &h.rt.stage());
}

TEST_F(Events, TapHandlerThatDestroysTargetGetsNoClick) {
  DisplayObject* a = at("a");
  auto hold = a->self();
  int clicks = 0;
  a->on(runtime::events::kTap, [](Event& e) { e.target->destroy(); });
  h.rt.stage().on(runtime::events::kClick, [&](Event&) { ++clicks; });
  tap(50, 50, 50, 50);
  EXPECT_TRUE(a->destroyed());
  EXPECT_EQ(clicks, 0);
}

// A button and an input field for digits (three at most), which a dialog
// holds; the dialog can be hidden.
constexpr const char* kFieldScene = R"({
  "frameRate": 10,
  "symbols": {
    "sq": {"kind": "shape", "box": [0, 0, 100, 100]},
    "btn": {"kind": "clip", "button": true, "children": [{"symbol": "sq"}]},
    "field": {"kind": "text", "box": [0, 0, 200, 60], "text": "", "input": true,
              "restrict": "0-9", "maxChars": 3},
    "dialog": {"kind": "clip", "children": [{"name": "txt", "symbol": "field", "x": 300,
                                             "y": 500}]},
    "scene": {"kind": "clip", "children": [
      {"name": "btn", "symbol": "btn", "x": 100, "y": 100},
      {"name": "dialog", "symbol": "dialog"}]}
  }})";

class TextFocus : public ::testing::Test {
 protected:
  TextFocus() : h(kFieldScene) {
    scene = h.rt.start("scene");
    field = static_cast<runtime::TextField*>(runtime::findPath(scene, "dialog.txt"));
    for (const char* type :
         {runtime::events::kChange, runtime::events::kEnter, runtime::events::kCancel})
      field->on(type, [this](Event& e) { got.push_back(e.type + " " + field->text()); });
  }
  void press(double x, double y) {
    h.rt.pointerDown(x, y);
    h.rt.pointerUp(x, y);
  }
  Harness h;
  runtime::MovieClip* scene = nullptr;
  runtime::TextField* field = nullptr;
  Log got;
};

// A press on the field focuses it and the press's one hit test names it; a
// press elsewhere leaves it; typing follows the field's restriction and
// length; keys do nothing without a focused field.
TEST_F(TextFocus, PressFocusesTypingEditsAndAPressElsewhereLeaves) {
  EXPECT_FALSE(h.rt.typeText("5"));
  EXPECT_FALSE(h.rt.submit());
  EXPECT_EQ(field->text(), "");

  EXPECT_EQ(h.rt.pointerDown(350, 520), field);
  h.rt.pointerUp(350, 520);
  EXPECT_EQ(h.rt.focusedField(), field);
  EXPECT_TRUE(field->focused());
  h.rt.typeText("1");
  h.rt.typeText("x");  // refused by the restriction: no change
  h.rt.typeText("23");
  h.rt.typeText("4");  // beyond three digits: no change
  EXPECT_EQ(field->text(), "123");
  h.rt.deleteChar();
  EXPECT_TRUE(h.rt.submit());
  EXPECT_THAT(got, ElementsAre("change 1", "change 123", "change 12", "enter 12"));

  press(150, 150);  // on the button
  EXPECT_EQ(h.rt.focusedField(), nullptr);
  EXPECT_FALSE(field->focused());
  EXPECT_FALSE(h.rt.typeText("9"));
  EXPECT_EQ(field->text(), "12");
}

// The app offers the field with its old text selected: what is typed
// replaces it, and a delete takes all of it. Cancel raises the field's
// cancel event and leaves it.
TEST_F(TextFocus, AnOfferedFieldReplacesItsSelectionAndCancelLeavesIt) {
  field->setText("42");
  field->selectAll();
  const auto before = h.rt.focusChanges();
  h.rt.focus(field);
  EXPECT_GT(h.rt.focusChanges(), before);
  h.rt.typeText("7");
  EXPECT_EQ(field->text(), "7");
  h.rt.typeText("1");
  EXPECT_EQ(field->text(), "71");
  field->selectAll();
  h.rt.deleteChar();
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(h.rt.cancel());
  EXPECT_EQ(h.rt.focusedField(), nullptr);
  EXPECT_THAT(got, ElementsAre("change 7", "change 71", "change ", "cancel "));
}

// A field that goes out of sight with its dialog, or is destroyed, takes no
// more typing; a field that is no input field cannot be focused.
TEST_F(TextFocus, AHiddenOrDestroyedFieldLosesTheFocus) {
  h.rt.focus(field);
  runtime::findPath(scene, "dialog")->setVisible(false);
  EXPECT_EQ(h.rt.focusedField(), nullptr);
  EXPECT_FALSE(field->focused());
  runtime::findPath(scene, "dialog")->setVisible(true);
  h.rt.focus(field);
  field->destroy();
  EXPECT_EQ(h.rt.focusedField(), nullptr);
  EXPECT_FALSE(h.rt.typeText("1"));
}

// Deleting removes a whole character, not a byte of it.
TEST_F(TextFocus, DeletingRemovesAWholeCharacter) {
  field->setStyle([&] {
    auto s = field->style();
    s.restrict.clear();
    return s;
  }());
  h.rt.focus(field);
  h.rt.typeText("a\xD8\xA8");  // "a" and an Arabic letter of two bytes
  h.rt.deleteChar();
  EXPECT_EQ(field->text(), "a");
  h.rt.deleteChar();
  h.rt.deleteChar();
  EXPECT_EQ(field->text(), "");
}

}  // namespace
}  // namespace vostrel::testing
