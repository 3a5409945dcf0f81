/*
 * Runs a card-matching game as a chain of frame scripts, timers and bubbling events. A menu tap
 * stores a level label, the "code" frame jumps to it, and levelEntry() collects the cards, fills a
 * deck of letter pairs and deals after a short delay. A tap records a pick and starts the card's
 * spin; the animation clip reports its end with SPIN_FRONT, which either frees the board for the
 * second pick or starts the one-second wait before checkPair(). The picks, iFace and the dim layer
 * together tell which of these steps is under way, so they must change together.
 */
#include "clips/mc_match_game.h"

#include <algorithm>
#include <cmath>

#include "brimlet.h"
#include "constants.h"
#include "named_children.h"
#include "ui/instruction.h"
#include "ui/praise.h"
#include "utils/utils.h"

namespace vostrel::app {

using runtime::DisplayObject;
using runtime::Event;
using runtime::MovieClip;
namespace ev = runtime::events;

namespace {
// Where the praise burst rises: over the win panel's stars.
constexpr double kWinPraiseY = 330;

// One row per level: the frame label to jump to, how many letters are drawn (each goes into the
// deck twice), and the name of that frame's back button.
struct Level {
  const char* label;
  int pairs;
  const char* back;
};
const Level kLevels[] = {{"one", 2, "btnBack1"}, {"two", 3, "btnBack2"}, {"three", 7, "btnBack3"}};

// The search starts at the parent, so `o` itself is not a candidate; a null `o` or no match gives
// null.
template <typename T>
T* ancestor(const DisplayObject* o) {
  for (DisplayObject* p = o ? o->parent() : nullptr; p; p = p->parent())
    if (auto* t = dynamic_cast<T*>(p)) return t;
  return nullptr;
}

}  // namespace

// ---- the holder

void mcGameContainer::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] {
    // The stop has to come before the instruction, or it would cut off what has just begun.
    Brimlet::stopAllSound();
    sayInstruction(*this);
    // Like the page control of the same name on lesson pages: it silences
    // whatever is read and starts nothing.
    if (auto* quiet = namedChild(*this, "btn_takhtino11"))
      quiet->on(
          ev::kTap,
          [this](Event&) {
            // Holds the clip through the handler, so that destroyed() can still be asked after the
            // calls below.
            auto keep = self();
            Brimlet::stopAllSound();
            if (!Brimlet::mayPlayVoice() || destroyed()) return;
            Brimlet::showPauseButton();
          },
          this);
  });
}

// ---- the letter picture

void AlifBox::onConstruct() { stop(); }

// ---- the card's animation clip

int mcFun::endOf(const std::string& label) const {
  // Labels may stand in any order, since each later one can only lower `end`. With labels on
  // frames 1, 10 and 20 of a 30-frame clip, the results are 9, 19 and 30.
  int start = frameOfLabel(label);
  if (!start) return 0;
  int end = totalFrames();
  for (const auto& [l, f] : def().labels)
    if (f > start && f - 1 < end) end = f - 1;
  return end;
}

void mcFun::onConstruct() {
  addFrameScript(1, [this] { stop(); });
  // A label the clip lacks gives 0, and the script for that animation is left out.
  if (int f = endOf("scaleOut")) addFrameScript(f, [this] { stop(); });
  if (int f = endOf("SpinFront")) addFrameScript(f, [this] { spinFrontEnd(); });
  if (int f = endOf("SpinBack")) addFrameScript(f, [this] { spinBackEnd(); });
  if (int f = endOf("CardFadeOut")) addFrameScript(f, [this] { fadeOutEnd(); });
  // The face pictures: each shows the card's letter from the frame it appears.
  std::vector<int> faceFrames;
  // Several face pictures may appear on the same frame. Each start frame is kept once, because the
  // script below already goes through all children named "mcFace".
  for (const auto& p : def().children)
    if (p.name == "mcFace" &&
        std::find(faceFrames.begin(), faceFrames.end(), p.from) == faceFrames.end())
      faceFrames.push_back(p.from);
  for (int from : faceFrames) {
    addFrameScript(from, [this] {
      mcBox* box = card();
      if (!box) return;
      // The letter number serves directly as the frame number: a card with col 5 shows frame 5 of
      // its face.
      for (const auto& c : children())
        if (c->name() == "mcFace")
          if (auto* face = dynamic_cast<MovieClip*>(c.get())) face->gotoAndStop(box->col);
    });
  }
}

mcBox* mcFun::card() const { return dynamic_cast<mcBox*>(parent()); }

// Ends the turn to the front: the card goes to its front frame, the letter is spoken, and
// SPIN_FRONT tells the game that the spin is over.
void mcFun::spinFrontEnd() {
  stop();
  auto keep = self();
  mcBox* box = card();
  if (!box) return;
  // Read before the card changes frame, because the change may take this clip off the card; `keep`
  // holds the clip for the rest of the method.
  int col = box->col;
  box->gotoAndStop(2);
  if (auto* alif = box->clip("mcAlif")) alif->gotoAndStop(col);
  auto* game = ancestor<mcMatchGame>(this);
  // On the game's "bobo" frame the card still turns, but no letter is spoken and no SPIN_FRONT is
  // sent.
  if (game && game->currentLabel() == "bobo") return;
  if (runtime()) runtime()->sound().stopAll();
  // The alphabet clip has one label per letter: letter 5 plays from "_5".
  if (Brimlet* root = Brimlet::getInstance())
    if (auto* alphabet = root->clip("mcAlifBaTaSnd"))
      alphabet->gotoAndPlay("_" + std::to_string(col));
  if (!destroyed()) dispatchEvent(Event(Constants::SPIN_FRONT, true, true));
}

void mcFun::spinBackEnd() {
  stop();
  auto keep = self();
  // The card is on its back already when the game turns it; going there
  // again would replay its appear animation.
  if (mcBox* box = card(); box && box->currentFrame() != 1) box->gotoAndStop(1);
  // turnBack() listens for this on the second card of the pair and lifts the dim layer there.
  if (!destroyed()) dispatchEvent(Event(Constants::HIDE_DIM, true, true));
}

void mcFun::fadeOutEnd() {
  stop();
  // removePair() waits for this on the second card before it hides the pair and counts it off.
  dispatchEvent(Event(Constants::CARD_FADE_OUT, true, true));
}

// ---- the card

void mcBox::onConstruct() {
  requireChildren(*this, kChildren);
  setMouseChildren(false);
  // Each visit to frame 1 starts the appear animation. Code that sends a card here for another
  // reason must start its own animation afterwards, as turnBack() and removePair() do.
  addFrameScript(1, [this] {
    stop();
    if (auto* f = fun()) f->gotoAndPlay("scaleOut");
  });
  addFrameScript(2, [this] { stop(); });
}

// ---- the game

void mcMatchGame::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(kMenuFrame, [this] { menuFrame(); });
  if (int f = frameOfLabel("code")) addFrameScript(f, [this] { codeFrame(); });
  for (const Level& l : kLevels)
    if (int f = frameOfLabel(l.label)) {
      Level level = l;
      addFrameScript(f, [this, level] { levelEntry(level.pairs, level.back); });
    }
  if (int f = frameOfLabel("null")) addFrameScript(f, [this] { nullFrame(); });
  // One listener for the whole life of the game; set-up runs on every game.
  on(
      Constants::SPIN_FRONT, [this](Event& e) { spinFrontHandler(e); }, this);
}

// The picks are held weakly, so a card that has left the stage reads as no pick. The cast holds
// because cardTapped() stores nothing but cards.
mcBox* mcMatchGame::first_tile() const {
  auto p = first_.lock();
  return p && !p->destroyed() ? static_cast<mcBox*>(p.get()) : nullptr;
}

mcBox* mcMatchGame::second_tile() const {
  auto p = second_.lock();
  return p && !p->destroyed() ? static_cast<mcBox*>(p.get()) : nullptr;
}

// Gives null for an index past the end as well as for a card that is gone, so the dealing code has
// one test for both.
mcBox* mcMatchGame::tileAt(size_t i) const {
  if (i >= tiles.size()) return nullptr;
  auto p = tiles[i].lock();
  return p && !p->destroyed() ? static_cast<mcBox*>(p.get()) : nullptr;
}

// The dim layer stands in for the level frame. Without a live one the game itself is the owner,
// which is why forgetLevel() also stops the two timers by hand.
DisplayObject* mcMatchGame::levelOwner() {
  auto o = owner_.lock();
  return o && !o->destroyed() ? o.get() : this;
}

// Must run before a new owner_ is set, since it drops the old one. labelStr is left alone;
// menuFrame() clears that itself.
void mcMatchGame::forgetLevel() {
  if (timer) timer->stop();
  if (pause_timer) pause_timer->stop();
  timer.reset();
  pause_timer.reset();
  tiles.clear();
  clearPicks();
  iFace = -1;
  owner_.reset();
}

void mcMatchGame::menuFrame() {
  stop();
  forgetLevel();
  labelStr.clear();
  // The row's position picks the button: row 0, "one", belongs to btn1, and row 2, "three", to
  // btn3. Reordering kLevels would move the levels between buttons.
  for (size_t i = 0; i < std::size(kLevels); ++i) {
    if (auto* b = getChildByName("btn" + std::to_string(i + 1))) {
      std::string label = kLevels[i].label;
      b->on(
          ev::kTap,
          [this, label](Event&) {
            // Stored before the jump, because codeFrame() reads it to choose the level.
            labelStr = label;
            gotoAndStop("code");
          },
          b);
    }
  }
}

// A relay between menu and level: it resets the deal, takes the letter list from the root and
// moves on. With no label chosen, or one the clip lacks, it goes back to the menu.
void mcMatchGame::codeFrame() {
  arrColorDeck.clear();
  allIndexDummy.clear();
  if (Brimlet* root = Brimlet::getInstance()) arrArabic = root->arrArabic;
  iC = 0;
  counter = -1;
  iFace = -1;
  tiles.clear();
  if (labelStr.empty() || !hasLabel(labelStr)) {
    gotoAndStop(kMenuFrame);
    return;
  }
  gotoAndStop(labelStr);
}

// Prepares a level in a fixed order: old state dropped, owner found, timer made for that owner,
// cards collected, deck filled. Nothing is dealt until startLevel() runs 100 ms later.
void mcMatchGame::levelEntry(int pairs, const std::string& backName) {
  stop();
  forgetLevel();
  iC = 0;
  counter = -1;
  iFace = -1;
  allIndexDummy.clear();
  arrColorDeck.clear();
  if (auto* dim = getChildByName("mcDim")) owner_ = dim->self();
  // The deal timer belongs to this level frame and ends with it.
  timer = runtime()->makeTimer(levelOwner(), 40, 0);
  // The timer is only prepared here; deal() starts it and dealTick() stops it after the last card.
  timer->onTimer = [this] { dealTick(); };
  showDim(true);
  // Cards are found by name, tile1, tile2 and so on, up to the first missing number. A gap in the
  // numbering would leave the later cards out of the game.
  for (int k = 1;; ++k) {
    auto* card = dynamic_cast<mcBox*>(getChildByName("tile" + std::to_string(k)));
    if (!card) break;
    tiles.push_back(card->self());
    // No taps until deal() has given the card a letter.
    card->setMouseEnabled(false);
    card->on(
        ev::kTap, [this, card](Event&) { cardTapped(card); }, card);
  }
  // Entry 0 of arrArabic is not counted: a list of 29 entries gives the pool 1 to 28. An empty
  // list gives -1, and the pool stays empty.
  int letters = static_cast<int>(arrArabic.size()) - 1;
  for (int n = 1; n <= letters; ++n) allIndexDummy.push_back(n);
  // Each drawn letter goes in twice, so 3 pairs make a deck of 6. The loop ends early when one
  // number is left, as getUniqueIndex() would then return 0.
  for (int i = 0; i < pairs && allIndexDummy.size() > 1; ++i) {
    int n = getUniqueIndex();
    arrColorDeck.push_back(n);
    arrColorDeck.push_back(n);
  }
  if (auto* back = getChildByName(backName))
    back->on(
        ev::kClick, [this](Event&) { gotoAndStop(kMenuFrame); }, back);
  runtime()->setTimeout(levelOwner(), 100, [this] { startLevel(); });
}

int mcMatchGame::getUniqueIndex() {
  // Positions are drawn from 1 upward: the number standing first in the pool
  // is never drawn, so letter 1 never reaches the deck.
  int size = static_cast<int>(allIndexDummy.size());
  if (size < 2) return 0;
  // From the pool {1, 2, 3, 4}, position 2 yields letter 3 and leaves {1, 2, 4}, so no letter is
  // drawn twice in a level.
  int p = Utils::randomRange(*runtime(), 1, size - 1);
  int n = allIndexDummy[p];
  allIndexDummy.erase(allIndexDummy.begin() + p);
  return n;
}

void mcMatchGame::startLevel() {
  if (auto* win = getChildByName("mcWin")) {
    win->setVisible(false);
    // The panel may still carry its listener from an earlier game; the hasListener() test keeps
    // one tap from being handled twice.
    if (auto* panel = dynamic_cast<runtime::Container*>(win))
      if (auto* restart = panel->getChildByName("btnReastart");
          restart && !restart->hasListener(ev::kClick))
        restart->on(
            ev::kClick, [this](Event&) { gotoAndPlay("null"); }, restart);
  }
  deal();
}

void mcMatchGame::deal() {
  cardsLeft = 0;
  for (size_t i = 0; i < tiles.size(); ++i) {
    mcBox* card = tileAt(i);
    if (!card) continue;
    ++counter;
    if (arrColorDeck.empty()) {
      // A level with more cards than its deck: the card stays out of play.
      card->setVisible(false);
      continue;
    }
    // Picks a random place in what is left of the deck: 0.6 with 4 entries gives 2.4, so place 2.
    // The entry is then removed, so each one goes to a single card.
    size_t r = static_cast<size_t>(std::floor(runtime()->random() * arrColorDeck.size()));
    card->col = arrColorDeck[r];
    arrColorDeck.erase(arrColorDeck.begin() + static_cast<long>(r));
    card->setMouseEnabled(true);
    // In play but unseen until dealTick() reaches the card.
    card->setAlpha(0);
    ++cardsLeft;
  }
  if (timer) timer->start();
}

// Reveals one card per tick. iC advances even when a card is gone, so with 4 tiles the fourth tick
// always ends the deal and lifts the dim layer.
void mcMatchGame::dealTick() {
  if (mcBox* card = tileAt(iC)) {
    if (auto* f = card->fun()) f->gotoAndPlay("scaleOut");
    card->setAlpha(1);
  }
  ++iC;
  if (iC >= tiles.size()) {
    if (timer) timer->stop();
    showDim(false);
  }
}

void mcMatchGame::showDim(bool show) {
  if (auto* dim = getChildByName("mcDim")) dim->setVisible(show);
}

void mcMatchGame::clearPicks() {
  first_.reset();
  second_.reset();
}

// The dim layer goes up first and stays while the card spins. iFace records whether the first or
// the second pick is turning, for spinFrontHandler() to act on.
void mcMatchGame::cardTapped(mcBox* card) {
  showDim(true);
  mcBox* first = first_tile();
  if (!first) {
    first_ = card->self();
    if (auto* f = card->fun()) f->gotoAndPlay("SpinFront");
    iFace = 1;
  } else if (!second_tile() && card != first) {
    second_ = card->self();
    if (auto* f = card->fun()) f->gotoAndPlay("SpinFront");
    iFace = 2;
  } else if (card == first) {
    // Tapping the open card again starts no spin, so no SPIN_FRONT would follow to lift the dim
    // layer.
    showDim(false);
  }
  // Otherwise a pair is pending: the tap changes nothing.
}

void mcMatchGame::spinFrontHandler(Event& e) {
  e.stopPropagation();
  // iFace is reset at once, so a further SPIN_FRONT without a new pick does nothing.
  if (iFace == 1) {
    iFace = -1;
    showDim(false);
  } else if (iFace == 2) {
    iFace = -1;
    // The dim layer stays up through this second, giving the learner time to see both letters.
    pause_timer = runtime()->makeTimer(levelOwner(), 1000, 1);
    pause_timer->onTimer = [this] { checkPair(); };
    pause_timer->start();
  }
}

void mcMatchGame::checkPair() {
  mcBox* a = first_tile();
  mcBox* b = second_tile();
  // turnBack() and removePair() use both picks without testing them; this check is what they rely
  // on.
  if (!a || !b) return;
  if (a->col == b->col)
    removePair();
  else
    turnBack();
}

void mcMatchGame::turnBack() {
  mcBox* a = first_tile();
  mcBox* b = second_tile();
  for (mcBox* c : {a, b}) {
    c->gotoAndStop(1);
    if (auto* f = c->fun()) f->gotoAndPlay("SpinBack");
  }
  // The listener removes itself, but its id is known only after on() returns. The shared box lets
  // the handler read the id that is filled in later.
  auto id = std::make_shared<runtime::ListenerId>(0);
  *id = b->on(
      Constants::HIDE_DIM,
      [this, b, id](Event& e) {
        e.stopPropagation();
        b->off(*id);
        showDim(false);
      },
      b);
  // The picks are dropped while the cards still turn; removePair() keeps them until the fade has
  // ended.
  clearPicks();
}

void mcMatchGame::removePair() {
  mcBox* a = first_tile();
  mcBox* b = second_tile();
  for (mcBox* c : {a, b}) {
    c->gotoAndStop(1);
    if (auto* f = c->fun()) f->gotoAndPlay("CardFadeOut");
  }
  auto id = std::make_shared<runtime::ListenerId>(0);
  // The listener hangs on `b`, so the other card may be gone when it runs and is held weakly.
  std::weak_ptr<DisplayObject> wa = a->self();
  *id = b->on(
      Constants::CARD_FADE_OUT,
      [this, wa, b, id](Event& e) {
        e.stopPropagation();
        b->off(*id);
        showDim(false);
        for (DisplayObject* c : {wa.lock().get(), static_cast<DisplayObject*>(b)}) {
          if (!c) continue;
          c->setVisible(false);
          c->setMouseEnabled(false);
        }
        clearPicks();
        // cardsLeft is unsigned, so the test keeps it from wrapping below zero. Four cards go 4,
        // 2, 0, and 0 is the win.
        cardsLeft = cardsLeft >= 2 ? cardsLeft - 2 : 0;
        if (cardsLeft == 0) {
          if (auto* win = clip("mcWin")) {
            win->setVisible(true);
            win->gotoAndPlay(2);
          }
          // Stopped before the praise starts, so that the praise is not silenced with the rest.
          Brimlet::stopAllSound();
          // The win is said aloud too: a child who cannot read sees only stars.
          Praise::play(*this, Constants::STAGE_WIDTH / 2, kWinPraiseY);
          // The won game is its page's star.
          if (Brimlet* root = Brimlet::getInstance())
            if (MovieClip* con = root->clip("mcCon"))
              root->progress().earnStar(StarKind::Page, con->currentFrame());
        }
      },
      b);
}

// There is no stop() here: the restart button enters with gotoAndPlay(), and the clip plays on
// from this frame.
void mcMatchGame::nullFrame() {
  forgetLevel();
  Brimlet::showFullScreen();
}

}  // namespace vostrel::app
