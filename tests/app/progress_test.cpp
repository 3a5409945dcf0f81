// The progress store: counting within its limits, its kept text read back
// through the hostile-input check, and the app counting a session into it.
#include "utils/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "brimlet.h"
#include "clips/reading_along.h"
#include "ui/page_stars.h"

using namespace vostrel;
using app::Progress;
using app::StarKind;

namespace {

TEST(Progress, CountsWithinItsLimitsAndTellsListeners) {
  Progress p;
  int changes = 0;
  auto listening = p.onChange([&] { ++changes; });
  p.pageOpened(12);
  p.pageOpened(12);
  p.pageOpened(0);    // out of range: ignored
  p.pageOpened(999);  // likewise
  EXPECT_EQ(p.timesOpened(12), 2);
  EXPECT_EQ(p.pagesOpened().size(), 1u);

  for (const char* label : {"_3", "_3", "_10", "3", "_03", "_0", "_", "_101", "_1x", "_1_2"})
    p.itemHeard(12, label);
  p.itemHeard(12, "_3", 1);  // the page's second clip: an item of its own
  p.itemHeard(12, "_3", 3);  // no such clip
  EXPECT_EQ(p.heard(12), (std::set<int>{3, 10, 103}));
  EXPECT_TRUE(p.heard(13).empty());

  p.quizFinished(2, 3, 5);
  p.quizFinished(2, 2, 5);  // worse: the best stays
  p.quizFinished(2, 6, 5);  // more than the rounds: ignored
  p.quizFinished(3, 4, 4);
  ASSERT_TRUE(p.bestQuiz(2));
  EXPECT_EQ(p.bestQuiz(2)->score, 3);
  EXPECT_EQ(p.bestQuiz(3)->score, 4);
  EXPECT_FALSE(p.bestQuiz(1));

  p.letterTraced(30);
  p.letterTraced(31);
  EXPECT_EQ(p.lettersTraced(), (std::set<int>{30}));

  const int before = changes;
  p.earnStar(StarKind::Trace, 30);
  p.earnStar(StarKind::Trace, 30);  // idempotent: no second change either
  p.earnStar(StarKind::Trace, 31);
  EXPECT_EQ(changes, before + 1);
  EXPECT_TRUE(p.hasStar(StarKind::Trace, 30));
  EXPECT_FALSE(p.hasStar(StarKind::Page, 30));

  p.reset();
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(changes, before + 2);
}

TEST(Progress, ARemovedListenerIsNeverCalledAgain) {
  std::vector<std::string> calls;
  auto p = std::make_unique<Progress>();
  app::ProgressListener a = p->onChange([&] { calls.emplace_back("a"); });
  app::ProgressListener b;
  app::ProgressListener c = p->onChange([&] {
    calls.emplace_back("c");
    b.remove();  // a listener taking another away before its turn
  });
  b = p->onChange([&] { calls.emplace_back("b"); });
  auto selfRemoving = std::make_unique<app::ProgressListener>();
  *selfRemoving = p->onChange([&] {
    calls.emplace_back("d");
    selfRemoving.reset();  // and one taking itself away while it runs
  });
  p->pageOpened(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_FALSE(b.listening());

  calls.clear();
  {
    // A handle that goes takes its listener with it; a moved one keeps it.
    app::ProgressListener gone = p->onChange([&] { calls.emplace_back("gone"); });
    app::ProgressListener moved = std::move(a);
    p->pageOpened(3);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "gone"}));
  // A moved-from handle no longer listens.
  EXPECT_FALSE(a.listening());  // NOLINT(bugprone-use-after-move)

  // A copy of the progress has none of its listeners.
  calls.clear();
  Progress copy = *p;
  copy.pageOpened(4);
  EXPECT_TRUE(calls.empty());

  // A handle outliving its progress is harmless.
  p.reset();
  EXPECT_FALSE(c.listening());
  c.remove();
}

TEST(Progress, TimeIsBucketedByDayAndOnlyTheWeekIsKept) {
  Progress p;
  p.setToday(100);
  p.addActiveMs(60'000);
  p.addActiveMs(-5);     // ignored
  p.addActiveMs(1e300);  // capped at a day
  EXPECT_DOUBLE_EQ(p.msThisWeek(), 86'400'000);
  p.setToday(103);
  p.addActiveMs(1000);
  EXPECT_DOUBLE_EQ(p.msThisWeek(), 86'401'000);
  p.setToday(50);  // the calendar going back changes nothing
  EXPECT_EQ(p.today(), 103);
  p.setToday(107);  // day 100 is eight days back now
  EXPECT_DOUBLE_EQ(p.msThisWeek(), 1000);
}

TEST(Progress, KeptTextReadsBackAsItWasWritten) {
  Progress p;
  p.setToday(20'000);
  p.pageOpened(5);
  p.itemHeard(5, "_2");
  p.quizFinished(1, 4, 5);
  p.letterTraced(7);
  p.earnStar(StarKind::Page, 5);
  p.earnStar(StarKind::Quiz, 1);
  p.addActiveMs(1234);
  std::string why;
  auto back = app::parseProgress(p.format(), why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->format(), p.format());
  EXPECT_EQ(back->heard(5), (std::set<int>{2}));
  EXPECT_TRUE(back->hasStar(StarKind::Quiz, 1));

  // An older or smaller record: missing fields are empty.
  auto bare = app::parseProgress("{}", why);
  ASSERT_TRUE(bare) << why;
  EXPECT_TRUE(bare->empty());

  // Adopting keeps the listeners of the store that adopts.
  Progress live;
  int changes = 0;
  auto listening = live.onChange([&] { ++changes; });
  live.adopt(*back);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(live.format(), p.format());
}

TEST(Progress, HostileKeptTextIsRefusedWithTheFieldNamed) {
  struct Case {
    std::string text;
    std::string why;  // a part of the reason
  } cases[] = {
      {"", "empty"},
      {std::string(app::kMaxProgressBytes + 1, ' '), "longer than"},
      {std::string("{\"opens\":{\"5\":1}}\0", 18), "NUL"},
      {"{\"opens\":", "not JSON"},
      {"[1,2]", "not an object"},
      {"{\"opens\":[1]}", "'opens' is not an object"},
      {"{\"opens\":{\"5\":\"1\"}}", "'opens.5'"},
      {"{\"opens\":{\"5\":-1}}", "'opens.5'"},
      {"{\"opens\":{\"5\":18446744073709551615}}", "'opens.5'"},
      {"{\"opens\":{\"05\":1}}", "'opens' has a page '05'"},
      {"{\"opens\":{\"99999999999999999999\":1}}", "'opens' has a page"},
      {"{\"heard\":{\"5\":[1,1e9]}}", "'heard.5'"},
      {"{\"heard\":{\"5\":[301]}}", "'heard.5'"},
      {"{\"heard\":{\"5\":[1.5]}}", "'heard.5'"},
      {"{\"heard\":{\"5\":7}}", "'heard.5' is not a list"},
      {"{\"quiz\":{\"1\":[6,5]}}", "'quiz.1'"},
      {"{\"quiz\":{\"1\":[1]}}", "'quiz.1'"},
      {"{\"traced\":[31]}", "'traced'"},
      {"{\"traced\":true}", "'traced' is not a list"},
      {"{\"stars\":{\"page\":[0]}}", "'stars.page'"},
      {"{\"stars\":{\"trace\":{}}}", "'stars.trace'"},
      {"{\"today\":-3}", "'today'"},
      {"{\"days\":{\"1\":1,\"2\":1,\"3\":1,\"4\":1,\"5\":1,\"6\":1,\"7\":1,\"8\":1}}", "'days'"},
      {"{\"days\":{\"1\":1e12}}", "'days.1'"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(app::parseProgress(c.text, why)) << c.text.substr(0, 60);
    EXPECT_NE(why.find(c.why), std::string::npos) << c.text.substr(0, 60) << ": " << why;
  }
  // A long list of distinct numbers within range is still bounded by the range.
  std::string many = "{\"traced\":[";
  for (int i = 0; i < 1000; ++i) many += (i ? ",1" : "1");
  many += "]}";
  std::string why;
  EXPECT_FALSE(app::parseProgress(many, why));
  EXPECT_NE(why.find("too long"), std::string::npos) << why;
}

class ProgressInApp : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    boot();
    enterReader();
  }
  app::Progress& progress() { return app::Brimlet::getInstance()->progress(); }
};

TEST_F(ProgressInApp, PagesOpenedAndItemsPlayedToTheirEndAreCounted) {
  tap("mcCon.clip.mcChaptersBtn.btn1");
  rt->advance(200);
  const int page = book()->currentFrame();
  ASSERT_GT(page, 1);
  EXPECT_EQ(progress().timesOpened(page), 1);

  // An item stopped before its end is not heard; one played to its end is.
  tap("mcCon.clip.pad.mcBtnCon.btn4");
  rt->advance(100);
  tap("btnPause");
  EXPECT_TRUE(progress().heard(page).empty());
  tap("mcCon.clip.pad.mcBtnCon.btn4");
  auto* clip = book()->clip("mcSound1");
  const int end = clip->def().endFrames.at(3);
  // Until just past the end frame; with the loop on it goes round again.
  for (int frames = end - clip->currentFrame() + 1; frames > 0; --frames) rt->advance(1000.0 / 60);
  EXPECT_EQ(progress().heard(page), (std::set<int>{4}));

  tap("btnNext");
  tap("btnPrev");
  EXPECT_EQ(progress().timesOpened(page), 2);
  EXPECT_EQ(progress().timesOpened(page + 1), 1);
}

TEST_F(ProgressInApp, ContentsRowsShowPageStarsAndStopListeningOnceLeft) {
  // Every chapter row holds the stars of its pages that can earn one: the
  // pages whose items can all be heard, and the game's page.
  const std::size_t shown = progress().listenerCount();  // the app's own and the rows'
  auto& stars = get<runtime::Container>("mcCon.clip.mcChapterStars");
  ASSERT_EQ(stars.numChildren(), 14u);
  auto* first = dynamic_cast<app::PageStars*>(stars.getChildByName("mcStars1"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pages(), (std::vector<int>{2, 5}));
  auto* last = dynamic_cast<app::PageStars*>(stars.getChildByName("mcStars14"));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->pages().size(), 9u);  // 49 to 57, each with its recitation
  auto frameOf = [&](app::PageStars* row, int page) {
    return dynamic_cast<runtime::MovieClip&>(*row->getChildByName("star" + std::to_string(page)))
        .currentFrame();
  };
  EXPECT_EQ(frameOf(first, 5), 1);
  progress().earnStar(StarKind::Page, 5);
  EXPECT_EQ(frameOf(first, 5), 2);
  EXPECT_EQ(frameOf(first, 2), 1);

  // A chapter opened: the rows are gone, and so are their listeners; a star
  // earned now calls none of them.
  std::weak_ptr<runtime::DisplayObject> gone = first->self();
  tap("mcCon.clip.mcChaptersBtn.btn1");
  rt->advance(200);
  ASSERT_GT(book()->currentFrame(), 1);
  EXPECT_TRUE(gone.expired() || gone.lock()->destroyed());
  EXPECT_EQ(progress().listenerCount(), shown - 14);
  progress().earnStar(StarKind::Page, 2);

  // Back on the contents, new rows show both stars.
  tap("btnBack");
  rt->advance(200);
  auto* again = dynamic_cast<app::PageStars*>(at("mcCon.clip.mcChapterStars.mcStars1"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(frameOf(again, 2), 2);
  EXPECT_EQ(frameOf(again, 5), 2);
  EXPECT_EQ(progress().listenerCount(), shown);
}

// With resume on: progress and the parents' choices kept across a restart.
class KeptProgress : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override { start(std::nullopt, std::nullopt); }
  void TearDown() override { app::Constants::resume = false; }
  // A fresh run of the app on the given kept texts.
  void start(std::optional<std::string> state, std::optional<std::string> kept) {
    makeRuntime();
    app::Constants::resume = true;
    platform->state().setText(std::move(state));
    platform->progress().setText(std::move(kept));
    platform->calendar().setToday(20'000);
    boot();
  }
  void restart() { start(platform->state().text(), platform->progress().text()); }
  app::Progress& progress() { return app::Brimlet::getInstance()->progress(); }
  std::vector<std::string> devlog() {
    std::vector<std::string> out;
    for (const auto& l : rt->log().all())
      if (l.rfind("devlog ", 0) == 0) out.push_back(l.substr(7));
    return out;
  }
  // The rows' play controls standing now, and how many of them show.
  std::pair<int, int> rowControls() {
    std::pair<int, int> n{0, 0};
    std::function<void(runtime::DisplayObject&)> walk = [&](runtime::DisplayObject& o) {
      if (dynamic_cast<app::RowPlay*>(&o)) {
        ++n.first;
        n.second += o.visible() ? 1 : 0;
      }
      if (auto* c = dynamic_cast<runtime::Container*>(&o))
        for (const auto& child : c->children()) walk(*child);
    };
    walk(*rt->root());
    return n;
  }
};

TEST_F(KeptProgress, ASessionIsCountedKeptAndReadBackAfterARestart) {
  enterReader();
  tap("mcCon.clip.mcChaptersBtn.btn1");
  rt->advance(200);
  const int page = book()->currentFrame();
  tap("mcCon.clip.pad.mcBtnCon.btn4");
  auto* clip = book()->clip("mcSound1");
  for (int f = clip->def().endFrames.at(3) - clip->currentFrame() + 1; f > 0; --f)
    rt->advance(1000.0 / 60);
  tap("btnPause");
  rt->advance(app::Brimlet::kProgressWriteDelayMs);
  ASSERT_TRUE(platform->progress().text());
  const double spent = progress().msThisWeek();
  EXPECT_GT(spent, 0);

  restart();
  EXPECT_EQ(progress().timesOpened(page), 1);
  EXPECT_EQ(progress().heard(page), (std::set<int>{4}));
  EXPECT_NEAR(progress().msThisWeek(), spent, 1);  // kept in whole milliseconds
  // Eight days on, that time is no longer this week's.
  platform->calendar().setToday(20'008);
  enterReader();
  tap("mcCon.clip.mcChaptersBtn.btn1");
  EXPECT_LT(progress().msThisWeek(), spent);
}

TEST_F(KeptProgress, HostileKeptProgressIsIgnoredAndLeavesTheChoicesStanding) {
  const std::string choices = "{\"choices\":{\"tortoise\":true,\"repeats\":3}}";
  struct Case {
    std::string text;
    std::string devlog;
  } cases[] = {
      {"{\"opens\":{\"12\":\"many\"}}", "progress: ignored: field 'opens.12'"},
      {"{\"heard\":{\"12\":[1e400]}}", "progress: ignored: not JSON"},
      {"{\"quiz\":{\"1\":[99999999999999999999,5]}}", "progress: ignored: field 'quiz.1'"},
      {"{\"traced\":[1,2,9223372036854775807]}", "progress: ignored: field 'traced'"},
      {std::string(1 << 20, '{'), "progress: none read: longer than 32768 bytes"},
      {std::string("{\"traced\":[1]}\0{", 16), "progress: ignored: holds a NUL byte"},
  };
  for (const auto& c : cases) {
    start(choices, c.text);
    auto lines = devlog();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.starts_with(c.devlog); }))
        << c.devlog << " in " << ::testing::PrintToString(lines);
    EXPECT_TRUE(rt->faults().empty());
    EXPECT_TRUE(progress().empty());
    EXPECT_EQ(app::ReadingAlong::repeats, 3);
    EXPECT_TRUE(app::ReadingAlong::slowAtStart);
    // The record stays as it was until the child's next change replaces it.
    EXPECT_EQ(*platform->progress().text(), c.text);
  }
}

TEST_F(KeptProgress, ChoicesApplyAtOnceAndAreKeptAcrossARestart) {
  enterReader();
  book()->gotoAndStop(12);
  rt->advance(100);
  auto rows = rowControls();
  ASSERT_GT(rows.first, 0) << "page 12 has no row controls";
  EXPECT_EQ(rows.second, rows.first);
  ASSERT_TRUE(app::setParentSetting("rows", "off").empty());
  EXPECT_EQ(rowControls().second, 0);
  ASSERT_TRUE(app::setParentSetting("tortoise", "on").empty());
  EXPECT_TRUE(app::ReadingAlong::slow);  // the switch in the bar follows at once
  ASSERT_TRUE(app::setParentSetting("loop", "off").empty());
  EXPECT_FALSE(app::Brimlet::LOOPING);
  ASSERT_TRUE(app::setParentSetting("repeats", "5").empty());
  EXPECT_FALSE(app::setParentSetting("repeats", "4").empty());
  EXPECT_FALSE(app::setParentSetting("rows", "yes").empty());

  restart();
  EXPECT_EQ(app::ReadingAlong::repeats, 5);
  enterReader();
  EXPECT_EQ(rt->root()->clip("mcLoop")->currentFrame(), 2);
  EXPECT_FALSE(app::Brimlet::LOOPING);
  EXPECT_TRUE(app::ReadingAlong::slow);
  book()->gotoAndStop(12);
  rt->advance(100);
  EXPECT_EQ(rowControls().second, 0);
  // The child's own tap on the switch still turns the loop on.
  tap("mcLoop");
  rt->advance(50);
  EXPECT_TRUE(app::Brimlet::LOOPING);
}

TEST_F(KeptProgress, AWrongChoiceKeepsItsDefaultAndTheOthers) {
  start("{\"page\":\"x\",\"choices\":{\"repeats\":4,\"tortoise\":true,\"rows\":0}}", std::nullopt);
  EXPECT_EQ(app::ReadingAlong::repeats, app::Constants::READ_REPEATS);
  EXPECT_TRUE(app::ReadingAlong::slowAtStart);
  EXPECT_TRUE(app::ReadingAlong::rowControls);
  auto lines = devlog();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "state: choices: field 'choices.repeats' is not 0, 3 or 5; "
                      "field 'choices.rows' is not true or false"),
            lines.end())
      << ::testing::PrintToString(lines);
}

}  // namespace
