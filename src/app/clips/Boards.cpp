/*
 * Shows a board of shuffled tiles and plays the sound segment that belongs to the tile tapped.
 * When frame 1 runs, appear deals the numbers out to the tiles and remembers the sound clip. A tap
 * turns the tile's frame number into a label and passes it to startSegmentFromTap, which silences
 * everything before it starts the new segment.
 */
#include "clips/Boards.h"

#include "Brimlet.h"
#include "utils/Utils.h"

namespace vostrel::app {

using runtime::Event;
using runtime::MovieClip;

void showPauseButton() {
  if (Brimlet* root = Brimlet::getInstance())
    if (auto* pause = root->getChildByName("btnPause")) pause->setVisible(true);
}

void startSegmentFromTap(MovieClip* target, const std::string& label) {
  // Holds the target while stopAllSound moves other clips, so that asking destroyed() afterwards
  // is still valid.
  std::shared_ptr<runtime::DisplayObject> keep = target ? target->self() : nullptr;
  Brimlet::stopAllSound();
  // Offline, the old sound has already stopped, but the pause button and FRAME_STR are left alone.
  if (!Brimlet::isNetworkReachable()) return;
  if (target && !target->destroyed()) target->gotoAndPlay(label);
  showPauseButton();
  Brimlet::FRAME_STR = label;
}

void ShuffledBoard::onConstruct() {
  addFrameScript(1, [this] { appear(); });
}

// Draws without putting back: from 1, 2, 3 the index 1 gives 2 and leaves 1, 3. Zero means the
// pool is empty, which is clear because the pool starts at 1.
int ShuffledBoard::getUniqueIndex() {
  if (allIndexDummy.empty()) return 0;
  int p = Utils::randomRange(*runtime(), 0, static_cast<int>(allIndexDummy.size()) - 1);
  int n = allIndexDummy[p];
  allIndexDummy.erase(allIndexDummy.begin() + p);
  return n;
}

MovieClip* ShuffledBoard::mcSound() const {
  auto s = sound_.lock();
  // Null once the clip is freed or destroyed, so callers need only one test.
  return s && !s->destroyed() ? static_cast<MovieClip*>(s.get()) : nullptr;
}

void ShuffledBoard::appear() {
  stop();
  Brimlet::stopAllSound();
  allIndexDummy.clear();
  for (int n = 1; n <= poolSize_; ++n) allIndexDummy.push_back(n);
  if (auto* tiles = child<runtime::Container>("mcRandomAlim")) {
    for (const auto& c : tiles->children()) {
      int k = getUniqueIndex();
      auto* tile = dynamic_cast<MovieClip*>(c.get());
      if (!tile) continue;
      if (k == 0) {
        // More tiles than items: the extra tiles stay out of sight.
        tile->setVisible(false);
        continue;
      }
      tile->gotoAndStop(k);
      tile->setMouseChildren(false);
      tile->on(runtime::events::kTap, [this, tile](Event&) { tap(tile); }, tile);
    }
  }
  MovieClip* sound = nullptr;
  if (Brimlet* root = Brimlet::getInstance()) {
    if (target_ == Target::RootAlphabet) {
      sound = root->clip("mcAlifBaTaSnd");
    } else if (auto* book = root->clip("mcCon")) {
      sound = book->clip("mcSound1");
    }
  }
  sound_.reset();
  if (sound) sound_ = sound->self();
}

void ShuffledBoard::tap(MovieClip* tile) {
  // Keeps the board itself alive until the call it starts has returned.
  auto keep = self();
  startSegmentFromTap(mcSound(), "_" + std::to_string(tile->currentFrame()));
}

}  // namespace vostrel::app
