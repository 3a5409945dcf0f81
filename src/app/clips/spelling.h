// Spell it out (हिज्जे), as printed primers do: each letter of a syllable or
// a word is named with its marks, then the part it sounds is said, and last
// the whole item is read ("बे ज़बर ब, ते ज़बर त: बत"), a ring standing round
// the letters being named.
//
// A SpellClip stands in a pad beside each set of syllable or word tiles (as
// "spell_" + the set's container). Its data gives, for segment "_k" of the
// set's recitation clip, the groups of pieces (library sounds) said while
// ring "rk_G" shows, parted by ";", and after "|" the item's own voice, said
// while "rk_0" rings the whole tile. The build makes them from the item's
// letters and marks; the ring boxes are the renderer's ink of the letters.
#pragma once

#include <string>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class SpellClip : public runtime::MovieClip {
 public:
  void onConstruct() override;
  bool hasSpelling(const std::string& segment) const;
};

}  // namespace vostrel::app
