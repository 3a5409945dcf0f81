// Spell it out (हिज्जे), as printed primers do: each letter of a syllable or
// a word is named with its marks, then the part it sounds is said, and last
// the whole item is read ("बे ज़बर ब, ते ज़बर त: बत"), a ring standing round
// the letters being named.
//
// A SpellClip stands in a pad beside each set of syllable or word tiles (as
// "spell_" + the set's container), or on a tile that reads its own item (as
// mcSpell, its spelling numbered "_1"). Its data gives, for segment "_k" of the
// set's recitation clip, the groups of pieces (library sounds) said while
// ring "rk_G" shows, parted by ";", and after "|" the item's own voice, said
// while "rk_0" rings the whole tile. The build makes them from the item's
// letters and marks; the ring boxes are the renderer's ink of the letters.
//
// The spelling control of the reader (SpellButton) shows while a tile that
// has a spelling is ringed, and spells that tile. Any stop of all sound ends
// a spelling, as it ends a reading.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "book_part.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class PadClip;

class SpellClip : public runtime::MovieClip {
 public:
  // Between two pieces of a group, between groups, before the whole item.
  static constexpr double kPieceGapMs = 120;
  static constexpr double kGroupGapMs = 350;
  static constexpr double kWholeGapMs = 500;

  void onConstruct() override;
  bool hasSpelling(const std::string& segment) const;
  // Spells the item of `segment` from its first piece; false without a
  // spelling of it.
  bool spell(const std::string& segment);
  bool spelling() const { return !pieces_.empty(); }
  // Ends the spelling: no piece more, no ring.
  void cancel();

  // The spelling under way, if any: one at a time in the whole app.
  static SpellClip* active();
  // The root's part: any stop of all sound ends the spelling under way, and
  // a fresh run offers no tile to spell.
  static BookPart& part();

 private:
  struct Piece {
    std::string sound;
    int ring = 0;  // the group whose ring shows (0: the whole tile)
  };
  std::vector<Piece> parse(const std::string& segment) const;
  void say();
  void showRing(int group);
  double lengthOf(const std::string& sound) const;

  std::string segment_;
  std::vector<Piece> pieces_;
  size_t next_ = 0;
  int ring_ = -1;
  runtime::TimerId pending_ = 0;
  std::shared_ptr<runtime::SoundChannel> channel_;
};

// The reader's spelling control, shown while a spelled tile is ringed.
class SpellButton : public runtime::MovieClip {
 public:
  void onConstruct() override;

  // A pad started segment `label` of the set whose buttons stand in
  // `container`, driving `clip`: the control offers that tile's spelling
  // while `clip` reads it.
  static void offer(PadClip& pad, const std::string& container, runtime::MovieClip* clip,
                    const std::string& label);
  // A tile that reads its own item (a tile to check, a voiced example) was
  // tapped: the control offers the spelling on it (its mcSpell) while the
  // tile's ring mcRing shows.
  static void offerTile(runtime::MovieClip& tile);

 private:
  bool wanted() const;
  void tapped();
};

}  // namespace vostrel::app
