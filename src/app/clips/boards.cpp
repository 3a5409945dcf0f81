/*
 * Deals the items of a lesson at random over a board's tiles and turns a tap on a tile into sound
 * with a ring around it. Frame 1 refills the number pool, gives the tiles their frames and looks
 * up the clip that taps will play. A tap starts that clip's segment directly, or plays a name
 * first and leaves the segment to a timer, which gives up if all sound was stopped meanwhile. The
 * ring takes its visibility from the clip's own state, so no separate call has to switch it off.
 */
#include "clips/boards.h"

#include <cmath>
#include <sstream>

#include "brimlet.h"
#include "named_children.h"
#include "ui/instruction.h"
#include "utils/utils.h"

namespace vostrel::app {

using runtime::Event;
using runtime::MovieClip;

void startSegmentFromTap(MovieClip* target, const std::string& label) {
  // Holds the target through the stop below, so that destroyed() can still be asked of it
  // afterwards.
  std::shared_ptr<runtime::DisplayObject> keep = target ? target->self() : nullptr;
  Brimlet::stopAllSound();
  if (!Brimlet::mayPlayVoice()) return;
  if (target && !target->destroyed()) target->gotoAndPlay(label);
  Brimlet::showPauseButton();
  Brimlet::FRAME_STR = label;
}

void ShuffledBoard::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] { appear(); });
}

// Drawing without replacement keeps the tiles distinct: from the pool 1, 2, 3 a draw of index 1
// returns 2 and leaves 1, 3. Since the pool starts at 1, a result of 0 can only mean that it ran
// out.
int ShuffledBoard::getUniqueIndex() {
  if (allIndexDummy.empty()) return 0;
  int p = Utils::randomRange(*runtime(), 0, static_cast<int>(allIndexDummy.size()) - 1);
  int n = allIndexDummy[p];
  allIndexDummy.erase(allIndexDummy.begin() + p);
  return n;
}

MovieClip* ShuffledBoard::mcSound() const {
  auto s = sound_.lock();
  return s && !s->destroyed() ? static_cast<MovieClip*>(s.get()) : nullptr;
}

void ShuffledBoard::appear() {
  stop();
  Brimlet::stopAllSound();
  sayInstruction(*this);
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
      tile->on(
          runtime::events::kTap, [this, tile](Event&) { tap(tile); }, tile);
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

std::string ShuffledBoard::nameOf(int k) const {
  auto it = def().data.find("names");
  if (it == def().data.end() || k < 1) return {};
  std::stringstream in(it->second);
  std::string name;
  // Empty entries still count, so positions hold: in "a,,c" item 3 is "c" and item 2 has no name.
  for (int i = 1; std::getline(in, name, ','); ++i)
    if (i == k) return runtime()->library().contains(name) ? name : std::string();
  return {};
}

void ShuffledBoard::tap(MovieClip* tile) {
  auto keep = self();
  const int k = tile->currentFrame();
  const std::string label = "_" + std::to_string(k);
  if (pendingSegment_) runtime()->cancelTimer(pendingSegment_);
  pendingSegment_ = 0;
  const std::string name = nameOf(k);
  const format::SymbolDef* voice = name.empty() ? nullptr : runtime()->library().find(name);
  if (!voice) {
    startSegmentFromTap(mcSound(), label);
    if (!destroyed()) ringOn(tile);
    return;
  }
  // The name first, then the segment; a stop in between (the pause button,
  // another tap) ends both.
  Brimlet::stopAllSound();
  if (!Brimlet::mayPlayVoice()) return;
  Brimlet::SndChannel = runtime()->sound().play(name);
  Brimlet::showPauseButton();
  // Read after this tap's own stop, so only a later stop makes the timer's comparison fail.
  const unsigned stops = Brimlet::stopCount();
  std::weak_ptr<runtime::DisplayObject> weakTile = tile->self();
  // A name of 800 ms puts the segment 1050 ms after the tap.
  pendingSegment_ = runtime()->setTimeout(this, voice->sound.durationMs + kNameGapMs,
                                          [this, label, stops, weakTile] {
                                            // Cleared first, so that the next tap does not cancel
                                            // a timer that has already fired.
                                            pendingSegment_ = 0;
                                            if (Brimlet::stopCount() != stops) return;
                                            startSegmentFromTap(mcSound(), label);
                                            auto t = weakTile.lock();
                                            if (!destroyed() && t && !t->destroyed())
                                              ringOn(static_cast<MovieClip*>(t.get()));
                                          });
}

void ShuffledBoard::ringOn(MovieClip* tile) {
  auto* tiles = child<runtime::Container>("mcRandomAlim");
  // The ring is placed in the container's coordinates, which fit only a direct child of it.
  if (!tiles || tile->parent() != tiles) return;
  // The tile's own box: its letters' line boxes stand taller than the tile,
  // and a ring round them would cover the tiles above and below.
  format::Rect b = tile->def().hitArea ? *tile->def().hitArea : tile->localBounds();
  if (b.empty()) return;
  if (ring_) tiles->removeChild(ring_.get());
  format::ShapeDef shape;
  shape.type = format::ShapeType::RoundRect;
  const double margin = 8;
  // Centred on the shape's origin, so that the pulse scales it about its middle: a box 100 wide
  // gives x = -58 and width 116.
  shape.box = {-b.w / 2 - margin, -b.h / 2 - margin, b.w + 2 * margin, b.h + 2 * margin};
  shape.radius = 24;
  shape.fill = format::Colour{0xF59E0B, 0.13};
  shape.stroke = format::Colour{0xF59E0B, 1.0};
  shape.strokeWidth = 8;
  ring_ = runtime::Graphic::makeShape(shape);
  ring_->setMouseEnabled(false);
  ring_->setPosition(tile->x() + (b.x + b.w / 2) * tile->scaleX(),
                     tile->y() + (b.y + b.h / 2) * tile->scaleY());
  tiles->addChild(ring_);
  // One tick handler serves the board for good, because it reads ring_ afresh and so also drives a
  // ring that replaced an earlier one.
  if (!ringTickWired_) {
    ringTickWired_ = true;
    runtime()->onTick(
        this, [this] { updateRing(); }, [this] { return ring_ && ring_->visible(); });
  }
  updateRing();
}

void ShuffledBoard::updateRing() {
  if (!ring_) return;
  MovieClip* sound = mcSound();
  // A clip on frame 1 does not count as reading, even while it plays.
  bool reading = sound && sound->playing() && sound->currentFrame() > 1;
  ring_->setVisible(reading);
  // A gentle pulse while the item is read.
  if (reading) ring_->setScale(1.0 + 0.03 * std::sin(runtime()->now() / 600.0 * 2 * M_PI));
}

}  // namespace vostrel::app
