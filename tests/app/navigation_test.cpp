// A host's back key and keyboard: places kept by a browser's history,
// dialogs closed before the place changes, keys as the reader's buttons.
#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.h"
#include "brimlet.h"
#include "constants.h"
#include "vostrel/app/app.h"

namespace vostrel {
namespace {

using app::Key;

class Navigation : public testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    boot();
  }
  void TearDown() override { app::Constants::familyMode = false; }
  bool shown(const char* path) { return runtime::shownOnStage(at(path)); }
};

TEST_F(Navigation, PlacesOfTheHistoryAreTheTitleAndThePages) {
  EXPECT_EQ(app::currentPlace(*rt), 0);
  // From the title, a kept page opens the reader there.
  EXPECT_TRUE(app::goToPlace(*rt, 12));
  rt->advance(1500);
  EXPECT_EQ(app::currentPlace(*rt), 12);
  EXPECT_TRUE(app::goToPlace(*rt, 7));
  EXPECT_EQ(book()->currentFrame(), 7);
  EXPECT_TRUE(shown("btnPrev"));  // the bar follows the page
  EXPECT_FALSE(app::goToPlace(*rt, -1));
  EXPECT_FALSE(app::goToPlace(*rt, book()->totalFrames() + 1));
  EXPECT_EQ(app::currentPlace(*rt), 7);
  EXPECT_TRUE(app::goToPlace(*rt, 0));
  rt->advance(100);
  EXPECT_EQ(app::currentPlace(*rt), 0);
}

// What the game's and the boards' pages say as they open is named from the
// pages a turn away (the next one's first), never from the page shown.
TEST_F(Navigation, PagesATurnAwayNameWhatTheySayAsTheyOpen) {
  const bool built = app::Constants::practiceInstructions;
  app::Constants::practiceInstructions = true;
  EXPECT_TRUE(app::nearbyPageSounds(*rt).empty());  // the title
  enterReader();
  using Names = std::vector<std::string>;
  const struct {
    int page;
    Names sounds;
  } cases[] = {{3, {}},
               {4, {"v_instr_game"}},
               {5, {"v_instr_letters"}},
               {7, {"v_instr_letters"}},
               {56, {"v_instr_signs"}}};
  for (const auto& c : cases) {
    app::goToPlace(*rt, c.page);
    EXPECT_EQ(app::nearbyPageSounds(*rt), c.sounds) << "page " << c.page;
  }
  app::Constants::practiceInstructions = false;
  app::goToPlace(*rt, 4);
  EXPECT_TRUE(app::nearbyPageSounds(*rt).empty());
  app::Constants::practiceInstructions = built;
}

// Back closes what is open, topmost first, and only then lets the place
// change; with nothing open it says so.
TEST_F(Navigation, BackClosesWhatIsOpenFirst) {
  enterReader();
  app::goToPlace(*rt, 7);
  EXPECT_FALSE(app::closeDialog(*rt));
  tap("btnPage");
  ASSERT_TRUE(shown("mcPageDialog"));
  EXPECT_TRUE(app::closeDialog(*rt));
  EXPECT_FALSE(shown("mcPageDialog"));
  EXPECT_EQ(rt->focusedField(), nullptr);

  rt->root()->dispatchEvent(runtime::Event(app::Constants::GO_TO_CREDITS, true, true));
  rt->advance(800);
  ASSERT_NE(at("CreditsScreen"), nullptr);
  EXPECT_TRUE(app::closeDialog(*rt));
  rt->advance(800);
  EXPECT_EQ(runtime::findPath(rt->root(), "CreditsScreen"), nullptr);

  app::Constants::familyMode = true;
  app::goToPlace(*rt, 58);
  rt->advance(600);
  tap("mcCon.mcYouTube.btnYoutube");
  ASSERT_NE(at("ParentGate"), nullptr);
  EXPECT_TRUE(app::closeDialog(*rt));
  EXPECT_EQ(at("ParentGate"), nullptr);
  EXPECT_EQ(book()->currentFrame(), 58);
  EXPECT_FALSE(app::closeDialog(*rt));
}

TEST_F(Navigation, KeysActAsTheButtonsWhereAFingerCould) {
  EXPECT_TRUE(app::pressKey(*rt, Key::PlayPause));  // play, from the title
  rt->advance(1500);
  app::goToPlace(*rt, 12);
  EXPECT_TRUE(app::pressKey(*rt, Key::NextPage));  // the left arrow: pages run right to left
  EXPECT_EQ(book()->currentFrame(), 13);
  EXPECT_TRUE(app::pressKey(*rt, Key::PrevPage));
  EXPECT_EQ(book()->currentFrame(), 12);
  EXPECT_FALSE(app::pressKey(*rt, Key::PlayPause));  // nothing is read: no pause shown

  // Under the page dialog the arrows do nothing; Return goes, Escape closes.
  tap("btnPage");
  EXPECT_FALSE(app::pressKey(*rt, Key::NextPage));
  rt->typeText("20");
  EXPECT_TRUE(app::pressKey(*rt, Key::Confirm));
  EXPECT_EQ(book()->currentFrame(), 20);
  EXPECT_FALSE(shown("mcPageDialog"));
  tap("btnPage");
  EXPECT_TRUE(app::pressKey(*rt, Key::Close));
  EXPECT_FALSE(shown("mcPageDialog"));
  EXPECT_FALSE(app::pressKey(*rt, Key::Close));
  EXPECT_EQ(book()->currentFrame(), 20);
}

// The "more below" hint of a long page is a control: a tap glides the page
// down by most of a screen; at the end the hint goes.
TEST_F(Navigation, TheMoreBelowHintScrollsThePageDown) {
  enterReader();
  rt->advance(1100);
  app::goToPlace(*rt, 12);
  rt->advance(700);
  ASSERT_TRUE(shown("mcCon.mcMoreBelow"));
  const double top = at("mcCon.clip")->y();
  tap("mcCon.mcMoreBelow");
  rt->advance(1000);
  const double once = at("mcCon.clip")->y();
  EXPECT_LT(once, top - 300);
  for (int i = 0; i < 10 && shown("mcCon.mcMoreBelow"); ++i) {
    tap("mcCon.mcMoreBelow");
    rt->advance(1000);
  }
  // At the end: the hint has gone, and the page stays at its end.
  EXPECT_FALSE(shown("mcCon.mcMoreBelow"));
  const double end = at("mcCon.clip")->y();
  EXPECT_LT(end, once);
}

// The contents open with the first chapter's row whole: its mask, which
// keeps the list under the heading band, starts above the row.
TEST_F(Navigation, TheContentsShowTheirFirstRowWhole) {
  enterReader();
  rt->advance(1100);
  ASSERT_EQ(book()->currentFrame(), 1);
  const format::Rect mask = at("mcCon.mcMask")->stageBounds();
  const format::Rect row = at("mcCon.clip.mcChaptersBtn.btn1")->stageBounds();
  const format::Rect band = at("mcCon.art_top_band")->stageBounds();
  EXPECT_LE(mask.y, row.y);
  EXPECT_GE(mask.y, band.y + band.h) << "the list runs under the heading band";
}

// The walks over the whole stage tell containers and clips by their kind:
// on the title and on every page, each object is the container or the clip
// its kind says, no more and no less.
TEST_F(Navigation, EveryObjectIsTheContainerOrClipItsKindSays) {
  int seen = 0;
  std::function<void(runtime::DisplayObject*)> walk = [&](runtime::DisplayObject* o) {
    ++seen;
    EXPECT_EQ(runtime::asContainer(o), dynamic_cast<runtime::Container*>(o)) << o->name();
    EXPECT_EQ(runtime::asClip(o), dynamic_cast<runtime::MovieClip*>(o)) << o->name();
    if (auto* c = dynamic_cast<runtime::Container*>(o))
      for (const auto& ch : c->children()) walk(ch.get());
  };
  walk(&rt->stage());
  ASSERT_TRUE(app::goToPlace(*rt, 1));
  rt->advance(1500);
  ASSERT_NE(book(), nullptr);
  for (int page = 1; page <= book()->totalFrames(); ++page) {
    ASSERT_TRUE(app::goToPlace(*rt, page));
    rt->advance(1500);
    walk(&rt->stage());
  }
  EXPECT_GT(seen, 10000);
}

}  // namespace
}  // namespace vostrel
