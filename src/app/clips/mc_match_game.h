// The memory match game: the learner picks a level, the game deals face-down
// letter cards, and two cards turned face up in a row either match (both fade
// away) or turn back after a second. Every card turned face up speaks its
// letter through the root's alphabet clip. The last pair gone shows the win
// panel, whose restart passes the advert pacing and returns to the menu.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class mcBox;

// The one-frame holder of the game on its book page; it silences the page
// when it is shown.
class mcGameContainer : public runtime::MovieClip {
 public:
  void onConstruct() override;
  static inline const std::vector<std::string> kChildren = {"mcMatchGame", "btn_takhtino11"};
};

// The letter picture of a card: frame k shows letter k. It never plays.
class AlifBox : public runtime::MovieClip {
 public:
  void onConstruct() override;
};

// A card's animation clip. Its four animations start at the labels
// "scaleOut", "SpinFront", "SpinBack" and "CardFadeOut"; each ends on the
// frame before the next label (the last on the clip's last frame), where the
// clip rests and does that animation's end action. Children named "mcFace"
// show the card's letter while the face is seen during an animation.
class mcFun : public runtime::MovieClip {
 public:
  void onConstruct() override;
  // The frame on which the animation starting at `label` ends; 0 when missing.
  int endOf(const std::string& label) const;

 private:
  void spinFrontEnd();
  void spinBackEnd();
  void fadeOutEnd();
  mcBox* card() const;
};

// A card: frame 1 the back face, frame 2 the front face with the letter
// picture `mcAlif`. It takes taps as a whole.
class mcBox : public runtime::MovieClip {
 public:
  void onConstruct() override;
  // The card's letter number, set by the deal.
  int col = 0;
  runtime::MovieClip* fun() const { return clip("mcFun"); }
  static inline const std::vector<std::string> kChildren = {"mcFun", "mcAlif"};
};

class mcMatchGame : public runtime::MovieClip {
 public:
  // Where the level frames and the set-up stand.
  static constexpr int kMenuFrame = 1;

  void onConstruct() override;
  // The level menu's buttons, each level's back button, the dim layer and
  // the win panel with its restart button; the cards differ by level.
  static inline const std::vector<std::string> kChildren = {
      "btn1",     "btn2",  "btn3",  "btnBack1",         "btnBack2",
      "btnBack3", "mcDim", "mcWin", "mcWin.btnReastart"};

  // Draws a letter from the pool, never its first entry (see the .cpp).
  int getUniqueIndex();

  // Game state.
  std::string labelStr;
  std::vector<int> arrArabic;
  std::vector<int> allIndexDummy;
  std::vector<int> arrColorDeck;
  std::vector<std::weak_ptr<runtime::DisplayObject>> tiles;
  int counter = -1;
  size_t iC = 0;
  int iFace = -1;
  unsigned cardsLeft = 0;
  std::shared_ptr<runtime::Timer> timer;
  std::shared_ptr<runtime::Timer> pause_timer;
  mcBox* first_tile() const;
  mcBox* second_tile() const;
  // True while a pair check, turn back or removal is under way.
  bool pairPending() const { return !second_.expired(); }

 private:
  void menuFrame();
  void codeFrame();
  void levelEntry(int pairs, const std::string& backName);
  void nullFrame();
  void startLevel();
  void deal();
  void dealTick();
  void cardTapped(mcBox* card);
  void spinFrontHandler(runtime::Event& e);
  void checkPair();
  void turnBack();
  void removePair();
  void showDim(bool show);
  void clearPicks();
  void forgetLevel();
  mcBox* tileAt(size_t i) const;
  // The object the level's timers hang on: it is part of the level frame,
  // so leaving the level ends every timer of it.
  runtime::DisplayObject* levelOwner();

  std::weak_ptr<runtime::DisplayObject> first_, second_;
  std::weak_ptr<runtime::DisplayObject> owner_;
};

}  // namespace vostrel::app
