#include "clips/check_tile.h"

#include "brimlet.h"
#include "clips/spelling.h"
#include "named_children.h"

namespace vostrel::app {

using runtime::Event;
namespace ev = runtime::events;

void CheckTile::onConstruct() {
  requireChildren(*this, kChildren);
  stop();
  auto it = def().data.find("sound");
  if (it == def().data.end() || !runtime()->library().contains(it->second)) {
    runtime()->fault("symbol '" + symbol()->name + "': data 'sound' names no sound of the library");
    return;
  }
  sound_ = it->second;
  on(
      ev::kTap, [this](Event&) { tapped(); }, this);
}

void CheckTile::tapped() {
  // As every item of the book: the page falls silent first, and without the
  // offline setting a voice plays only on a network.
  Brimlet::stopAllSound();
  if (!Brimlet::mayPlayVoice()) return;
  if (totalFrames() >= 2) gotoAndStop(2);
  channel_ = runtime()->sound().play(sound_);
  const format::SymbolDef* voice = runtime()->library().find(sound_);
  auto* ring = getChildByName("mcRing");
  if (!ring || !voice) return;
  ring->setVisible(true);
  // While it is ringed, the tile can be spelled out.
  SpellButton::offerTile(*this);
  if (ringOff_) runtime()->cancelTimer(ringOff_);
  ringOff_ = runtime()->setTimeout(this, voice->sound.durationMs, [this] {
    ringOff_ = 0;
    if (auto* r = getChildByName("mcRing")) r->setVisible(false);
  });
}

}  // namespace vostrel::app
