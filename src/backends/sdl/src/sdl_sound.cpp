/*
 * Plays recordings through SDL_mixer and keeps them decoded in a cache held to a byte budget. Once
 * open has succeeded, start gets a chunk from chunkFor, which reads, checks and decodes a file on
 * first use, and plays it on a free channel. playing_ maps handles to channels and owner_ maps
 * channels back to handles, 0 for none, so a reused channel is not mistaken for an older sound's.
 * postMix runs on the audio thread and touches only the atomics armed_ and measured_.
 */
#include "vostrel/sdl/sdl_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vostrel/sdl/assets.h"

namespace vostrel::player {

namespace {
constexpr int kFirstChannels = 16;
constexpr int kOffsetFadeInMs = 4;  // a start in mid-recording fades in instead of clicking
}  // namespace

SdlSound::SdlSound(std::filesystem::path libraryDir, size_t budgetBytes)
    : dir_(std::move(libraryDir)), budget_(budgetBytes) {}

// The callback goes first, so the audio thread no longer reaches this object; then the channels
// halt, so none reads a chunk being freed. Offset views go before the cached chunks whose samples
// they point into.
SdlSound::~SdlSound() {
  if (open_) {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
  }
  for (auto& [h, p] : playing_)
    if (p.part) Mix_FreeChunk(p.part);
  for (auto& r : retired_) Mix_FreeChunk(r.part);
  for (auto& [file, cached] : cache_)
    if (cached.chunk) Mix_FreeChunk(cached.chunk);
  if (open_) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlSound::open(std::string* why) {
  if (open_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (why) *why = SDL_GetError();
    return false;
  }
  // Mono: decoded voices take half the memory of stereo, and SDL converts
  // for the device.
  if (Mix_OpenAudioDevice(kAudioRate, AUDIO_S16SYS, 1, kAudioBufferFrames, nullptr,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
    if (why) *why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  int freq = kAudioRate, channels = 1;
  Uint16 format = AUDIO_S16SYS;
  // The device may run at another rate than the one asked for, and offsets and the budget are
  // reckoned in its real frames: mono 16-bit gives 1 * (16 / 8) = 2 bytes.
  if (Mix_QuerySpec(&freq, &format, &channels)) {
    rate_ = freq;
    frameBytes_ = channels * (SDL_AUDIO_BITSIZE(format) / 8);
  }
  Mix_AllocateChannels(kFirstChannels);
  owner_.assign(kFirstChannels, 0);
  Mix_SetPostMix(&SdlSound::postMix, this);
  open_ = true;
  return true;
}

void SdlSound::prepare(const std::vector<std::string>& files) {
  // The same list again keeps its place instead of starting over.
  if (files != ahead_) {
    ahead_ = files;
    aheadNext_ = 0;
  }
}

// Decodes at most one recording per call, so a caller can spread the work; true means one was
// tried. A file that failed before is in the cache with a null chunk and is passed over.
bool SdlSound::decodeAhead() {
  if (!open_) return false;
  while (aheadNext_ < ahead_.size()) {
    const std::string& file = ahead_[aheadNext_];
    if (cache_.count(file)) {
      ++aheadNext_;
      continue;
    }
    // Room for about a second more; a recording that then does not fit ends
    // the decoding ahead rather than push out what the list needs.
    if (!makeRoom(static_cast<size_t>(rate_) * frameBytes_, true)) return false;
    chunkFor(file);
    ++aheadNext_;
    return true;
  }
  return false;
}

// Evicts the least recently used chunk not in use until the incoming bytes fit, or returns false
// when none may go. With a budget of 10,000,000 and 1,000,000 incoming, it frees until at most
// 9,000,000 are held. keepAhead also spares the files on the prepared list.
bool SdlSound::makeRoom(size_t incoming, bool keepAhead) {
  while (cachedBytes_ + incoming > budget_) {
    auto victim = cache_.end();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
      if (!it->second.chunk) continue;
      if (victim != cache_.end() && it->second.lastUse >= victim->second.lastUse) continue;
      const std::string& file = it->first;
      bool busy = std::any_of(playing_.begin(), playing_.end(),
                              [&](const auto& p) { return p.second.file == file; }) ||
                  std::any_of(retired_.begin(), retired_.end(),
                              [&](const Retired& r) { return r.file == file; });
      // A stopped sound may still be fading out on its channel.
      for (int ch = 0; !busy && ch < static_cast<int>(owner_.size()); ++ch)
        busy = Mix_Playing(ch) && Mix_GetChunk(ch) == it->second.chunk;
      if (!busy && keepAhead) busy = std::find(ahead_.begin(), ahead_.end(), file) != ahead_.end();
      if (!busy) victim = it;
    }
    if (victim == cache_.end()) return false;
    cachedBytes_ -= victim->second.chunk->alen;
    Mix_FreeChunk(victim->second.chunk);
    cache_.erase(victim);
  }
  return true;
}

std::vector<std::string> SdlSound::takeProblems() {
  std::vector<std::string> out;
  out.swap(problems_);
  return out;
}

// Returns a reason when the decoded sound alone would exceed the budget. At 48,000 Hz and 2 bytes
// a frame, 60 s takes 5,760,000 bytes, shown as 5.5 MB. The stream is left open and rewound,
// because chunkFor decodes from it next.
std::optional<std::string> SdlSound::overBudget(SDL_RWops* rw) const {
  // The decoder reports the length from the stream's headers (an Opus file's
  // last page, a WAV's data size) without decoding it, so a short file that
  // would decode to hundreds of megabytes is refused before it is decoded.
  Mix_Music* music = Mix_LoadMUS_RW(rw, 0);
  if (!music) {
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    return std::nullopt;  // the decoder says why when it is given the sound
  }
  const double seconds = Mix_MusicDuration(music);
  Mix_FreeMusic(music);
  SDL_RWseek(rw, 0, RW_SEEK_SET);
  if (seconds <= 0) return std::nullopt;
  const double bytes = seconds * rate_ * frameBytes_;
  if (bytes <= static_cast<double>(budget_)) return std::nullopt;
  auto mb = [](double b) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", b / 1048576);
    return std::string(text);
  };
  return "lasts " + std::to_string(static_cast<long long>(std::lround(seconds))) +
         " s, which decoded would take " + mb(bytes) + " MB, more than the " +
         mb(static_cast<double>(budget_)) + " MB kept for sound";
}

// A failure is cached as a null chunk, so its problem is reported once and the file is not tried
// again. The pointer returned holds until a later makeRoom evicts the file.
Mix_Chunk* SdlSound::chunkFor(const std::string& file) {
  if (auto it = cache_.find(file); it != cache_.end()) {
    it->second.lastUse = ++uses_;
    return it->second.chunk;
  }
  Mix_Chunk* chunk = nullptr;
  auto path = insideFolder(dir_, file);
  std::string why;
  std::optional<std::string> bytes;
  if (!path) {
    why = "the path leaves the library folder";
  } else if (!(bytes = readAsset(*path, format::AssetKind::Voice, &why))) {
    // why is set
  } else if (SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()))) {
    if (auto over = overBudget(rw)) {
      why = *over;
      SDL_RWclose(rw);
    } else {
      chunk = Mix_LoadWAV_RW(rw, 1);  // decodes into a buffer of its own
      if (!chunk) why = Mix_GetError();
    }
  } else {
    why = SDL_GetError();
  }
  if (!chunk) problems_.push_back("sound '" + file + "': " + why);
  if (chunk) {
    sweep();
    makeRoom(chunk->alen, false);  // over the budget only while everything held plays
    cachedBytes_ += chunk->alen;
  }
  // Entered only after makeRoom, so the new chunk cannot be chosen as a victim.
  cache_[file] = Cached{chunk, ++uses_};
  return chunk;
}

// Leaves an offset view for sweep to free: its channel may still be fading out, and Mix_FreeChunk
// would halt it at once. The file name goes along so that makeRoom keeps the samples beneath.
void SdlSound::retire(Playing& p) {
  if (p.part) retired_.push_back(Retired{p.channel, p.part, p.file});
  p.part = nullptr;
}

// Frees offset views whose channel no longer plays them, and forgets sounds
// that have ended.
void SdlSound::sweep() {
  for (auto it = retired_.begin(); it != retired_.end();) {
    if (!Mix_Playing(it->channel) || Mix_GetChunk(it->channel) != it->part) {
      Mix_FreeChunk(it->part);
      it = retired_.erase(it);
    } else {
      ++it;
    }
  }
  std::uint64_t now = SDL_GetTicks64();
  for (auto it = playing_.begin(); it != playing_.end();) {
    Playing& p = it->second;
    bool ended = p.channel < 0 ? now >= p.silentEndsAt
                               : owner_[p.channel] != it->first || !Mix_Playing(p.channel);
    if (ended) {
      if (p.channel >= 0 && owner_[p.channel] == it->first) owner_[p.channel] = 0;
      // A view retired here waits for a later sweep, as the loop over retired_ has already run.
      retire(p);
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
}

// Returns a new handle even when nothing sounds. Without an open device, a file or a decodable
// recording, the sound runs silently for the rest of its stated duration, so its timing is kept.
runtime::SoundHandle SdlSound::start(const std::string&, const format::SoundDef& def,
                                     double offsetMs) {
  runtime::SoundHandle h = next_++;
  offsetMs = std::max(0.0, offsetMs);
  Playing p;
  Mix_Chunk* chunk = open_ && !def.file.empty() ? chunkFor(def.file) : nullptr;
  if (chunk) {
    sweep();
    Mix_Chunk* play = chunk;
    // Rounded down to whole frames before it becomes bytes, so the view never begins inside a
    // sample: 250 ms at 48,000 Hz and 2 bytes a frame skips 24,000 bytes.
    Uint32 skip = static_cast<Uint32>(std::floor(offsetMs * rate_ / 1000.0)) * frameBytes_;
    if (skip >= chunk->alen) return h;  // starts past its end: already over
    if (skip > 0) {
      play = Mix_QuickLoad_RAW(chunk->abuf + skip, chunk->alen - skip);
      if (!play) return h;
      p.part = play;
    }
    int ch =
        skip > 0 ? Mix_FadeInChannel(-1, play, 0, kOffsetFadeInMs) : Mix_PlayChannel(-1, play, 0);
    if (ch < 0) {
      // Every channel is busy: add more and try once again.
      int n = Mix_AllocateChannels(-1);
      Mix_AllocateChannels(n * 2);
      owner_.resize(static_cast<size_t>(n) * 2, 0);
      ch =
          skip > 0 ? Mix_FadeInChannel(-1, play, 0, kOffsetFadeInMs) : Mix_PlayChannel(-1, play, 0);
    }
    if (ch < 0) {
      if (p.part) Mix_FreeChunk(p.part);
      return h;
    }
    if (static_cast<size_t>(ch) >= owner_.size()) owner_.resize(ch + 1, 0);
    // This also ends any earlier sound still noted on the channel, since sweep and isPlaying
    // compare the owner with the handle.
    owner_[ch] = h;
    p.channel = ch;
    p.file = def.file;
    if (input_) {
      armed_.store(input_);
      input_ = 0;
    }
  } else {
    double rest = std::max(0.0, def.durationMs - offsetMs);
    p.silentEndsAt = SDL_GetTicks64() + static_cast<std::uint64_t>(std::ceil(rest));
  }
  playing_[h] = p;
  return h;
}

void SdlSound::stop(runtime::SoundHandle h) {
  auto it = playing_.find(h);
  if (it == playing_.end()) return;
  Playing& p = it->second;
  // Another sound may have taken the channel since; it must not be faded in this one's place.
  if (p.channel >= 0 && owner_[p.channel] == h) {
    if (Mix_Playing(p.channel)) Mix_FadeOutChannel(p.channel, kStopFadeMs);
    owner_[p.channel] = 0;
  }
  retire(p);
  playing_.erase(it);
}

bool SdlSound::isPlaying(runtime::SoundHandle h) const {
  auto it = playing_.find(h);
  if (it == playing_.end()) return false;
  const Playing& p = it->second;
  if (p.channel < 0) return SDL_GetTicks64() < p.silentEndsAt;
  return owner_[p.channel] == h && Mix_Playing(p.channel) &&
         Mix_FadingChannel(p.channel) != MIX_FADING_OUT;
}

// The exchange takes the armed reading away, so one input gives one measurement, which ends at the
// mixing and not at the loudspeaker.
void SdlSound::postMix(void* self, Uint8*, int) {
  auto* s = static_cast<SdlSound*>(self);
  std::uint64_t armed = s->armed_.exchange(0);
  if (armed) s->measured_.store(SDL_GetPerformanceCounter() - armed);
}

// Hands a measurement over once, then gives -1 until postMix stores another.
double SdlSound::takeLatencyMs() {
  std::uint64_t ticks = measured_.exchange(0);
  if (!ticks) return -1;
  return ticks * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace vostrel::player
