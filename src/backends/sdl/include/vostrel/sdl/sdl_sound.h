// Sound through SDL2_mixer: 48 kHz mono output with a 512-frame buffer (the
// voices are mono speech; SDL spreads it over the device's speakers), one
// mixer channel per sound, stops faded over a few milliseconds so that they
// do not click. Recordings are decoded when first played, or ahead while the
// app is idle for the voices of the clips on the stage, into a cache of at
// most kDecodedBudgetBytes from which the least recently used go first.
// Without an audio device (or for a clip that does not decode) a sound is
// silent but still lasts as long as its recording, so the app behaves the
// same.
#pragma once

#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vostrel/format/library.h"
#include "vostrel/runtime/display.h"
#include "vostrel/runtime/sound.h"

namespace vostrel::player {

inline constexpr int kAudioRate = 48000;
inline constexpr int kAudioBufferFrames = 512;
inline constexpr int kStopFadeMs = 12;
// About 87 s of decoded 48 kHz mono: a page's voices and the next page's.
inline constexpr size_t kDecodedBudgetBytes = 16u << 20;

class SdlSound : public runtime::SoundBackend {
 public:
  explicit SdlSound(std::filesystem::path libraryDir, size_t budgetBytes = kDecodedBudgetBytes);
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  // Opens the output device; false with `why` set when there is none (the
  // backend then stays silent).
  bool open(std::string* why);
  bool isOpen() const { return open_; }

  // Lists `files` for decoding ahead, most likely first (the runtime hands
  // over the voices of the stage: the page shown and what is placed with it).
  void prepare(const std::vector<std::string>& files) override;
  // Decodes one listed file not yet decoded; false once none is left or the
  // cache is full of what the list and the playing sounds need.
  bool decodeAhead();
  // Bytes of decoded sound held.
  size_t decodedBytes() const { return cachedBytes_; }
  // Messages of files that could not be read or decoded, each once.
  std::vector<std::string> takeProblems();

  runtime::SoundHandle start(const std::string& name, const format::SoundDef& def,
                             double offsetMs) override;
  void stop(runtime::SoundHandle h) override;
  bool isPlaying(runtime::SoundHandle h) const override;

  // Latency probe: the performance counter of an input event (a release, a
  // key); the next started sound reports how long after it the mixer
  // produced its first buffer. disarmInput forgets an input that started
  // nothing, so a later unrelated sound is not taken for its answer.
  // takeLatencyMs returns the last measured value in ms, negative when none.
  void noteInput(std::uint64_t counter) { input_ = counter; }
  void disarmInput() { input_ = 0; }
  double takeLatencyMs();

 private:
  struct Playing {
    int channel = -1;                // -1: silent
    Mix_Chunk* part = nullptr;       // owned view into a cached chunk, for offsets
    std::uint64_t silentEndsAt = 0;  // SDL ticks, for silent sounds
    std::string file;                // the cached recording it plays
  };
  struct Retired {
    int channel = -1;
    Mix_Chunk* part = nullptr;
    std::string file;
  };
  struct Cached {
    Mix_Chunk* chunk = nullptr;  // null: the file did not decode
    std::uint64_t lastUse = 0;
  };
  Mix_Chunk* chunkFor(const std::string& file);
  // Why the sound in `rw` is not decoded: its decoded size would pass the
  // whole budget. Leaves `rw` at its start.
  std::optional<std::string> overBudget(SDL_RWops* rw) const;
  // Frees least recently used recordings until `incoming` more bytes fit,
  // never one that plays; when `keepAhead`, never one the ahead list names.
  // False when they cannot be made to fit.
  bool makeRoom(size_t incoming, bool keepAhead);
  void retire(Playing& p);
  void sweep();
  static void postMix(void* self, Uint8* stream, int len);

  std::filesystem::path dir_;
  bool open_ = false;
  int frameBytes_ = 4;
  int rate_ = kAudioRate;
  std::map<std::string, Cached> cache_;  // by file
  size_t budget_ = kDecodedBudgetBytes;
  size_t cachedBytes_ = 0;
  std::uint64_t uses_ = 0;
  std::vector<std::string> ahead_;  // files to decode ahead, in stage order
  size_t aheadNext_ = 0;
  std::vector<std::string> problems_;
  std::map<runtime::SoundHandle, Playing> playing_;
  std::vector<runtime::SoundHandle> owner_;  // handle on each mixer channel
  std::vector<Retired> retired_;             // views whose channel may still fade
  runtime::SoundHandle next_ = 1;

  std::uint64_t input_ = 0;
  std::atomic<std::uint64_t> armed_{0};     // input counter waiting for the mixer
  std::atomic<std::uint64_t> measured_{0};  // counter ticks from input to mix
};

}  // namespace vostrel::player
