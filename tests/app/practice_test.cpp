// The practice activities on the compiled book: the match game's deals and
// the shuffled boards' orders over many seeds, and that a level left takes
// its timers and animations with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "brimlet.h"
#include "clips/boards.h"
#include "clips/mc_match_game.h"
#include "vostrel/app/app.h"
#include "vostrel/fakes/fakes.h"

using namespace vostrel;

namespace {

class Practice : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    boot();
    enterReader();
  }
  app::mcMatchGame* game() {
    return dynamic_cast<app::mcMatchGame*>(at("mcCon.mcGameContainer.mcMatchGame"));
  }
  // Chooses a level and lets the start delay pass: the cards hold their letters.
  std::vector<int> deal(const std::string& button, int cards) {
    tap("mcCon.mcGameContainer.mcMatchGame." + button);
    rt->advance(120);
    std::vector<int> cols;
    for (int k = 1; k <= cards; ++k) {
      auto* card = dynamic_cast<app::mcBox*>(game()->getChildByName("tile" + std::to_string(k)));
      EXPECT_NE(card, nullptr) << "tile" << k;
      if (card) cols.push_back(card->col);
    }
    return cols;
  }
  std::vector<int> boardOrder(const std::string& board) {
    std::vector<int> order;
    auto* tiles = dynamic_cast<runtime::Container*>(at("mcCon.clip." + board + ".mcRandomAlim"));
    EXPECT_NE(tiles, nullptr);
    if (!tiles) return order;
    for (const auto& t : tiles->children())
      order.push_back(vostrel::testing::expectKind<runtime::MovieClip>(t.get(), board + " tile")
                          .currentFrame());
    return order;
  }
};

TEST_F(Practice, DealsPairsOfDistinctLettersFromTwoToSixteen) {
  book()->gotoAndStop(5);
  struct Case {
    const char* button;
    int cards;
  };
  std::map<int, int> seen;  // letter -> games it was dealt in
  int games = 0;
  for (const Case c : {Case{"btn1", 4}, Case{"btn2", 6}, Case{"btn3", 14}}) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
      rt->seed(seed);
      std::vector<int> cols = deal(c.button, c.cards);
      ASSERT_EQ(cols.size(), size_t(c.cards));
      std::map<int, int> count;
      for (int col : cols) ++count[col];
      // Half as many letters as cards, together with exactly two of each below, rules out a letter
      // dealt as two pairs.
      ASSERT_EQ(count.size(), size_t(c.cards / 2)) << c.button << " seed " << seed;
      for (auto [letter, n] : count) {
        EXPECT_EQ(n, 2) << "letter " << letter;
        EXPECT_GE(letter, 2);
        EXPECT_LE(letter, 16);
        // Counted once per letter and game, not per card: 300 seeds times 2 + 3 + 7 pairs gives
        // the 3600 below.
        ++seen[letter];
      }
      ++games;
      // Adding 3 to the pointer skips "btn", so "btn2" leads to btnBack2. The game must be back on
      // frame 1 before the next deal can tap a level button.
      tap("mcCon.mcGameContainer.mcMatchGame.btnBack" + std::string(c.button + 3));
      ASSERT_EQ(game()->currentFrame(), 1);
    }
  }
  // 900 games, 3600 letters drawn from 15: each about 240 times.
  EXPECT_EQ(seen.count(1), 0u);
  EXPECT_EQ(seen.size(), 15u);
  for (auto [letter, n] : seen) {
    EXPECT_GT(n, 170) << "letter " << letter;
    EXPECT_LT(n, 310) << "letter " << letter;
  }
  EXPECT_EQ(games, 900);
}

TEST_F(Practice, PairArrangementIsUniform) {
  // Four cards pair up in one of three ways, each a third of the time, and
  // each card is equally often the partner of any other.
  book()->gotoAndStop(5);
  std::map<std::string, int> patterns;
  const int n = 1500;
  for (int seed = 1; seed <= n; ++seed) {
    rt->seed(1000 + seed);
    std::vector<int> c = deal("btn1", 4);
    ASSERT_EQ(c.size(), 4u);
    // Relies on the deal being two pairs, so the first card's partner settles the rest: letters 7,
    // 3, 3, 7 fail both comparisons and give "14|23".
    std::string p = c[0] == c[1] ? "12|34" : c[0] == c[2] ? "13|24" : "14|23";
    ++patterns[p];
    tap("mcCon.mcGameContainer.mcMatchGame.btnBack1");
  }
  ASSERT_EQ(patterns.size(), 3u);
  for (auto [p, k] : patterns) {
    EXPECT_GT(k, 430) << p;  // 500 expected, about 18 standard deviation units wide
    EXPECT_LT(k, 570) << p;
  }
}

TEST_F(Practice, BoardsShowEveryItemOnceInUniformPlaces) {
  struct Case {
    int page;
    const char* board;
    int items;
    int visits;
  };
  for (const Case c : {Case{6, "m4", 30, 3000}, Case{57, "m4matra", 13, 1300}}) {
    SCOPED_TRACE(c.board);
    // Places count from 0 but items from 1, hence the extra column; column 0 stays empty.
    std::vector<std::vector<int>> count(c.items, std::vector<int>(c.items + 1, 0));
    std::vector<int> previous;
    int repeats = 0;
    for (int v = 0; v < c.visits; ++v) {
      rt->seed(7000 + v);
      book()->gotoAndStop(c.page);
      std::vector<int> order = boardOrder(c.board);
      ASSERT_EQ(order.size(), size_t(c.items));
      std::vector<int> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      // Sorted, the order must read 1, 2, 3 and so on, which proves each item appears once and
      // also keeps the index into count in range.
      for (int k = 0; k < c.items; ++k) ASSERT_EQ(sorted[k], k + 1) << "visit " << v;
      for (int pos = 0; pos < c.items; ++pos) ++count[pos][order[pos]];
      // Adds 1 when the order equals the last visit's. The first visit compares with an empty
      // vector, so it can't count.
      repeats += order == previous;
      previous = order;
      // Leaves the page so that the next pass enters it anew under its own seed.
      book()->gotoAndStop(c.page + 1);
    }
    EXPECT_EQ(repeats, 0);
    // Each item in each place visits/items times (100): allow about +-4.5 sd.
    const double expected = double(c.visits) / c.items;
    for (int pos = 0; pos < c.items; ++pos)
      for (int item = 1; item <= c.items; ++item) {
        // Both boards work out at 100 expected, so a count must lie strictly between 55 and 145.
        EXPECT_GT(count[pos][item], expected * 0.55) << "place " << pos << " item " << item;
        EXPECT_LT(count[pos][item], expected * 1.45) << "place " << pos << " item " << item;
      }
  }
}

TEST_F(Practice, BoardTilePlaysTheSegmentOfItsItem) {
  struct Case {
    int page;
    const char* board;
    const char* voice;
  };
  for (const Case c : {Case{6, "m4", "mcAlifSnd"}, Case{57, "m4matra", "mcSndMatra"}}) {
    book()->gotoAndStop(c.page);
    std::vector<int> order = boardOrder(c.board);
    ASSERT_GE(order.size(), 5u);
    for (int place : {0, 4}) {
      size_t before = rt->log().all().size();
      tap(std::string("mcCon.clip.") + c.board + ".mcRandomAlim.#" + std::to_string(place + 1));
      // The vowel-sign board says the sign's name before its segment.
      rt->advance(c.page == 57 ? 2500 : 50);
      std::string label = "_" + std::to_string(order[place]);
      EXPECT_EQ(app::Brimlet::FRAME_STR, label);
      EXPECT_TRUE(at("btnPause")->visible());
      const auto& log = rt->log().all();
      std::string want = std::string("voice start ") + c.voice + " " + label;
      EXPECT_NE(std::find(log.begin() + before, log.end(), want), log.end()) << want;
      // The ring stands round the tile's own box, not round the taller line
      // boxes of its letters: it reaches neither the tile above nor below.
      auto* tiles = at(std::string("mcCon.clip.") + c.board + ".mcRandomAlim");
      auto* board = dynamic_cast<runtime::Container*>(tiles);
      ASSERT_NE(board, nullptr);
      auto* tile = dynamic_cast<runtime::MovieClip*>(
          runtime::findPath(tiles, "#" + std::to_string(place + 1)));
      ASSERT_TRUE(tile && tile->def().hitArea);
      const format::Rect ring = board->children().back()->stageBounds();
      const double tileH = tile->def().hitArea->h * tile->stageMatrix().d;
      EXPECT_LE(ring.h, tileH + 32) << c.board << ": ring " << ring.h << ", tile " << tileH;
    }
  }
}

TEST_F(Practice, LeavingALevelEndsItsTimersAndAnimations) {
  book()->gotoAndStop(5);
  rt->advance(100);
  // The baseline for the whole test: each return to the menu must bring the timer count back to
  // exactly this.
  const int menuTimers = rt->counts().timers;
  // Back during the deal.
  tap("mcCon.mcGameContainer.mcMatchGame.btn3");
  rt->advance(200);
  EXPECT_GT(rt->counts().timers, menuTimers);
  tap("mcCon.mcGameContainer.mcMatchGame.btnBack3");
  EXPECT_EQ(rt->counts().timers, menuTimers);
  // Back while a pair is compared: the pause timer goes too.
  rt->seed(3);
  std::vector<int> cols = deal("btn1", 4);
  rt->advance(400);
  // Picks a card that doesn't match tile 1. Each letter is on just two cards, so if tile 2 is the
  // partner, tile 3 can't be.
  int other = cols[1] != cols[0] ? 2 : 3;
  tap("mcCon.mcGameContainer.mcMatchGame.tile1");
  rt->advance(600);
  tap("mcCon.mcGameContainer.mcMatchGame.tile" + std::to_string(other));
  rt->advance(500);
  // Makes sure the back button below is tapped while the comparison is still waiting; otherwise
  // the test would prove nothing about its timer.
  ASSERT_TRUE(game()->pairPending());
  tap("mcCon.mcGameContainer.mcMatchGame.btnBack1");
  EXPECT_EQ(game()->currentFrame(), 1);
  EXPECT_FALSE(game()->pairPending());
  EXPECT_EQ(rt->counts().timers, menuTimers);
  // Long enough for a leftover timer to fire and show itself as a frame change or a fault.
  rt->advance(3000);
  EXPECT_EQ(game()->currentFrame(), 1);
  // The streamed message is evaluated only on failure, so front() isn't called on an empty list.
  EXPECT_TRUE(rt->faults().empty()) << rt->faults().front();
}

TEST_F(Practice, CardSpeaksItsLetterOnceEvenWhileLooping) {
  app::Brimlet::LOOPING = true;
  book()->gotoAndStop(5);
  rt->seed(3);
  std::vector<int> cols = deal("btn1", 4);
  rt->advance(400);
  size_t before = rt->log().all().size();
  tap("mcCon.mcGameContainer.mcMatchGame.tile1");
  rt->advance(8000);
  // Tile 1 is cols[0]. Dealt letters start at 2, so the "_1" expected at the end can't have come
  // from a card.
  std::string want = "voice start mcAlifSnd _" + std::to_string(cols[0]);
  const auto& log = rt->log().all();
  EXPECT_EQ(std::count(log.begin() + before, log.end(), want), 1);
  // A card never sets the loop target.
  EXPECT_EQ(app::Brimlet::FRAME_STR, "_1");
}

}  // namespace
