// Find the sound on the compiled book: every chapter's quiz offers its item
// among tiles that cannot be taken for it, and counts only right taps.
#include "ui/quiz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "brimlet.h"

using namespace vostrel;
using app::QuizScreen;

namespace {

class QuizTest : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    boot();
    enterReader();
    rt->advance(1200);
  }
  QuizScreen* open(int chapter) {
    app::Brimlet::getInstance()->openQuiz(chapter);
    rt->advance(100);
    return dynamic_cast<QuizScreen*>(at("mcQuiz"));
  }
  // The groups of a chapter's items, as the build gave them.
  std::vector<int> groups(int chapter) {
    const auto* def = rt->library().find("Quiz" + std::to_string(chapter));
    std::vector<int> out;
    std::stringstream in(def->clip.data.at("groups"));
    std::string g;
    while (std::getline(in, g, ',')) out.push_back(std::stoi(g));
    return out;
  }
  void tapTile(size_t slot) { tap("mcQuiz.tile" + std::to_string(slot + 1)); }
  size_t rightSlot(const QuizScreen& q) {
    const auto& items = q.tileItems();
    return static_cast<size_t>(std::find(items.begin(), items.end(), q.target()) - items.begin());
  }
};

// Chapters whose items sound alike (ث س ص all read "स" with a zabar) are the
// ones where a careless draw would offer two right answers.
TEST_F(QuizTest, EveryChapterOffersItsItemAmongTilesThatSoundApart) {
  int quizzes = 0;
  for (int chapter = 1; rt->library().contains("Quiz" + std::to_string(chapter)); ++chapter) {
    SCOPED_TRACE("chapter " + std::to_string(chapter));
    ++quizzes;
    QuizScreen* q = open(chapter);
    ASSERT_NE(q, nullptr);
    const std::vector<int> g = groups(chapter);
    rt->advance(8000);  // the instruction
    std::set<int> asked;
    while (!q->finished()) {
      const auto& items = q->tileItems();
      ASSERT_GE(items.size(), 3u);
      ASSERT_LE(items.size(), 4u);
      std::set<int> seen;
      for (int k : items) seen.insert(g[static_cast<size_t>(k)]);
      EXPECT_EQ(seen.size(), items.size()) << "two tiles of one group in round " << q->round() + 1;
      EXPECT_EQ(std::count(items.begin(), items.end(), q->target()), 1);
      if (asked.size() < g.size()) {
        EXPECT_TRUE(asked.insert(q->target()).second) << "an item asked twice before the rest";
      }
      tapTile(rightSlot(*q));
      rt->advance(3000);
    }
    EXPECT_EQ(q->score(), q->rounds());
    const app::Progress& progress = app::Brimlet::getInstance()->progress();
    EXPECT_TRUE(progress.hasStar(app::StarKind::Quiz, chapter));
    ASSERT_TRUE(progress.bestQuiz(chapter).has_value());
    EXPECT_EQ(progress.bestQuiz(chapter)->score, q->rounds());
    tap("mcQuiz.mcDone.btnBook");
    rt->advance(100);
    EXPECT_EQ(at("mcQuiz"), nullptr);
  }
  EXPECT_GE(quizzes, 10) << "most chapters have a quiz";
  EXPECT_TRUE(rt->faults().empty()) << rt->faults().front();
}

TEST_F(QuizTest, WrongTapsAreNeverCountedAndRightTapsEndTheRoundOnce) {
  QuizScreen* q = open(3);
  ASSERT_NE(q, nullptr);
  rt->advance(8000);
  const size_t right = rightSlot(*q);
  const size_t wrong = (right + 1) % q->tileItems().size();
  tapTile(wrong);
  rt->advance(500);
  tapTile(wrong);
  rt->advance(500);
  EXPECT_EQ(q->round(), 0) << "a wrong tap moves nothing on";
  rt->log().takeSinceLast();
  tapTile(right);
  tapTile(right);  // a second tap while the praise is said
  EXPECT_EQ(q->round(), 1);
  EXPECT_EQ(q->score(), 0) << "right only at the third try";
  rt->advance(3000);
  EXPECT_EQ(q->round(), 1);
  EXPECT_GE(q->target(), 0);
  EXPECT_FALSE(app::Brimlet::getInstance()->progress().hasStar(app::StarKind::Quiz, 3))
      << "no star before the last round";
}

// The close in the corner stays above the finish panel: a tap there after the
// tenth round closes the quiz (and "फिर से" under the panel is not reached).
TEST_F(QuizTest, CloseAboveTheFinishPanelClosesTheQuiz) {
  QuizScreen* q = open(1);
  ASSERT_NE(q, nullptr);
  for (int r = 0; r < 10 && !q->finished(); ++r) {
    rt->advance(8000);
    tapTile(rightSlot(*q));
  }
  rt->advance(3000);
  ASSERT_TRUE(q->finished());
  ASSERT_TRUE(at("mcQuiz.mcDone")->visible());
  EXPECT_TRUE(app::Brimlet::getInstance()->progress().hasStar(app::StarKind::Quiz, 1));
  tap("mcQuiz.btnClose");
  rt->advance(100);
  EXPECT_EQ(at("mcQuiz"), nullptr);
  EXPECT_FALSE(app::Brimlet::getInstance()->quizOpen());
  EXPECT_TRUE(rt->faults().empty());
}

TEST_F(QuizTest, OneQuizAtATimeAndNoneForAChapterWithout) {
  QuizScreen* q = open(1);
  ASSERT_NE(q, nullptr);
  app::Brimlet::getInstance()->openQuiz(2);
  rt->advance(100);
  EXPECT_EQ(dynamic_cast<QuizScreen*>(at("mcQuiz"))->chapter(), 1);
  tap("mcQuiz.btnClose");
  rt->advance(100);
  app::Brimlet::getInstance()->openQuiz(999);
  rt->advance(100);
  EXPECT_EQ(at("mcQuiz"), nullptr);
  EXPECT_TRUE(rt->faults().empty());
}

}  // namespace
