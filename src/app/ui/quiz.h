// Find the sound: a chapter's quiz, shown over the whole app as the credits
// screen is. It says what to do, then in each of its rounds says an item of
// the chapter and lays out three or four tiles of the chapter, the item's
// among them. A right tap rings the tile green and is praised; a wrong one
// shakes the tile and says the item again, and the child tries again. After
// the last round the quiz shows its star.
//
// The library gives the chapter's items (their voices, in the symbol's data,
// and a tile symbol each, QuizN_tK) and their groups: items that sound or
// read alike are never offered side by side. The rounds are drawn with the
// runtime's seeded random numbers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class QuizScreen : public runtime::MovieClip {
 public:
  static inline const std::vector<std::string> kChildren = {"mcBg",
                                                            "btnClose",
                                                            "btnSay",
                                                            "slot1",
                                                            "slot2",
                                                            "slot3",
                                                            "slot4",
                                                            "dot1",
                                                            "dot2",
                                                            "dot3",
                                                            "dot4",
                                                            "dot5",
                                                            "dot6",
                                                            "dot7",
                                                            "dot8",
                                                            "dot9",
                                                            "dot10",
                                                            "mcDone",
                                                            "mcDone.btnAgain",
                                                            "mcDone.btnBook"};
  static constexpr int kMaxTiles = 4;
  static constexpr double kAfterInstructionMs = 400;
  static constexpr double kAfterPraiseMs = 500;
  static constexpr double kShakeStepMs = 60;
  static constexpr double kStarY = 550;  // where the finishing praise bursts

  void onConstruct() override;

  int chapter() const { return chapter_; }
  int round() const { return round_; }  // rounds answered so far
  int rounds() const { return rounds_; }
  int score() const { return score_; }  // rounds right at the first tap
  bool finished() const { return finished_; }
  // The item being asked (from 0), and the items of the tiles in slot order.
  int target() const { return target_; }
  const std::vector<int>& tileItems() const { return tileItems_; }

  // Starts again from the instruction and the first round.
  void begin();
  void close();

 private:
  void frame1();
  bool readData();
  void nextRound();
  void sayItem();
  void tapped(size_t slot);
  void shake(runtime::DisplayObject* tile);
  void finish();
  void clearTiles();
  void after(double ms, void (QuizScreen::*step)());
  void playVoice(const std::string& sound);

  int chapter_ = 0;
  int rounds_ = 10;
  std::vector<std::string> sounds_;
  std::vector<int> groups_;
  std::vector<int> asked_;  // items asked since the pool was last used up
  std::vector<int> tileItems_;
  std::vector<std::weak_ptr<runtime::DisplayObject>> tiles_;
  int round_ = 0;
  int target_ = -1;
  int score_ = 0;
  bool firstTry_ = true;
  bool accepting_ = false;
  bool finished_ = false;
  bool closed_ = false;
  runtime::TimerId pending_ = 0;
  std::shared_ptr<runtime::SoundChannel> channel_;
};

// The control that opens a chapter's quiz (its data names the chapter), on
// the chapter's last page and beside the chapter in the contents.
class QuizButton : public runtime::MovieClip {
 public:
  void onConstruct() override;
  int chapter() const { return chapter_; }
  // Frame 2 shows the chapter's star, frame 1 its grey outline.
  void showStar(bool earned) { gotoAndStop(earned ? 2 : 1); }

 private:
  int chapter_ = 0;
};

}  // namespace vostrel::app
