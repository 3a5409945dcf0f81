// The shell as the user meets it: title, reader, paging, dialog, swipes,
// advert pacing and the credits request, on the real compiled library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_fixture.h"
#include "brimlet.h"
#include "constants.h"
#include "vostrel/app/app.h"
#include "vostrel/fakes/fakes.h"

using namespace vostrel;

namespace {

class Shell : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    boot();
  }
  int interstitials() {
    int n = 0;
    for (const auto& l : rt->log().all()) n += l == "ad interstitial shown";
    return n;
  }
};

TEST_F(Shell, TitleThenReaderOnContents) {
  EXPECT_EQ(rt->root()->currentLabel(), "play");
  EXPECT_FALSE(at("txtStatus")->visible());
  tap("btnBlank");
  EXPECT_TRUE(at("txtStatus")->visible());
  tap("btnBlank");
  EXPECT_FALSE(at("txtStatus")->visible());
  enterReader();
  EXPECT_EQ(rt->root()->currentLabel(), "main");
  EXPECT_EQ(get<runtime::TextField>("txtPage").text(), "01");
  EXPECT_FALSE(at("btnPrev")->visible());
  EXPECT_TRUE(at("btnNext")->visible());
  EXPECT_FALSE(at("btnPause")->visible());
  EXPECT_LT(book()->alpha(), 0.2);
  rt->advance(1000);
  EXPECT_DOUBLE_EQ(book()->alpha(), 1.0);
}

// What a screen reader is offered: the title's play button and, in the
// reader, the bar's buttons and the page's tiles, all by Hindi names.
TEST_F(Shell, ControlsAreNamedTargets) {
  auto labels = [this] {
    std::vector<std::string> out;
    for (const auto& t : rt->tapTargets()) out.push_back(t.label);
    return out;
  };
  rt->advance(100);
  EXPECT_THAT(labels(), ::testing::Contains("शुरू करें"));
  enterReader();
  rt->advance(1000);
  tap("btnNext");
  rt->advance(1000);
  const auto names = labels();
  for (const char* bar : {"अगला पेज", "पेज नंबर चुनें", "दोहराव का बटन", "विषय-सूची पर वापस"})
    EXPECT_THAT(names, ::testing::Contains(bar));
  EXPECT_THAT(names, ::testing::Contains(::testing::HasSubstr("बे")));
}

TEST_F(Shell, ArrowsHideAtTheEndsAndBackReturns) {
  enterReader();
  book()->gotoAndStop(lastPage() - 1);
  tap("btnNext");
  EXPECT_EQ(book()->currentFrame(), lastPage());
  EXPECT_EQ(get<runtime::TextField>("txtPage").text(), std::to_string(lastPage()));
  EXPECT_FALSE(at("btnNext")->visible());
  book()->gotoAndStop(2);
  tap("btnPrev");
  EXPECT_EQ(book()->currentFrame(), 1);
  EXPECT_FALSE(at("btnPrev")->visible());
  book()->gotoAndStop(30);
  tap("btnBack");
  EXPECT_EQ(book()->currentFrame(), 1);
  tap("btnBack");
  EXPECT_EQ(rt->root()->currentLabel(), "play");
}

TEST_F(Shell, PageDialogTable) {
  enterReader();
  const std::string last = std::to_string(lastPage()), beyond = std::to_string(lastPage() + 1);
  struct Case {
    std::string typed;
    int frame;  // 0: the dialog stays open and the page is unchanged
  } cases[] = {{"7", 7}, {"007", 7},         {"0", 0}, {beyond, 0},
               {"", 0},  {last, lastPage()}, {"1", 1}, {"99999999999999999999999", 0}};
  for (const auto& c : cases) {
    book()->gotoAndStop(3);
    at("mcPageDialog")->setVisible(false);
    tap("btnPage");
    ASSERT_TRUE(at("mcPageDialog")->visible());
    get<runtime::TextField>("mcPageDialog.txtPage").setTextFromUser(c.typed);
    tap("mcPageDialog.btnGo");
    if (c.frame) {
      EXPECT_EQ(book()->currentFrame(), c.frame) << c.typed;
      EXPECT_FALSE(at("mcPageDialog")->visible()) << c.typed;
    } else {
      EXPECT_EQ(book()->currentFrame(), 3) << c.typed;
      EXPECT_TRUE(at("mcPageDialog")->visible()) << c.typed;
    }
  }
  // Letters never reach the field, and a jump is no page turn for the adverts.
  auto* field = &get<runtime::TextField>("mcPageDialog.txtPage");
  field->setTextFromUser("a1b2");
  EXPECT_EQ(field->text(), "12");
  EXPECT_EQ(app::Brimlet::addCounter, -1);
}

TEST_F(Shell, PageDialogByKeyboard) {
  enterReader();
  auto* field = &get<runtime::TextField>("mcPageDialog.txtPage");
  field->setTextFromUser("9");
  tap("btnPage");
  // Open: its field takes the typing at once, drawn with the old number
  // selected; what is typed replaces it.
  EXPECT_EQ(rt->focusedField(), field);
  EXPECT_TRUE(field->allSelected());
  auto selectedItems = [&] {
    int n = 0;
    for (const auto& item : rt->drawList().items) n += item.selected ? 1 : 0;
    return n;
  };
  EXPECT_EQ(selectedItems(), 1);
  EXPECT_TRUE(rt->typeText("12"));
  EXPECT_EQ(field->text(), "12");
  EXPECT_EQ(selectedItems(), 0);
  // Return goes.
  EXPECT_TRUE(rt->submit());
  EXPECT_EQ(book()->currentFrame(), 12);
  EXPECT_FALSE(at("mcPageDialog")->visible());
  EXPECT_EQ(rt->focusedField(), nullptr);  // gone with its dialog
  // Escape closes, going nowhere.
  tap("btnPage");
  EXPECT_TRUE(rt->typeText("30"));
  EXPECT_TRUE(rt->cancel());
  EXPECT_FALSE(at("mcPageDialog")->visible());
  EXPECT_EQ(book()->currentFrame(), 12);
  EXPECT_FALSE(field->focused());
}

TEST_F(Shell, SwipeDistances) {
  enterReader();
  book()->gotoAndStop(10);
  drag(100, 600, 200, 600);  // exactly 100: no turn
  EXPECT_EQ(book()->currentFrame(), 10);
  drag(100, 600, 201, 600);  // finger moving right: next page
  EXPECT_EQ(book()->currentFrame(), 11);
  drag(400, 600, 299, 600);  // finger moving left: previous page
  EXPECT_EQ(book()->currentFrame(), 10);
  drag(100, 600, 300, 800);  // as far down as across: vertical
  EXPECT_EQ(book()->currentFrame(), 10);
  book()->gotoAndStop(1);
  int before = app::Brimlet::addCounter;
  drag(400, 600, 200, 600);  // left on the contents page counts nothing
  EXPECT_EQ(app::Brimlet::addCounter, before);
}

// Two fingers are a pinch: the first finger's swipe turns no page and its
// press on a chapter opens none; one finger afterwards swipes again.
TEST_F(Shell, SecondFingerCancelsSwipeAndTap) {
  enterReader();
  book()->gotoAndStop(10);
  rt->touchDown(1, 300, 600);
  rt->touchMove(1, 150, 600);
  rt->touchDown(2, 500, 600);
  rt->touchMove(1, 50, 600);
  rt->touchUp(1, 50, 600);
  rt->touchUp(2, 650, 600);
  EXPECT_EQ(book()->currentFrame(), 10);
  rt->touchDown(3, 100, 600);
  rt->touchUp(3, 300, 600);
  EXPECT_EQ(book()->currentFrame(), 11);

  book()->gotoAndStop(1);
  rt->advance(100);
  double x, y;
  at("mcCon.clip.mcChaptersBtn.btn3")->stageCentre(x, y);
  rt->touchDown(1, x, y);
  rt->touchDown(2, x + 200, y);
  rt->touchUp(2, x + 200, y);
  rt->touchUp(1, x, y);
  EXPECT_EQ(book()->currentFrame(), 1);
}

TEST_F(Shell, ChapterTapJumpsAndDragDoesNot) {
  enterReader();
  tap("mcCon.clip.mcChaptersBtn.btn3");
  EXPECT_EQ(book()->currentLabel(), "_3");
  EXPECT_EQ(get<runtime::TextField>("txtPage").text(),
            app::Brimlet::getPageNumber(book()->currentFrame(), lastPage()));
  EXPECT_TRUE(at("btnPrev")->visible());
  book()->gotoAndStop(1);
  rt->advance(100);
  double x, y;
  at("mcCon.clip.mcChaptersBtn.btn2")->stageCentre(x, y);
  drag(x, y, x, y - 200);  // scrolls the list
  EXPECT_EQ(book()->currentFrame(), 1);
}

TEST_F(Shell, AdvertPacing) {
  enterReader();
  book()->gotoAndStop(20);
  tap("btnNext");  // call 1 at about 0.2 s: too early
  EXPECT_EQ(interstitials(), 0);
  rt->advance(61000);
  for (int i = 0; i < 4; ++i) tap("btnNext");  // calls 2 to 5: never
  EXPECT_EQ(interstitials(), 0);
  tap("btnNext");  // call 6, a minute on
  EXPECT_EQ(interstitials(), 1);
  for (int i = 0; i < 5; ++i) tap("btnPrev");  // call 11, too soon after the last
  EXPECT_EQ(interstitials(), 1);
  rt->advance(60000);
  for (int i = 0; i < 5; ++i) tap("btnPrev");  // call 16
  EXPECT_EQ(interstitials(), 2);
}

TEST_F(Shell, CreditsRequestOpensOneScreen) {
  enterReader();
  tap("mcHelp");
  auto* root = rt->root();
  root->dispatchEvent(runtime::Event(app::Constants::GO_TO_CREDITS, true, true));
  EXPECT_EQ(*app::sharedValue("creditWindow"), "open");
  int screens = 0;
  for (const auto& c : root->children())
    screens += c->symbol() && c->symbol()->name == "CreditsScreen";
  EXPECT_EQ(screens, 1);
  rt->advance(400);
  rt->pointerDown(20, 60);  // the backdrop around the credits
  rt->pointerUp(20, 60);
  rt->advance(600);
  EXPECT_EQ(*app::sharedValue("creditWindow"), "none");
  tap("mcHelp");
  EXPECT_EQ(*app::sharedValue("creditWindow"), "open");
}

TEST_F(Shell, UnreachableNetworkShowsTheNoticeEveryTime) {
  enterReader();
  platform->network().setMode(fakes::NetworkMode::Unreachable);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(app::Brimlet::isNetworkReachable());
    EXPECT_EQ(rt->root()->clip("mcNet")->currentFrame(), 2);
    rt->advance(4000);
    EXPECT_EQ(rt->root()->clip("mcNet")->currentFrame(), 1);
  }
  platform->network().setMode(fakes::NetworkMode::Unsupported);
  EXPECT_TRUE(app::Brimlet::isNetworkReachable());
}

TEST_F(Shell, NothingOfTheBookOutlivesIt) {
  auto before = rt->counts();
  enterReader();
  book()->gotoAndStop(2);
  rt->advance(200);
  tap("btnBack");
  tap("btnBack");
  rt->advance(2000);
  ASSERT_EQ(rt->root()->currentLabel(), "play");
  // A release after leaving the reader reaches no listener of the old book.
  rt->pointerDown(300, 300);
  rt->pointerUp(300, 300);
  auto after = rt->counts();
  EXPECT_EQ(after.timers, before.timers);
  EXPECT_EQ(after.tweens, before.tweens);
  EXPECT_EQ(after.tickListeners, before.tickListeners);
}

}  // namespace
