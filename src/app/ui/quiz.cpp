/*
 * Runs a quiz as a chain of timers and taps: begin() says the instruction, nextRound() lays out
 * the tiles and says the item, and a right tap scores, praises and leads to nextRound() again,
 * until the rounds are used up and finish() shows the closing panel. Delayed steps share the one
 * timer in `pending_`, and `accepting_` lets taps count only between the laying out of the tiles
 * and the right answer. An item is an index from 0 that is common to `sounds_`, `groups_` and the
 * tile symbols, so these must stay in the same order. The button class at the end opens the quiz
 * of its own chapter through the root.
 */
#include "ui/quiz.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "brimlet.h"
#include "constants.h"
#include "named_children.h"
#include "ui/praise.h"

namespace vostrel::app {

using runtime::Event;
namespace ev = runtime::events;

namespace {

// Items are kept as written, blanks included. "a,,b" gives three items with an empty one in the
// middle, a comma at the end adds none, and an empty string gives an empty list.
std::vector<std::string> splitList(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(item);
  return out;
}

// A whole number of [lo, hi] written out in full, or nothing.
bool wholeIn(const std::string& s, int lo, int hi, int& out) {
  // strtol leaves `end` at the first character it did not read, so "12a" is refused. An empty
  // string needs its own test: it would read as 0, which is in range for a group. A number too
  // long for a long comes back as its limit and fails the range. `out` is written only on success.
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// A draw of [0, n) from the runtime's seeded random numbers.
size_t draw(runtime::Runtime& rt, size_t n) {
  // 0.7 of 4 gives 2. The min keeps the index inside the list should random() return 1; `n` must
  // be at least 1, or n - 1 would wrap round.
  return std::min(n - 1, static_cast<size_t>(std::floor(rt.random() * static_cast<double>(n))));
}

}  // namespace

// ---- the quiz

void QuizScreen::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] { frame1(); });
}

bool QuizScreen::readData() {
  const std::string& sym = symbol()->name;
  auto field = [&](const char* key) -> const std::string* {
    auto it = def().data.find(key);
    if (it == def().data.end()) {
      runtime()->fault("symbol '" + sym + "': data '" + key + "' missing");
      return nullptr;
    }
    return &it->second;
  };
  // All four are looked up before the test, so that every missing key is reported at once.
  const std::string* chapter = field("chapter");
  const std::string* sounds = field("sounds");
  const std::string* groups = field("groups");
  const std::string* rounds = field("rounds");
  if (!chapter || !sounds || !groups || !rounds) return false;
  // The limit of 10 rounds matches the ten dots that begin() sets.
  if (!wholeIn(*chapter, 1, 1000, chapter_) || !wholeIn(*rounds, 1, 10, rounds_)) {
    runtime()->fault("symbol '" + sym + "': data 'chapter' or 'rounds' is not a number in range");
    return false;
  }
  sounds_ = splitList(*sounds);
  groups_.clear();
  for (const auto& g : splitList(*groups)) {
    int v = 0;
    if (!wholeIn(g, 0, 100000, v)) {
      runtime()->fault("symbol '" + sym + "': data 'groups': '" + g + "' is not a group");
      return false;
    }
    groups_.push_back(v);
  }
  if (groups_.size() != sounds_.size() || sounds_.empty()) {
    runtime()->fault("symbol '" + sym + "': data 'groups' and 'sounds' differ in length");
    return false;
  }
  // A quiz needs at least three items that do not sound alike.
  std::vector<int> distinct = groups_;
  // unique only joins equal neighbours, hence the sort: 2, 1, 2, 3 becomes 1, 2, 2, 3 and counts
  // as three. It is done on a copy, as `groups_` must stay in the order of `sounds_`. Three groups
  // also mean that nextRound() can always pick at least three items.
  std::sort(distinct.begin(), distinct.end());
  if (std::unique(distinct.begin(), distinct.end()) - distinct.begin() < 3) {
    runtime()->fault("symbol '" + sym + "': fewer than three groups of items to ask among");
    return false;
  }
  // Checked for all items up front, so that a gap in the library shows at the start and not in the
  // middle of a round. Item 0 has the tile "_t1".
  for (size_t k = 0; k < sounds_.size(); ++k) {
    std::string tile = sym + "_t" + std::to_string(k + 1);
    if (!runtime()->library().contains(tile) || !runtime()->library().contains(sounds_[k])) {
      runtime()->fault("symbol '" + sym + "': item " + std::to_string(k + 1) + " lacks its tile '" +
                       tile + "' or its voice '" + sounds_[k] + "'");
      return false;
    }
  }
  return true;
}

void QuizScreen::frame1() {
  stop();
  if (!readData()) return;
  auto wire = [this](const char* path, auto fn) {
    if (auto* o = runtime::findPath(this, path))
      o->on(
          ev::kTap, [fn](Event&) { fn(); }, this);
  };
  wire("btnClose", [this] { close(); });
  wire("mcDone.btnBook", [this] { close(); });
  wire("mcDone.btnAgain", [this] { begin(); });
  // After a right tap `target_` still holds the answered item, which would otherwise be said over
  // the praise.
  wire("btnSay", [this] {
    if (accepting_) sayItem();
  });
  begin();
}

// A new step replaces the one still waiting. If the right tile is tapped soon after a wrong one,
// the waiting sayItem() is dropped and the old item is not said into the praise.
void QuizScreen::after(double ms, void (QuizScreen::*step)()) {
  if (pending_) runtime()->cancelTimer(pending_);
  pending_ = runtime()->setTimeout(this, ms, [this, step] {
    // Cleared before the step runs, so that a step which calls after() itself would keep its new
    // timer's id.
    pending_ = 0;
    (this->*step)();
  });
}

// Stops the voice before it, so that two never overlap. The praise is not played through
// `channel_`, and stopping the channel does not silence it.
void QuizScreen::playVoice(const std::string& sound) {
  if (channel_) channel_->stop();
  channel_ = runtime()->sound().play(sound);
}

void QuizScreen::begin() {
  Brimlet::stopAllSound();
  round_ = 0;
  score_ = 0;
  finished_ = false;
  accepting_ = false;
  asked_.clear();
  clearTiles();
  if (auto* done = getChildByName("mcDone")) done->setVisible(false);
  // All ten are set each time: with 6 rounds, dots 1 to 6 go back to frame 1 and show, and 7 to 10
  // are hidden.
  for (int r = 1; r <= 10; ++r)
    if (auto* dot = clip("dot" + std::to_string(r))) {
      dot->gotoAndStop(1);
      dot->setVisible(r <= rounds_);
    }
  // Said first, never only written: the child need not read to know what to do.
  double wait = kAfterInstructionMs;
  // Without the instruction's voice only the 400 ms pause is left; a voice of 2500 ms makes it
  // 2900.
  if (const auto* intro = runtime()->library().find("v_quiz_intro")) {
    playVoice("v_quiz_intro");
    wait += intro->sound.durationMs;
  }
  after(wait, &QuizScreen::nextRound);
}

void QuizScreen::nextRound() {
  // `round_` counts answered rounds, so it reaches `rounds_` right after the last right answer.
  if (round_ >= rounds_) {
    finish();
    return;
  }
  runtime::Runtime& rt = *runtime();
  const int n = static_cast<int>(sounds_.size());
  // Every item is asked once before any is asked again.
  std::vector<int> fresh;
  for (int k = 0; k < n; ++k)
    if (std::find(asked_.begin(), asked_.end(), k) == asked_.end()) fresh.push_back(k);
  // The pool starts anew without the item just asked, so that none comes twice running. With 4
  // items this happens in round 5; the one left out can be drawn again from round 6.
  if (fresh.empty()) {
    asked_.clear();
    for (int k = 0; k < n; ++k)
      if (k != target_) fresh.push_back(k);
  }
  target_ = fresh[draw(rt, fresh.size())];
  asked_.push_back(target_);
  // Others of the chapter, each of a group of its own and none of the item's.
  std::vector<int> others;
  for (int k = 0; k < n; ++k)
    if (groups_[k] != groups_[target_]) others.push_back(k);
  std::vector<int> picked{target_};
  // Each pass takes one item out of `others`, so the loop ends even when no further group is to be
  // had. For groups 1, 1, 2, 3 and an item of group 1, the other item of group 1 never enters and
  // three tiles are laid out.
  while (!others.empty() && static_cast<int>(picked.size()) < kMaxTiles) {
    size_t i = draw(rt, others.size());
    int k = others[i];
    others.erase(others.begin() + static_cast<long>(i));
    bool sameGroup =
        std::any_of(picked.begin(), picked.end(), [&](int p) { return groups_[p] == groups_[k]; });
    if (!sameGroup) picked.push_back(k);
  }
  // The item's tile goes to a slot of its own draw.
  std::swap(picked[0], picked[draw(rt, picked.size())]);
  clearTiles();
  tileItems_ = picked;
  auto* done = getChildByName("mcDone");
  const std::string& sym = symbol()->name;
  for (size_t s = 0; s < picked.size(); ++s) {
    auto tile = rt.create(sym + "_t" + std::to_string(picked[s] + 1));
    auto* slot = getChildByName("slot" + std::to_string(s + 1));
    if (!tile || !slot) continue;
    double x = slot->x();
    // Three tiles: the third stands centred under the first two.
    if (picked.size() == 3 && s == 2)
      if (auto* fourth = getChildByName("slot4")) x = (slot->x() + fourth->x()) / 2;
    tile->setX(x);
    tile->setY(slot->y());
    tile->setName("tile" + std::to_string(s + 1));
    tile->on(
        ev::kTap, [this, s](Event&) { tapped(s); }, this);
    // Placed just below the closing panel, so that the panel can cover the tiles; without a panel,
    // on top.
    addChildAt(tile, done ? childIndex(done) : numChildren());
    tiles_.push_back(tile);
  }
  firstTry_ = true;
  accepting_ = true;
  rt.devlog("quiz " + std::to_string(chapter_) + ": round " + std::to_string(round_ + 1) + " of " +
            std::to_string(rounds_) + ": item " + std::to_string(target_ + 1) + " at tile " +
            std::to_string(std::find(picked.begin(), picked.end(), target_) - picked.begin() + 1) +
            " of " + std::to_string(picked.size()));
  sayItem();
}

void QuizScreen::sayItem() {
  if (target_ >= 0) playVoice(sounds_[static_cast<size_t>(target_)]);
}

void QuizScreen::tapped(size_t slot) {
  // Taps during the praise are ignored, so a second tap on the right tile cannot count as another
  // round.
  if (!accepting_ || slot >= tiles_.size()) return;
  auto tile = tiles_[slot].lock();
  if (!tile) return;
  if (tileItems_[slot] != target_) {
    // Gently: a shake, the item said again, and another try.
    firstTry_ = false;
    if (channel_) channel_->stop();
    shake(tile.get());
    // The shake lasts 60 + 120 + 60 = 240 ms, and the item is said 150 ms after the tile has come
    // to rest.
    after(4 * kShakeStepMs + 150, &QuizScreen::sayItem);
    return;
  }
  accepting_ = false;
  // A wrong tap earlier in the round costs the point but not the round: `round_` goes up either
  // way.
  if (firstTry_) ++score_;
  ++round_;
  if (auto* dot = clip("dot" + std::to_string(round_))) dot->gotoAndStop(2);
  // The ring is a child of the tile and goes when clearTiles() destroys it.
  if (auto ring = runtime()->create("QuizRight"))
    if (auto* c = dynamic_cast<runtime::Container*>(tile.get())) runtime()->addAndStart(c, ring);
  if (channel_) channel_->stop();
  // The burst rises from the tile's top edge, leaving its letters in sight.
  double cx = 0, cy = 0;
  tile->stageCentre(cx, cy);
  double said = Praise::play(*this, cx, cy - tile->localBounds().h / 2);
  // Without a praise voice play() returns 0, and the next round comes after 700 + 500 = 1200 ms; a
  // voice of 1800 ms makes it 2300.
  after(std::max(said, 700.0) + kAfterPraiseMs, &QuizScreen::nextRound);
}

void QuizScreen::shake(runtime::DisplayObject* tile) {
  runtime::Runtime& rt = *runtime();
  rt.cancelTweensOf(tile);
  const double x = tile->x();
  // The tile may be destroyed between two steps, so the later ones hold it weakly and stop when it
  // has gone.
  std::weak_ptr<runtime::DisplayObject> weak = tile->self();
  // Right, left, right, home: four short steps.
  rt.tween(tile, {{runtime::TweenProp::X, x + 16}}, kShakeStepMs, runtime::Ease::QuadOut,
           [this, weak, x] {
             auto t = weak.lock();
             if (!t || t->destroyed()) return;
             runtime()->tween(t.get(), {{runtime::TweenProp::X, x - 16}}, 2 * kShakeStepMs,
                              runtime::Ease::QuadOut, [this, weak, x] {
                                auto u = weak.lock();
                                if (!u || u->destroyed()) return;
                                runtime()->tween(u.get(), {{runtime::TweenProp::X, x}},
                                                 kShakeStepMs, runtime::Ease::QuadOut);
                              });
           });
}

void QuizScreen::finish() {
  finished_ = true;
  accepting_ = false;
  // With no item set, sayItem() does nothing.
  target_ = -1;
  clearTiles();
  if (auto* done = getChildByName("mcDone")) {
    // The order counts: the panel is raised first and the close button after it, or the panel
    // would end up on top.
    setChildIndex(done, numChildren() - 1);
    done->setVisible(true);
  }
  // The close stays above the panel and its shade: it still closes the quiz,
  // as the panel's own way back to the book does.
  if (auto* closer = getChildByName("btnClose")) setChildIndex(closer, numChildren() - 1);
  runtime()->devlog("quiz " + std::to_string(chapter_) + ": finished, " + std::to_string(score_) +
                    " of " + std::to_string(rounds_) + " at the first tap");
  if (auto* root = Brimlet::getInstance()) {
    root->progress().quizFinished(chapter_, score_, rounds_);
    // Ten rounds heard and answered earn the star, however many tries they took.
    root->progress().earnStar(StarKind::Quiz, chapter_);
  }
  Praise::play(*this, Constants::STAGE_WIDTH / 2, kStarY);
}

// Both lists are emptied together, as a slot number is an index into each.
void QuizScreen::clearTiles() {
  for (auto& w : tiles_)
    if (auto t = w.lock(); t && !t->destroyed()) t->destroy();
  tiles_.clear();
  tileItems_.clear();
}

// Two buttons lead here, and a second call does nothing. stopAll also ends a praise voice, which
// `channel_` does not hold.
void QuizScreen::close() {
  if (closed_) return;
  closed_ = true;
  if (channel_) channel_->stop();
  runtime()->sound().stopAll();
  destroy();
}

// ---- the control that opens it

void QuizButton::onConstruct() {
  stop();
  auto it = def().data.find("chapter");
  if (it == def().data.end() || !wholeIn(it->second, 1, 1000, chapter_)) {
    runtime()->fault("symbol '" + symbol()->name + "': data 'chapter' is not a chapter number");
    return;
  }
  on(
      ev::kTap,
      [this](Event&) {
        if (auto* root = Brimlet::getInstance()) root->openQuiz(chapter_);
      },
      this);
  // The star is read once, as the button is made; one earned later shows only through another call
  // of showStar().
  if (auto* root = Brimlet::getInstance())
    showStar(root->progress().hasStar(StarKind::Quiz, chapter_));
}

}  // namespace vostrel::app
