// Spoken instructions: an activity says what to do when it appears, in a
// Hindi voice, so that a child who cannot read the help text still knows.
// The voice is named by the activity symbol's data ("instruction").
#pragma once

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

// Says `owner`'s instruction on the shared channel, which any tap's stop of
// all sound ends. Nothing without the instructions setting, without a voice
// for it, or (without the offline setting) without a network: arriving on a
// page never raises the network notice.
void sayInstruction(runtime::MovieClip& owner);

}  // namespace vostrel::app
