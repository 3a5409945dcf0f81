// The sound backend: it only starts and stops recordings by handle. Which
// clip owns which voice, the channels of library sounds and the global stop
// are the runtime's (SoundManager).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vostrel/format/library.h"

namespace vostrel::platform {

using SoundHandle = std::uint64_t;

class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  // Starts `def` at `offsetMs` into the recording; returns a non-zero handle.
  virtual SoundHandle start(const std::string& name, const format::SoundDef& def,
                            double offsetMs) = 0;
  // Stopping a handle that has ended, or one already stopped, does nothing.
  virtual void stop(SoundHandle h) = 0;
  // False once the recording has ended or been stopped.
  virtual bool isPlaying(SoundHandle h) const = 0;
  // The recording files the app may start next (the voices of what is on the
  // stage), most likely first: a backend may make them ready while nothing
  // else happens, so that a first tap sounds as soon as a later one. The list
  // replaces the one before; only a change of it is handed on.
  virtual void prepare(const std::vector<std::string>& files) { (void)files; }
  // True while a started recording has not begun to sound because its file
  // is still on its way (a browser fetching and decoding it). No clip moves
  // meanwhile, so the voice and its frames start together from the
  // beginning. A backend that starts at once never waits.
  virtual bool waiting(SoundHandle /*h*/) const { return false; }
  // True once a started recording is known never to sound (its file missing
  // or undecodable, or too large to decode): the app ends the reading
  // (Runtime::onVoiceFailed) rather than show one nobody hears.
  virtual bool failed(SoundHandle /*h*/) const { return false; }
};

}  // namespace vostrel::platform
