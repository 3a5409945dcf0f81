/*
 * Spells one item aloud as a timed chain of library sounds, with a ring moving over the tile to
 * match. A pad or tile that starts a reading leaves an offer; the control polls that offer to
 * decide whether it shows, and a tap on it hands the offered label to the clip's spell. From there
 * each piece plays, sets a timer for the next, and the chain ends in cancel, which a stop of all
 * sound also reaches. The offer and the spelling under way are shared by the whole app and held
 * weakly, so neither keeps a removed clip alive.
 */
#include "clips/spelling.h"

#include <functional>

#include "brimlet.h"
#include "clips/pads.h"

namespace vostrel::app {

using runtime::Event;
namespace ev = runtime::events;

namespace {

std::weak_ptr<runtime::DisplayObject>& activeSpelling() {
  static std::weak_ptr<runtime::DisplayObject> w;
  return w;
}

// What the reader's control would spell: a tile a pad started last.
struct Offer {
  std::weak_ptr<runtime::DisplayObject> speller;
  std::string label;
  // Whether the tile is still ringed by its reading.
  std::function<bool()> ringed;
};

Offer& offered() {
  static Offer o;
  return o;
}

// Null when the object is gone, destroyed or not a T. The raw pointer does not own the object, so
// use it at once and don't store it.
template <typename T>
T* alive(const std::weak_ptr<runtime::DisplayObject>& w) {
  auto p = w.lock();
  if (!p || p->destroyed()) return nullptr;
  return dynamic_cast<T*>(p.get());
}

// Empty parts are kept: "a;;b" gives three, and an empty string gives one empty part.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  while (true) {
    size_t next = s.find(sep, at);
    out.push_back(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return out;
}

}  // namespace

void SpellClip::onConstruct() {
  // Its rings stand over the tiles: the tiles take the taps there.
  setMouseEnabled(false);
  setMouseChildren(false);
  stop();
}

bool SpellClip::hasSpelling(const std::string& segment) const {
  return def().data.count(segment) > 0;
}

// For example "a=x b=y;c=z|w" gives x and y with ring 1, z with ring 2, then w with ring 0.
// Without an entry or a "|" the result is empty, which spell takes as no spelling.
std::vector<SpellClip::Piece> SpellClip::parse(const std::string& segment) const {
  std::vector<Piece> out;
  auto it = def().data.find(segment);
  if (it == def().data.end()) return out;
  const std::string& data = it->second;
  const size_t bar = data.rfind('|');
  if (bar == std::string::npos) return out;
  int group = 0;
  for (const auto& g : split(data.substr(0, bar), ';')) {
    // Counted even when the group yields no piece, so ring numbers keep to the groups' places in
    // the data.
    ++group;
    for (const auto& piece : split(g, ' ')) {
      const size_t eq = piece.rfind('=');
      if (eq != std::string::npos && eq + 1 < piece.size())
        out.push_back({piece.substr(eq + 1), group});
    }
  }
  out.push_back({data.substr(bar + 1), 0});
  return out;
}

bool SpellClip::spell(const std::string& segment) {
  std::vector<Piece> pieces = parse(segment);
  if (pieces.empty()) return false;
  if (SpellClip* other = active(); other && other != this) other->cancel();
  // Must come before segment_ changes: the ring still showing is found by the old segment's name.
  cancel();
  // All sounds are checked before the first plays, so a spelling never breaks off midway at a
  // missing one.
  for (const auto& p : pieces)
    if (!runtime()->library().contains(p.sound)) {
      runtime()->fault("symbol '" + symbol()->name + "': data '" + segment + "' says '" + p.sound +
                       "', which is not a sound of the library");
      return false;
    }
  // On a tile that reads its own item, the spelling's rings stand in for the
  // tile's own.
  if (parent())
    if (auto* ring = parent()->getChildByName("mcRing")) ring->setVisible(false);
  segment_ = segment;
  pieces_ = std::move(pieces);
  next_ = 0;
  activeSpelling() = self();
  say();
  return true;
}

// Looks for the variant's sound first, so with variant "slow" v_x_1 is timed by v_x_1_slow if the
// library has it, else by itself. An unknown sound counts as 0.
double SpellClip::lengthOf(const std::string& sound) const {
  const auto& lib = runtime()->library();
  const std::string& variant = runtime()->sound().variant();
  const format::SymbolDef* s = nullptr;
  if (!variant.empty()) s = lib.find(sound + "_" + variant);
  if (!s) s = lib.find(sound);
  return s ? s->sound.durationMs : 0;
}

void SpellClip::say() {
  if (next_ >= pieces_.size()) {
    cancel();
    return;
  }
  const Piece& p = pieces_[next_];
  showRing(p.ring);
  channel_ = runtime()->sound().play(p.sound);
  double wait = lengthOf(p.sound);
  // With rings 1, 1, 2, 0 the gaps are 120, 350 and 500 ms; the last piece has none, and the say
  // after it finds no piece and cancels.
  if (next_ + 1 < pieces_.size()) {
    const int nextRing = pieces_[next_ + 1].ring;
    wait += nextRing == p.ring ? kPieceGapMs : nextRing == 0 ? kWholeGapMs : kGroupGapMs;
  }
  pending_ = runtime()->setTimeout(this, wait, [this] {
    pending_ = 0;
    ++next_;
    say();
  });
}

void SpellClip::showRing(int group) {
  // Also guards a clip that has not spelled yet: cancel asks for -1 while segment_ is empty, and
  // substr(1) would throw on it.
  if (group == ring_) return;
  // Segment "_3" with group 2 names the ring "r3_2".
  const std::string prefix = "r" + segment_.substr(1) + "_";
  if (ring_ >= 0)
    if (auto* r = getChildByName(prefix + std::to_string(ring_))) r->setVisible(false);
  ring_ = group;
  if (group >= 0)
    if (auto* r = getChildByName(prefix + std::to_string(group))) r->setVisible(true);
}

void SpellClip::cancel() {
  if (pending_ && runtime()) runtime()->cancelTimer(pending_);
  pending_ = 0;
  if (channel_) channel_->stop();
  channel_.reset();
  showRing(-1);
  pieces_.clear();
  next_ = 0;
  // Another clip may hold the place by now; only its holder gives it up.
  if (active() == this) activeSpelling().reset();
}

SpellClip* SpellClip::active() { return alive<SpellClip>(activeSpelling()); }

BookPart& SpellClip::part() {
  struct Part final : BookPart {
    void reset() override {
      offered() = Offer{};
      activeSpelling().reset();
    }
    void stopped() override {
      if (SpellClip* s = active()) s->cancel();
    }
    void keepChoices(ReadingChoices&) const override {}
    void takeChoices(const ReadingChoices&, runtime::Runtime*) override {}
  };
  static Part part;
  return part;
}

void SpellButton::offer(PadClip& pad, const std::string& container, runtime::MovieClip* clip,
                        const std::string& label) {
  Offer& o = offered();
  // Cleared first, so starting a tile without a spelling also withdraws the previous tile's offer.
  o = Offer{};
  auto* speller = dynamic_cast<SpellClip*>(pad.getChildByName("spell_" + container));
  if (!speller || !clip || !speller->hasSpelling(label)) return;
  o.speller = speller->self();
  o.label = label;
  // While the clip reads the segment (a row read on moves it on).
  o.ringed = [c = std::weak_ptr<runtime::DisplayObject>(clip->self()), label] {
    auto* clip = alive<runtime::MovieClip>(c);
    return clip && clip->currentFrame() != 1 && Brimlet::FRAME_STR == label;
  };
}

void SpellButton::offerTile(runtime::MovieClip& tile) {
  Offer& o = offered();
  o = Offer{};
  auto* speller = dynamic_cast<SpellClip*>(tile.getChildByName("mcSpell"));
  if (!speller || !speller->hasSpelling("_1")) return;
  o.speller = speller->self();
  o.label = "_1";
  o.ringed = [t = std::weak_ptr<runtime::DisplayObject>(tile.self())] {
    auto* tile = alive<runtime::MovieClip>(t);
    auto* ring = tile ? tile->getChildByName("mcRing") : nullptr;
    return ring && ring->visible();
  };
}

void SpellButton::onConstruct() {
  setVisible(false);
  on(
      ev::kTap, [this](Event&) { tapped(); }, this);
  // The second function reports work only while the visibility is out of date, so a settled
  // control asks for no ticks.
  runtime()->onTick(
      this, [this] { setVisible(wanted()); }, [this] { return wanted() != visible(); });
}

// While the offered tile is ringed by its reading, or while it is spelled.
bool SpellButton::wanted() const {
  const Offer& o = offered();
  auto* speller = alive<SpellClip>(o.speller);
  if (!speller) return false;
  // Spelling counts by itself because the reading has been stopped by then and its ring no longer
  // holds the control up.
  return speller->spelling() || (o.ringed && o.ringed());
}

void SpellButton::tapped() {
  auto keep = self();
  // A copy, with strong references to both clips, since the stop below may change the offer or
  // remove either from the stage.
  const Offer o = offered();
  auto speller = o.speller.lock();
  if (!speller || speller->destroyed()) return;
  // As every item of the book: the page falls silent first, and without the
  // offline setting a voice plays only on a network.
  Brimlet::stopAllSound();
  if (!Brimlet::mayPlayVoice() || destroyed() || speller->destroyed()) return;
  if (auto* s = dynamic_cast<SpellClip*>(speller.get()); s && s->spell(o.label))
    Brimlet::showPauseButton();
}

}  // namespace vostrel::app
