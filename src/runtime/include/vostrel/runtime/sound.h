// Sound in two layers: the manager knows which clip owns which voice, keeps
// the channels of library sounds and implements the global stop; a backend
// (vostrel/platform/sound.h) only starts and stops handles.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vostrel/format/library.h"
#include "vostrel/platform/sound.h"

namespace vostrel::runtime {

class EventLog;
class Runtime;

using platform::SoundBackend;
using platform::SoundHandle;

class SoundManager;

// A library sound playing (or played) on a channel. Stopping a channel whose
// sound has ended, or an idle channel, has no effect.
class SoundChannel {
 public:
  SoundChannel() = default;
  void stop();
  bool playing() const;

 private:
  friend class SoundManager;
  SoundManager* mgr_ = nullptr;
  SoundHandle handle_ = 0;
  std::string name_;
  std::weak_ptr<int> alive_;
};

class SoundManager {
 public:
  SoundManager();
  ~SoundManager();
  void setLog(EventLog* log) { log_ = log; }
  void setLibrary(const format::Library* lib) { lib_ = lib; }

  // Plays a library sound by its symbol name; an unknown name gives an idle
  // channel and a developer-log line.
  std::shared_ptr<SoundChannel> play(const std::string& name);
  // The global stop of every sound and voice.
  void stopAll();

  // A variant of every voice and sound: where the library holds a sound named
  // NAME_VARIANT beside NAME, starts play that one instead, and the log line
  // of the start ends in the variant's name ("slow" plays v_x_1_slow for
  // v_x_1). An empty variant plays the sounds as named.
  void setVariant(const std::string& variant) { variant_ = variant; }
  const std::string& variant() const { return variant_; }

  // Voices of clips, used by MovieClip.
  SoundHandle startVoice(const std::string& clipSymbol, const std::string& label,
                         const std::string& sound, double offsetMs);
  void stopVoice(SoundHandle h, const std::string& clipSymbol, bool log);
  int voiceCount() const { return static_cast<int>(voices_.size()); }
  // The backend's word on voices that sound late or never (see
  // platform::SoundBackend::waiting and failed).
  bool anyVoiceWaiting() const;
  bool voiceFailed(SoundHandle h) const {
    return backend_ && voices_.count(h) && backend_->failed(h);
  }

  int activeChannels() const;  // sounds and voices not yet stopped or ended

  // Hands the backend the files these voices would play (in the variant that
  // would play), when the list differs from the last one handed.
  void prepareVoices(const std::vector<std::string>& soundNames);

 private:
  friend class SoundChannel;
  friend class Runtime;  // the backend comes with the platform (Runtime::attach)
  void setBackend(SoundBackend* b) { backend_ = b; }
  void stopChannel(SoundChannel& c);
  // The variant of `name` to start, or `name`; `varied` says which.
  const format::SymbolDef* pick(const std::string& name, bool& varied) const;
  SoundBackend* backend_ = nullptr;
  EventLog* log_ = nullptr;
  const format::Library* lib_ = nullptr;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::map<SoundHandle, std::string> sounds_;  // playing library sounds
  std::map<SoundHandle, std::string> voices_;  // sounding voices, by clip symbol
  std::vector<std::string> prepared_;          // the files last handed to prepare
  SoundHandle silentHandles_ = 1ull << 62;
  std::string variant_;
};

}  // namespace vostrel::runtime
