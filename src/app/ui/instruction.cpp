/*
 * Plays the voice that the owner's symbol data names, or returns silently when a condition is not
 * met, and leaves the channel in Brimlet::SndChannel.
 */
#include "ui/instruction.h"

#include "brimlet.h"
#include "constants.h"
#include "vostrel/platform/services.h"

namespace vostrel::app {

void sayInstruction(runtime::MovieClip& owner) {
  runtime::Runtime* rt = owner.runtime();
  if (!Constants::practiceInstructions || !rt) return;
  auto it = owner.def().data.find("instruction");
  if (it == owner.def().data.end() || !rt->library().contains(it->second)) return;
  // Only a supported network service that reports no connection silences the voice; without such a
  // service it plays.
  if (!Constants::playOffline)
    if (auto* net = rt->services().network; net && net->isSupported() && !net->isReachable())
      return;
  Brimlet::SndChannel = rt->sound().play(it->second);
}

}  // namespace vostrel::app
