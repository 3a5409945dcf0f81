// The parents' page: behind the adult check in every profile, its chart's
// counts per chapter, its choices applied and kept, and its reset.
#include "ui/parents_page.h"

#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "brimlet.h"
#include "clips/reading_along.h"
#include "ui/parent_gate.h"

using namespace vostrel;
using app::ParentGate;
using app::ParentsPage;

namespace {

// Drives the parents' page by taps on the running app, as a parent would. A test seeds the
// progress store where it needs to, goes through the gate with openFrom, then reads the page's
// clips, the ReadingAlong settings and the texts the fake platform holds. The resume flag is
// static state shared between tests, so it goes on after makeRuntime and before boot, and off
// again in TearDown.
class Parents : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    app::Constants::resume = true;
    boot();
  }
  void TearDown() override { app::Constants::resume = false; }
  // Looked up afresh at each call, so null means that no gate stands now; page() works the same
  // way.
  ParentGate* gate() {
    return dynamic_cast<ParentGate*>(runtime::findPath(rt->root(), "ParentGate"));
  }
  ParentsPage* page() {
    return dynamic_cast<ParentsPage*>(runtime::findPath(rt->root(), "ParentsPage"));
  }
  // Presses for 50 ms beyond kHoldMs before lifting, so the hold has surely completed. The answer
  // must be typed first.
  void hold() {
    double x, y;
    at("ParentGate.btnHold")->stageCentre(x, y);
    rt->pointerDown(x, y);
    rt->advance(ParentGate::kHoldMs + 50);
    rt->pointerUp(x, y);
  }
  void answer(int n) {
    static_cast<runtime::TextField*>(at("ParentGate.txtAnswer"))
        ->setTextFromUser(std::to_string(n));
  }
  // Taps the door at `path` and passes the check.
  void openFrom(const std::string& path) {
    tap(path);
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_NE(gate(), nullptr) << "no adult check before the parents' page";
    EXPECT_EQ(page(), nullptr);
    answer(gate()->number());
    hold();
    rt->advance(100);
    ASSERT_NE(page(), nullptr);
  }
  app::Progress& progress() { return app::Brimlet::getInstance()->progress(); }
  std::string summary() {
    return static_cast<runtime::TextField*>(at("ParentsPage.txtSummary"))->text();
  }
};

TEST_F(Parents, TheAdultCheckFailingKeepsThePageClosedInEveryProfile) {
  // Outside the children's profile too: a child should not change the choices.
  ASSERT_FALSE(app::Constants::familyMode);
  struct Case {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"cancel", [this] { tap("ParentGate.btnCancel"); }},
      {"wrong number",
       [this] {
         // Wrong by one: 41 is answered with 42, but 99 with 98, as 100 would bring in a third
         // digit.
         answer(gate()->number() == 99 ? 98 : gate()->number() + 1);
         hold();
       }},
      {"released early",
       [this] {
         // The number is right here, so only the hold, lifted at half of kHoldMs, can keep the
         // page closed.
         answer(gate()->number());
         double x, y;
         at("ParentGate.btnHold")->stageCentre(x, y);
         rt->pointerDown(x, y);
         rt->advance(ParentGate::kHoldMs / 2);
         rt->pointerUp(x, y);
       }},
  };
  // From the title's door, then from the contents'.
  for (const char* door : {"btnParents", "mcCon.btnParents"}) {
    // The second door stands in the contents, so the reader is entered before its cases run. The
    // std::string makes this compare text, not pointers.
    if (std::string(door) != "btnParents") enterReader();
    for (const auto& c : cases) {
      tap(door);
      ASSERT_NE(gate(), nullptr) << door << ": " << c.name;
      c.act();
      // Waits longer than a whole hold, so a hold timer left running would have opened the page by
      // now.
      rt->advance(ParentGate::kHoldMs + 100);
      EXPECT_EQ(page(), nullptr) << door << ": " << c.name;
      EXPECT_FALSE(ParentsPage::isOpen()) << door << ": " << c.name;
      // A gate still standing is cancelled, so that the next case meets a new one; after the
      // cancel case there may be none.
      if (gate()) tap("ParentGate.btnCancel");
      rt->advance(100);
    }
  }
}

TEST_F(Parents, OpensOverTheTitleAndClosesBackToIt) {
  const int title = rt->root()->currentFrame();
  openFrom("btnParents");
  EXPECT_EQ(rt->root()->currentFrame(), title);
  // The title's play control lies under the page: a tap there starts nothing.
  tap("btnPlay");
  rt->advance(100);
  EXPECT_EQ(rt->root()->currentFrame(), title);
  tap("ParentsPage.btnClose");
  rt->advance(50);
  EXPECT_EQ(page(), nullptr);
  // The same title must answer again once the page is gone, which shows that the earlier tap was
  // stopped by the page.
  enterReader();
  EXPECT_NE(rt->root()->currentFrame(), title);
  EXPECT_TRUE(rt->faults().empty());
}

TEST_F(Parents, OpensFromTheContentsAndShowsWhatWasCounted) {
  enterReader();
  tap("mcCon.clip.mcChaptersBtn.btn1");
  rt->advance(200);
  // Opening the chapter has already counted this page, hence the one page opened expected below
  // without a call to pageOpened.
  const int page1 = book()->currentFrame();
  progress().itemHeard(page1, "_1");
  progress().quizFinished(1, 7, 10);
  progress().earnStar(app::StarKind::Quiz, 1);
  progress().letterTraced(3);
  tap("btnBack");
  rt->advance(100);
  ASSERT_EQ(book()->currentFrame(), 1);
  openFrom("mcCon.btnParents");

  auto chapters = app::chapterProgress(rt->library(), progress());
  // An ASSERT, because the checks below index into the list and call back() on it.
  ASSERT_EQ(chapters.size(), 14u);
  EXPECT_EQ(chapters[0].firstPage, page1);
  EXPECT_EQ(chapters[0].pagesOpened, 1);
  EXPECT_GT(chapters[0].pages, 1);
  EXPECT_EQ(chapters[0].itemsHeard, 1);
  EXPECT_GT(chapters[0].items, 1);
  EXPECT_TRUE(chapters[0].quizStar);
  EXPECT_EQ(chapters[1].pagesOpened, 0);
  // The chapters cover the lessons once each, up to the page before the support page.
  for (size_t i = 1; i < chapters.size(); ++i)
    EXPECT_EQ(chapters[i].firstPage, chapters[i - 1].lastPage + 1);
  EXPECT_EQ(chapters.back().lastPage, book()->totalFrames() - 1);

  // One letter traced out of thirty, then chapter 1's best quiz as score and rounds.
  EXPECT_NE(summary().find("1/30"), std::string::npos) << summary();
  EXPECT_NE(summary().find("1: 7/10"), std::string::npos) << summary();
  // The book does not turn under the page; it closes to where the child was.
  EXPECT_TRUE(ParentsPage::isOpen());
  tap("ParentsPage.btnClose");
  rt->advance(50);
  EXPECT_EQ(page(), nullptr);
  EXPECT_TRUE(rt->faults().empty());
}

TEST_F(Parents, ChoicesApplyAtOnceAndAreKept) {
  enterReader();
  openFrom("mcCon.btnParents");
  // A choice's frame shows its state: 2 when it is chosen or on, 1 when not.
  auto frame = [this](const char* name) {
    return static_cast<runtime::MovieClip*>(at(std::string("ParentsPage.") + name))->currentFrame();
  };
  EXPECT_EQ(frame("btnRepeat0"), 2);
  tap("ParentsPage.btnRepeat5");
  EXPECT_EQ(app::ReadingAlong::repeats, 5);
  EXPECT_EQ(frame("btnRepeat5"), 2);
  // The repeat buttons exclude each other: choosing 5 must also clear 0.
  EXPECT_EQ(frame("btnRepeat0"), 1);
  // Each tap flips one switch: slow goes from off to on, rows and loop from on to off.
  tap("ParentsPage.mcSlowChoice");
  tap("ParentsPage.mcRowsChoice");
  tap("ParentsPage.mcLoopChoice");
  EXPECT_TRUE(app::ReadingAlong::slowAtStart);
  EXPECT_FALSE(app::ReadingAlong::rowControls);
  EXPECT_FALSE(app::ReadingAlong::loopAtStart);
  EXPECT_EQ(frame("mcSlowChoice"), 2);
  EXPECT_EQ(frame("mcRowsChoice"), 1);
  ASSERT_TRUE(platform->state().text());
  // Compared as exact text, so key order and spacing count too. The slow choice is kept under the
  // key "tortoise".
  EXPECT_EQ(*platform->state().text(),
            "{\"choices\":{\"loop\":false,\"repeats\":5,\"rows\":false,\"tortoise\":true}}");
  tap("ParentsPage.btnClose");
  rt->advance(50);
  // The reader opens with them.
  tap("btnBack");
  rt->advance(100);
  enterReader();
  // Frame 2 of the loop switch is its off state, matching the false kept for "loop".
  EXPECT_EQ(rt->root()->clip("mcLoop")->currentFrame(), 2);
  EXPECT_TRUE(app::ReadingAlong::slow);
}

TEST_F(Parents, ResetAsksFirstAndForgetsTheProgressOnlyWhenConfirmed) {
  // Seeded before the reader opens, so the contents are first drawn with star 17 already earned.
  progress().pageOpened(12);
  progress().letterTraced(4);
  progress().earnStar(app::StarKind::Page, 17);
  enterReader();
  // The contents under the page show the star, and lose it with the reset.
  auto star17 = [this] {
    return get<runtime::MovieClip>("mcCon.clip.mcChapterStars.mcStars3.star17").currentFrame();
  };
  EXPECT_EQ(star17(), 2);
  openFrom("mcCon.btnParents");
  tap("ParentsPage.btnReset");
  EXPECT_TRUE(at("ParentsPage.mcConfirm")->visible());
  tap("ParentsPage.mcConfirm.btnNo");
  EXPECT_FALSE(at("ParentsPage.mcConfirm")->visible());
  // Answering no must leave the progress as it was; the second round answers yes.
  EXPECT_FALSE(progress().empty());
  tap("ParentsPage.btnReset");
  tap("ParentsPage.mcConfirm.btnYes");
  EXPECT_EQ(progress().timesOpened(12), 0);
  EXPECT_TRUE(progress().lettersTraced().empty());
  EXPECT_EQ(star17(), 1);
  EXPECT_NE(summary().find("0/30"), std::string::npos) << summary();
  // Progress is written only after a delay, so the kept text is read once that has passed.
  rt->advance(app::Brimlet::kProgressWriteDelayMs + 50);
  ASSERT_TRUE(platform->progress().text());
  std::string why;
  // Parsed back from the kept text, since a reset in memory alone would let the old progress
  // return at the next start.
  auto kept = app::parseProgress(*platform->progress().text(), why);
  ASSERT_TRUE(kept) << why;
  EXPECT_EQ(kept->timesOpened(12), 0);
  EXPECT_TRUE(kept->lettersTraced().empty());
}

}  // namespace
