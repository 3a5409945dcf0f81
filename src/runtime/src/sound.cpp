/*
 * Starts and stops sounds and voices through the backend, and keeps a table of handles for each of
 * the two. A name is first resolved to a library symbol by pick(), then started, and its handle
 * stays in the table until it is stopped. Without a backend the same bookkeeping runs on made-up
 * handles, so callers behave alike with or without audio.
 */
#include "vostrel/runtime/sound.h"

#include <algorithm>

#include "vostrel/runtime/log.h"

namespace vostrel::runtime {

// A channel may outlive its manager: alive_ expires with the manager, and the call then does
// nothing.
void SoundChannel::stop() {
  if (mgr_ && !alive_.expired()) mgr_->stopChannel(*this);
}

bool SoundChannel::playing() const {
  if (!mgr_ || alive_.expired() || !handle_) return false;
  if (!mgr_->sounds_.count(handle_)) return false;
  return mgr_->backend_ && mgr_->backend_->isPlaying(handle_);
}

SoundManager::SoundManager() = default;
SoundManager::~SoundManager() = default;

// The variant is tried first: with variant "b", "hello" looks for "hello_b" and falls back to
// "hello". A symbol of another kind under either name does not count as a match.
const format::SymbolDef* SoundManager::pick(const std::string& name, bool& varied) const {
  varied = false;
  if (!lib_) return nullptr;
  if (!variant_.empty())
    if (const format::SymbolDef* v = lib_->find(name + "_" + variant_);
        v && v->kind == format::SymbolKind::Sound) {
      varied = true;
      return v;
    }
  const format::SymbolDef* def = lib_->find(name);
  return def && def->kind == format::SymbolKind::Sound ? def : nullptr;
}

// Returns a channel even when the sound is not found, so callers need no null check.
std::shared_ptr<SoundChannel> SoundManager::play(const std::string& name) {
  auto ch = std::make_shared<SoundChannel>();
  ch->mgr_ = this;
  ch->alive_ = alive_;
  ch->name_ = name;
  bool varied = false;
  const format::SymbolDef* def = pick(name, varied);
  if (!def) {
    if (log_) log_->add("devlog no sound named " + name);
    return ch;
  }
  if (log_) log_->add("sound start " + name + (varied ? " " + variant_ : ""));
  // Silent handles count upwards, which keeps each table key distinct when no backend supplies
  // one.
  ch->handle_ = backend_ ? backend_->start(def->name, def->sound, 0) : ++silentHandles_;
  sounds_[ch->handle_] = name;
  return ch;
}

void SoundManager::stopChannel(SoundChannel& c) {
  auto it = sounds_.find(c.handle_);
  if (it == sounds_.end()) return;
  // Asked before the stop, because afterwards the backend could no longer tell a sound that was
  // cut from one that had already ended; only the former is logged.
  bool audible = backend_ && backend_->isPlaying(c.handle_);
  if (backend_) backend_->stop(c.handle_);
  sounds_.erase(it);
  if (audible && log_) log_->add("sound stop " + c.name_);
}

// Channels still held by callers keep their old handles, but these are no longer in the table, so
// a later stop() on them has no effect.
void SoundManager::stopAll() {
  if (log_) log_->add("stopall");
  if (backend_) {
    for (auto& [h, n] : sounds_) backend_->stop(h);
    for (auto& [h, n] : voices_) backend_->stop(h);
  }
  sounds_.clear();
  voices_.clear();
}

// Returns 0 when no sound matches. The log names the clip and label, not the sound.
SoundHandle SoundManager::startVoice(const std::string& clipSymbol, const std::string& label,
                                     const std::string& sound, double offsetMs) {
  bool varied = false;
  const format::SymbolDef* def = pick(sound, varied);
  if (!def) return 0;
  if (log_)
    log_->add("voice start " + clipSymbol + (label.empty() ? "" : " " + label) +
              (varied ? " " + variant_ : ""));
  SoundHandle h = backend_ ? backend_->start(def->name, def->sound, offsetMs) : ++silentHandles_;
  voices_[h] = clipSymbol;
  return h;
}

// A handle that is unknown or already stopped is ignored, so a repeated stop neither reaches the
// backend nor logs twice.
void SoundManager::stopVoice(SoundHandle h, const std::string& clipSymbol, bool log) {
  auto it = voices_.find(h);
  if (it == voices_.end()) return;
  if (backend_) backend_->stop(h);
  voices_.erase(it);
  if (log && log_) log_->add("voice stop " + clipSymbol);
}

// One waiting voice is enough to hold every clip in the frame tick; without a backend nothing
// waits and clips run on.
bool SoundManager::anyVoiceWaiting() const {
  if (!backend_) return false;
  for (const auto& [h, clip] : voices_)
    if (backend_->waiting(h)) return true;
  return false;
}

// Sounds that ended by themselves are still in the table, so the backend is asked about each;
// voices count for as long as they are listed. Two sounds, one of them ended, plus one voice give
// 2.
int SoundManager::activeChannels() const {
  int n = 0;
  for (auto& [h, name] : sounds_)
    if (backend_ && backend_->isPlaying(h)) ++n;
  n += static_cast<int>(voices_.size());
  return n;
}

void SoundManager::prepareVoices(const std::vector<std::string>& soundNames) {
  if (!backend_ || !lib_) return;
  std::vector<std::string> files;
  for (const auto& name : soundNames) {
    bool varied = false;
    const format::SymbolDef* def = pick(name, varied);
    if (!def || def->kind != format::SymbolKind::Sound || def->sound.file.empty()) continue;
    if (std::find(files.begin(), files.end(), def->sound.file) == files.end())
      files.push_back(def->sound.file);
  }
  // The comparison includes order, so the same files in a new order are sent again, while an
  // unchanged list costs no backend call.
  if (files == prepared_) return;
  prepared_ = files;
  backend_->prepare(prepared_);
}

}  // namespace vostrel::runtime
