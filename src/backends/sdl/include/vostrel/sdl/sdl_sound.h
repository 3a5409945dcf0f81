// Sound through SDL2_mixer: 48 kHz output with a 512-frame buffer, clips
// decoded ahead from memory and cached per file, one mixer channel per
// sound, stops faded over a few milliseconds so that they do not click.
// Without an audio device (or for a clip that does not decode) a sound is
// silent but still lasts as long as its recording, so the app behaves the
// same.
#pragma once

#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "vostrel/format/library.h"
#include "vostrel/runtime/sound.h"

namespace vostrel::player {

inline constexpr int kAudioRate = 48000;
inline constexpr int kAudioBufferFrames = 512;
inline constexpr int kStopFadeMs = 12;

class SdlSound : public runtime::SoundBackend {
 public:
  explicit SdlSound(std::filesystem::path libraryDir);
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  // Opens the output device; false with `why` set when there is none (the
  // backend then stays silent).
  bool open(std::string* why);
  bool isOpen() const { return open_; }

  // Lists the library's sounds for decoding ahead.
  void planPreload(const format::Library& lib);
  // Decodes one listed file; false once every file is done.
  bool preloadNext();
  // Messages of files that could not be read or decoded, each once.
  std::vector<std::string> takeProblems();

  runtime::SoundHandle start(const std::string& name, const format::SoundDef& def,
                             double offsetMs) override;
  void stop(runtime::SoundHandle h) override;
  bool isPlaying(runtime::SoundHandle h) const override;

  // Latency probe: the performance counter of an input event; the next
  // started sound reports how long after it the mixer produced its first
  // buffer. Returns the last measured value in ms, negative when none.
  void noteInput(std::uint64_t counter) { input_ = counter; }
  double takeLatencyMs();

 private:
  struct Playing {
    int channel = -1;                // -1: silent
    Mix_Chunk* part = nullptr;       // owned view into a cached chunk, for offsets
    std::uint64_t silentEndsAt = 0;  // SDL ticks, for silent sounds
  };
  Mix_Chunk* chunkFor(const std::string& file);
  void retire(Playing& p);
  void sweep();
  static void postMix(void* self, Uint8* stream, int len);

  std::filesystem::path dir_;
  bool open_ = false;
  int frameBytes_ = 4;
  int rate_ = kAudioRate;
  std::map<std::string, Mix_Chunk*> cache_;  // by file; null when it did not decode
  std::vector<std::string> preload_;
  size_t preloaded_ = 0;
  std::vector<std::string> problems_;
  std::map<runtime::SoundHandle, Playing> playing_;
  std::vector<runtime::SoundHandle> owner_;          // handle on each mixer channel
  std::vector<std::pair<int, Mix_Chunk*>> retired_;  // views whose channel may still fade
  runtime::SoundHandle next_ = 1;

  std::uint64_t input_ = 0;
  std::atomic<std::uint64_t> armed_{0};     // input counter waiting for the mixer
  std::atomic<std::uint64_t> measured_{0};  // counter ticks from input to mix
};

}  // namespace vostrel::player
