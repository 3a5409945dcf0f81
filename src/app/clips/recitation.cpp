#include "clips/recitation.h"

#include <cstdlib>
#include <set>

#include "brimlet.h"
#include "clips/reading_along.h"
#include "constants.h"
#include "ui/praise.h"

namespace vostrel::app {

namespace {
// The label of the segment that `frame` belongs to: the segment label ("_N")
// nearest before it. Empty before the first.
std::string segmentAt(const format::ClipDef& def, int frame) {
  std::string best;
  int bestFrame = 0;
  for (const auto& [name, f] : def.labels)
    if (f <= frame && f > bestFrame && segmentNumber(name) > 0) {
      best = name;
      bestFrame = f;
    }
  return best;
}
}  // namespace

void RecitationClip::onConstruct() {
  // Its ring stands over the tile being read; the tile, not the ring, takes a
  // tap there, so that tapping the item again restarts it.
  setMouseEnabled(false);
  setMouseChildren(false);
  addFrameScript(1, [this] { frameOneAction(); });
  const auto& ends = def().endFrames;
  for (size_t k = 0; k < ends.size(); ++k) {
    EndAction a = actionAt(k, ends.size());
    addFrameScript(ends[k], [this, a] { endAction(a); });
  }
}

void RecitationClip::frameOneAction() { stop(); }

void RecitationClip::earnPageStar() {
  Brimlet* root = Brimlet::getInstance();
  runtime::MovieClip* con = root ? root->clip("mcCon") : nullptr;
  if (!con || parent() != con) return;  // the alphabet clip of the reader is no page's
  const int page = con->currentFrame();
  Progress& progress = root->progress();
  if (progress.hasStar(StarKind::Page, page)) return;
  // Every segment of every recitation clip standing on the page, as the
  // progress keeps them (the second clip's segments from 101).
  const std::set<int>& heard = progress.heard(page);
  int needed = 0;
  for (const auto& c : con->children()) {
    auto* clip = dynamic_cast<RecitationClip*>(c.get());
    if (!clip) continue;
    const int base = clip->name() == "mcSound2" ? 100 : 0;
    const int count = static_cast<int>(clip->def().endFrames.size());
    for (int k = 1; k <= count; ++k, ++needed)
      if (!heard.count(base + k)) return;
  }
  if (needed == 0) return;
  progress.earnStar(StarKind::Page, page);
  Praise::play(*root, Constants::STAGE_WIDTH / 2, kPageStarY);
}

void RecitationClip::endAction(EndAction a) {
  stop();
  // The segment played to its end: its item was heard on the book's page.
  if (Brimlet* root = Brimlet::getInstance())
    if (runtime::MovieClip* con = root->clip("mcCon"))
      root->progress().itemHeard(con->currentFrame(), segmentAt(def(), currentFrame()),
                                 name() == "mcSound2"        ? 1
                                 : name() == "mcAlifBaTaSnd" ? 2
                                                             : 0);
  earnPageStar();
  // A row being read goes on to its next item instead.
  if (RowRecital::takeEnd(*this)) return;
  if (a == EndAction::Stop || !Brimlet::LOOPING || !ReadingAlong::anotherPass()) return;
  if (a == EndAction::SilencingLoop || a == EndAction::GuardedLoop) {
    // The rewind comes first and the go-to after it, so the clip plays on
    // from FRAME_STR even when the stop of all sound rewinds this clip. That
    // stop is the loop's own: the passes played so far still count.
    ReadingAlong::KeepCount keep;
    Brimlet::stopAllSound();
    if (destroyed()) return;
  }
  if (a == EndAction::GuardedLoop) {
    Brimlet* root = Brimlet::getInstance();
    runtime::MovieClip* con = root ? root->clip("mcCon") : nullptr;
    if (con && con->currentLabel() == Brimlet::GAME_LABEL) return;
  }
  gotoAndPlay(Brimlet::FRAME_STR);
  // The stop of all sound above hid the pause button; a repeat that starts
  // shows it again, so that pause can still stop the repeats.
  if (a != EndAction::PlainLoop && playing()) Brimlet::showPauseButton();
}

void AlifClip::frameOneAction() {
  stop();
  if (runtime() && !Brimlet::stoppingAllSound()) runtime()->sound().stopAll();
}

void IndicatorClip::onConstruct() {
  const auto& ends = def().endFrames;
  addFrameScript(1, [this] { stop(); });
  for (int f : ends)
    addFrameScript(f, [this] {
      stop();
      if (Brimlet::LOOPING) gotoAndPlay(Brimlet::FRAME_STR);
    });
  // It stands where the voice stands: at rest, or at the end frame where the
  // voice stopped instead of looping (the set repeats were played). Busy only
  // while it is somewhere else, so a reading that has ended lets the host
  // sleep.
  runtime()->onTick(
      this,
      [this] {
        if (int f = restingFrame(); f > 0 && f != currentFrame()) gotoAndStop(f);
      },
      [this] {
        int f = restingFrame();
        return f > 0 && f != currentFrame();
      });
}

int IndicatorClip::restingFrame() const {
  if (currentFrame() == 1) return 0;
  Brimlet* root = Brimlet::getInstance();
  runtime::MovieClip* con = root ? root->clip("mcCon") : nullptr;
  runtime::MovieClip* voice = con ? con->clip("mcSound1") : nullptr;
  if (!voice) return 1;
  return voice->playing() ? 0 : voice->currentFrame();
}

void HeadingClip::onConstruct() {
  const auto& data = def().data;
  auto get = [&](const char* k) {
    auto it = data.find(k);
    return it == data.end() ? std::string() : it->second;
  };
  std::string neighbour = get("neighbour");
  int stopAt = std::atoi(get("stopAt").c_str());
  addFrameScript(1, [this] { stop(); });
  addFrameScript(2, [this, neighbour] {
    if (!parent() || neighbour.empty()) return;
    if (auto* n = parent()->clip(neighbour)) n->gotoAndStop(1);
  });
  if (stopAt > 2 && stopAt <= totalFrames()) addFrameScript(stopAt, [this] { stop(); });
  on(
      runtime::events::kTap,
      [this](runtime::Event&) {
        // Like any recording started by a tap: the pause button can stop it.
        Brimlet::stopAllSound();
        gotoAndPlay(2);
        Brimlet::showPauseButton();
      },
      this);
}

}  // namespace vostrel::app
