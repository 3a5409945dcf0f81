#include "vostrel/sdl/sdl_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "vostrel/sdl/assets.h"

namespace vostrel::player {

namespace {
constexpr int kFirstChannels = 16;
constexpr int kOffsetFadeInMs = 4;  // a start in mid-recording fades in instead of clicking
}  // namespace

SdlSound::SdlSound(std::filesystem::path libraryDir) : dir_(std::move(libraryDir)) {}

SdlSound::~SdlSound() {
  if (open_) {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
  }
  for (auto& [h, p] : playing_)
    if (p.part) Mix_FreeChunk(p.part);
  for (auto& [ch, part] : retired_) Mix_FreeChunk(part);
  for (auto& [file, chunk] : cache_)
    if (chunk) Mix_FreeChunk(chunk);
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
  if (Mix_OpenAudioDevice(kAudioRate, AUDIO_S16SYS, 2, kAudioBufferFrames, nullptr,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) !=
      0) {
    if (why) *why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  int freq = kAudioRate, channels = 2;
  Uint16 format = AUDIO_S16SYS;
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

void SdlSound::planPreload(const format::Library& lib) {
  for (const auto& [name, def] : lib.symbols)
    if (def.kind == format::SymbolKind::Sound && !def.sound.file.empty() &&
        std::find(preload_.begin(), preload_.end(), def.sound.file) == preload_.end())
      preload_.push_back(def.sound.file);
}

bool SdlSound::preloadNext() {
  if (!open_) return false;
  while (preloaded_ < preload_.size()) {
    const std::string& file = preload_[preloaded_++];
    if (cache_.count(file)) continue;
    chunkFor(file);
    return true;
  }
  return false;
}

std::vector<std::string> SdlSound::takeProblems() {
  std::vector<std::string> out;
  out.swap(problems_);
  return out;
}

Mix_Chunk* SdlSound::chunkFor(const std::string& file) {
  if (auto it = cache_.find(file); it != cache_.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  auto path = insideFolder(dir_, file);
  std::string why;
  std::optional<std::string> bytes;
  if (!path) {
    why = "the path leaves the library folder";
  } else if (!(bytes = readAsset(*path, format::AssetKind::Voice, &why))) {
    // why is set
  } else if (SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()))) {
    chunk = Mix_LoadWAV_RW(rw, 1);  // decodes into a buffer of its own
    if (!chunk) why = Mix_GetError();
  } else {
    why = SDL_GetError();
  }
  if (!chunk) problems_.push_back("sound '" + file + "': " + why);
  cache_[file] = chunk;
  return chunk;
}

void SdlSound::retire(Playing& p) {
  if (p.part) retired_.emplace_back(p.channel, p.part);
  p.part = nullptr;
}

// Frees offset views whose channel no longer plays them, and forgets sounds
// that have ended.
void SdlSound::sweep() {
  for (auto it = retired_.begin(); it != retired_.end();) {
    if (!Mix_Playing(it->first) || Mix_GetChunk(it->first) != it->second) {
      Mix_FreeChunk(it->second);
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
      retire(p);
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
}

runtime::SoundHandle SdlSound::start(const std::string&, const format::SoundDef& def,
                                     double offsetMs) {
  runtime::SoundHandle h = next_++;
  offsetMs = std::max(0.0, offsetMs);
  Playing p;
  Mix_Chunk* chunk = open_ && !def.file.empty() ? chunkFor(def.file) : nullptr;
  if (chunk) {
    sweep();
    Mix_Chunk* play = chunk;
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
    owner_[ch] = h;
    p.channel = ch;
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

void SdlSound::postMix(void* self, Uint8*, int) {
  auto* s = static_cast<SdlSound*>(self);
  std::uint64_t armed = s->armed_.exchange(0);
  if (armed) s->measured_.store(SDL_GetPerformanceCounter() - armed);
}

double SdlSound::takeLatencyMs() {
  std::uint64_t ticks = measured_.exchange(0);
  if (!ticks) return -1;
  return ticks * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace vostrel::player
