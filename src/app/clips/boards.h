// Shuffled letter boards: the tiles of a lesson in a new random order on
// every visit. A tile is a clip whose frame k shows item k; tapping it plays
// segment "_k" of the board's recitation clip, which repeats while looping.
// A board whose data gives "names" says item k's name first (the vowel-sign
// board: the sign's name, then its syllable).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

// Starts segment `label` of `target` the way a page pad's tap does: silence
// everything, test the network (an unreachable network ends the tap), play,
// show the pause button and remember the label for looping. A missing target
// plays nothing and the rest still happens.
void startSegmentFromTap(runtime::MovieClip* target, const std::string& label);

class ShuffledBoard : public runtime::MovieClip {
 public:
  enum class Target { RootAlphabet, PageSound1 };
  static constexpr double kNameGapMs = 250;  // between a name and its segment
  ShuffledBoard(int poolSize, Target target) : poolSize_(poolSize), target_(target) {}
  void onConstruct() override;
  static inline const std::vector<std::string> kChildren = {"mcRandomAlim"};

  // Draws one number from the pool and removes it; 0 when the pool is empty.
  int getUniqueIndex();

  std::vector<int> allIndexDummy;
  runtime::MovieClip* mcSound() const;

 private:
  void appear();
  void tap(runtime::MovieClip* tile);
  // The voice said before item k's segment (the board's data "names"), or "".
  std::string nameOf(int k) const;
  runtime::TimerId pendingSegment_ = 0;
  int poolSize_;
  Target target_;
  std::weak_ptr<runtime::DisplayObject> sound_;
  // The ring over the tile being read, shown while its segment plays.
  void ringOn(runtime::MovieClip* tile);
  void updateRing();
  std::shared_ptr<runtime::Graphic> ring_;
  bool ringTickWired_ = false;
};

// The board of the 30 letters, sounding the root's alphabet clip.
class m4 : public ShuffledBoard {
 public:
  m4() : ShuffledBoard(30, Target::RootAlphabet) {}
};

// The board of the 13 vowel signs, sounding its page's mcSound1.
class m4matra : public ShuffledBoard {
 public:
  m4matra() : ShuffledBoard(13, Target::PageSound1) {}
};

}  // namespace vostrel::app
